#pragma once

// The asynchronous runtime: worker threads for tasks that run beside the main
// loop. Two kinds of task share it, and the kind is the caller's word:
//
// - An open-ended task waits on something outside the program for as long
//   as that takes (the server's output monitor, for the server's life). It
//   gets a worker of its own whenever none is free, so that it never keeps
//   another task from starting: there are as many of them as the program
//   starts, one a server.
// - A brief task works and returns within a moment, and never waits on a
//   peer (a long request read, an image decoded or encoded, the allocator's
//   free memory given back): the host starts one per call of that kind. At
//   most `brief_workers()` of them run at once, the others waiting their
//   turn, so that a burst of calls takes a few processors and no more
//   threads than that.
//
// Workers start when first needed and end after a while with nothing to do,
// so that a burst leaves no threads behind.

#include <chrono>
#include <cstddef>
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

enum class TaskLength { open_ended, brief };

class Runtime {
  public:
    // idle: how long a worker waits for a task before it ends.
    explicit Runtime(std::chrono::milliseconds idle = std::chrono::seconds{10});
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();  // waits for the running and the queued tasks

    TaskHandle spawn(std::move_only_function<void()> task, TaskLength length);

    // How many brief tasks run at once at most: the processors, at least two.
    static std::size_t brief_workers();

  private:
    struct Pool;
    std::shared_ptr<Pool> open_ended_;
    std::shared_ptr<Pool> brief_;
};

}  // namespace host
