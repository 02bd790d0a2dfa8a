#include "host/runtime.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace host {

struct TaskState {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    void finish() {
        {
            std::lock_guard lock{mutex};
            done = true;
        }
        finished.notify_all();
    }
};

TaskHandle::TaskHandle(std::shared_ptr<TaskState> state) : state_{std::move(state)} {}

void TaskHandle::wait() const {
    std::unique_lock lock{state_->mutex};
    state_->finished.wait(lock, [&] { return state_->done; });
}

// Workers wait for queued jobs. A worker is added whenever a job is queued and
// no waiting worker is left to take it, so a job never waits behind another
// that blocks. Workers are never retired: the program's tasks are few and long.
struct Runtime::Pool {
    struct Job {
        std::move_only_function<void()> run;
        std::shared_ptr<TaskState> state;
    };

    std::mutex mutex;
    std::condition_variable queued;
    std::deque<Job> jobs;
    std::vector<std::thread> workers;
    std::size_t idle = 0;  // workers free to take a job
    bool stopping = false;

    void work() {
        std::unique_lock lock{mutex};
        ++idle;
        while (true) {
            queued.wait(lock, [&] { return stopping || !jobs.empty(); });
            --idle;
            if (jobs.empty()) {
                return;
            }
            auto job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job.run();
            lock.lock();
            // Free again before the task counts as finished, so that a task
            // spawned by whoever waited for this one finds this worker.
            ++idle;
            job.state->finish();
        }
    }
};

Runtime::Runtime() : pool_{std::make_unique<Pool>()} {}

Runtime::~Runtime() {
    {
        std::lock_guard lock{pool_->mutex};
        pool_->stopping = true;
    }
    pool_->queued.notify_all();
    for (auto& worker : pool_->workers) {
        worker.join();
    }
}

TaskHandle Runtime::spawn(std::move_only_function<void()> task) {
    auto state = std::make_shared<TaskState>();
    std::lock_guard lock{pool_->mutex};
    pool_->jobs.push_back({std::move(task), state});
    if (pool_->jobs.size() > pool_->idle) {
        pool_->workers.emplace_back([pool = pool_.get()] { pool->work(); });
    } else {
        pool_->queued.notify_one();
    }
    return TaskHandle{std::move(state)};
}

}  // namespace host
