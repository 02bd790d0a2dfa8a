#pragma once

// The asynchronous runtime: worker threads for tasks that run beside the main
// loop. Workers start when first needed; a task that blocks for long (the
// server's output monitor) never keeps another task from starting.

#include <functional>
#include <memory>

namespace host {

struct TaskState;

// The handle of a started task. Releasing it neither waits for nor cancels the task.
class TaskHandle {
  public:
    explicit TaskHandle(std::shared_ptr<TaskState> state);
    void wait() const;  // until the task has returned

  private:
    std::shared_ptr<TaskState> state_;
};

class Runtime {
  public:
    Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();  // waits for the running tasks

    TaskHandle spawn(std::move_only_function<void()> task);

  private:
    struct Pool;
    std::unique_ptr<Pool> pool_;
};

}  // namespace host
