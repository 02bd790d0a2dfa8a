#include "host/runtime.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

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

// Workers wait for queued jobs. A worker is added whenever a job is queued
// and no waiting worker is left to take it, up to the pool's bound; past it
// the job waits its turn. A worker that waits longer than `idle` ends. Each
// worker holds the pool, so that one ending after the runtime has gone
// touches nothing freed; the runtime's end waits until they have all ended.
struct Runtime::Pool : std::enable_shared_from_this<Pool> {
    struct Job {
        std::move_only_function<void()> run;
        std::shared_ptr<TaskState> state;
    };

    Pool(std::size_t bound, std::chrono::milliseconds patience)
        : most{bound}, idle_time{patience} {}

    const std::size_t most;  // workers at once
    const std::chrono::milliseconds idle_time;
    std::mutex mutex;
    std::condition_variable queued;
    std::condition_variable ended;
    std::deque<Job> jobs;
    std::size_t workers = 0;
    std::size_t idle = 0;  // workers free to take a job
    bool stopping = false;

    void add(Job job) {
        std::lock_guard lock{mutex};
        jobs.push_back(std::move(job));
        if (jobs.size() > idle && workers < most) {
            ++workers;
            std::thread{[pool = shared_from_this()] { pool->work(); }}.detach();
        } else {
            queued.notify_one();
        }
    }

    void work() {
        std::unique_lock lock{mutex};
        ++idle;
        while (true) {
            queued.wait_for(lock, idle_time, [&] { return stopping || !jobs.empty(); });
            --idle;
            if (jobs.empty()) {
                break;  // stopping, or nothing came for a while
            }
            auto job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job.run();
            job.run = nullptr;  // what the task held goes before it counts as finished
            lock.lock();
            // Free again before the task counts as finished, so that a task
            // spawned by whoever waited for this one finds this worker.
            ++idle;
            job.state->finish();
        }
        --workers;
        ended.notify_all();
    }

    void stop() {
        std::unique_lock lock{mutex};
        stopping = true;
        queued.notify_all();
        ended.wait(lock, [&] { return workers == 0; });
    }
};

Runtime::Runtime(std::chrono::milliseconds idle)
    : open_ended_{std::make_shared<Pool>(std::numeric_limits<std::size_t>::max(), idle)},
      brief_{std::make_shared<Pool>(brief_workers(), idle)} {}

Runtime::~Runtime() {
    // A brief task may be queued by an open-ended one, not the reverse.
    open_ended_->stop();
    brief_->stop();
}

TaskHandle Runtime::spawn(std::move_only_function<void()> task, TaskLength length) {
    auto state = std::make_shared<TaskState>();
    auto& pool = length == TaskLength::brief ? brief_ : open_ended_;
    pool->add({std::move(task), state});
    return TaskHandle{std::move(state)};
}

std::size_t Runtime::brief_workers() {
    return std::max(2u, std::thread::hardware_concurrency());
}

}  // namespace host
