#include "host/runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A generous bound for every wait: reaching it means the test failed.
constexpr auto bound = 10s;

// ThreadSanitizer starts a thread of its own at the first thread creation:
// one made and joined beforehand keeps it out of the counts.
std::size_t thread_count() {
    static const bool primed = [] {
        std::thread{[] {}}.join();
        return true;
    }();
    (void)primed;
    auto tasks = std::filesystem::directory_iterator{"/proc/self/task"};
    return static_cast<std::size_t>(std::distance(tasks, {}));
}

// A one-shot signal that a waiter gives up on after the bound.
class Gate {
  public:
    void open() {
        {
            std::lock_guard lock{mutex_};
            open_ = true;
        }
        changed_.notify_all();
    }
    bool wait() {
        std::unique_lock lock{mutex_};
        return changed_.wait_for(lock, bound, [&] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

TEST(Runtime, StartsNoThreadUntilATaskIsSpawned) {
    auto before = thread_count();
    host::Runtime runtime;
    EXPECT_EQ(thread_count(), before);

    Gate release;
    auto task = runtime.spawn([&] { release.wait(); }, host::TaskLength::open_ended);
    EXPECT_EQ(thread_count(), before + 1);
    release.open();
    task.wait();
}

TEST(Runtime, ABlockedTaskDoesNotKeepTheNextFromStarting) {
    host::Runtime runtime;
    Gate second_ran;
    std::atomic<bool> first_saw_second = false;
    auto first =
        runtime.spawn([&] { first_saw_second = second_ran.wait(); }, host::TaskLength::open_ended);
    auto second = runtime.spawn([&] { second_ran.open(); }, host::TaskLength::open_ended);
    first.wait();
    second.wait();
    EXPECT_TRUE(first_saw_second);
}

TEST(Runtime, ManyTasksBlockedAtOnceAllRun) {
    constexpr int tasks = 16;
    host::Runtime runtime;
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
    std::atomic<int> released = 0;
    std::vector<host::TaskHandle> handles;
    for (int i = 0; i < tasks; ++i) {
        handles.push_back(runtime.spawn(
            [&] {
                std::unique_lock lock{mutex};
                ++count;
                arrived.notify_all();
                // Every task waits until all of them are running.
                if (arrived.wait_for(lock, bound, [&] { return count == tasks; })) {
                    ++released;
                }
            },
            host::TaskLength::open_ended));
    }
    for (auto& handle : handles) {
        handle.wait();
    }
    EXPECT_EQ(released, tasks);
}

TEST(Runtime, AFinishedTasksWorkerTakesTheNextTask) {
    auto before = thread_count();
    host::Runtime runtime;
    int sum = 0;
    for (int i = 1; i <= 20; ++i) {
        runtime.spawn([&sum, i] { sum += i; }, host::TaskLength::open_ended).wait();
    }
    EXPECT_EQ(sum, 210);
    EXPECT_EQ(thread_count(), before + 1);
}

TEST(Runtime, WaitReturnsForEveryWaiterOnceTheTaskHasReturned) {
    host::Runtime runtime;
    Gate release;
    std::atomic<bool> done = false;
    auto task = runtime.spawn(
        [&] {
            release.wait();
            done = true;
        },
        host::TaskLength::open_ended);
    std::vector<std::thread> waiters;
    std::atomic<int> saw_done = 0;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            task.wait();
            saw_done += done ? 1 : 0;
        });
    }
    release.open();
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(saw_done, 4);
    task.wait();  // already finished: returns at once
}

TEST(Runtime, DestructionWaitsForRunningAndQueuedTasks) {
    std::atomic<int> finished = 0;
    {
        host::Runtime runtime;
        for (int i = 0; i < 3; ++i) {
            runtime.spawn(
                [&] {
                    std::this_thread::sleep_for(20ms);
                    ++finished;
                },
                host::TaskLength::open_ended);
        }
    }
    EXPECT_EQ(finished, 3);
}

TEST(Runtime, ATaskMayOutliveItsHandleAndSpawnAnother) {
    Gate inner_ran;  // outlives the runtime, whose destruction waits for the inner task
    host::Runtime runtime;
    runtime.spawn([&] { runtime.spawn([&] { inner_ran.open(); }, host::TaskLength::open_ended); },
                  host::TaskLength::open_ended);
    EXPECT_TRUE(inner_ran.wait());
}

// A burst of brief tasks takes a few workers, each task waiting its turn
// behind the others, and leaves no threads behind once they are done.
TEST(Runtime, BriefTasksRunAFewAtATimeAndTheirWorkersEndOnceIdle) {
    auto before = thread_count();
    host::Runtime runtime{100ms};
    std::mutex mutex;
    std::size_t running = 0;
    std::size_t most_running = 0;
    std::atomic<int> done = 0;
    std::vector<host::TaskHandle> handles;
    for (int i = 0; i < 200; ++i) {
        handles.push_back(runtime.spawn(
            [&] {
                {
                    std::lock_guard lock{mutex};
                    most_running = std::max(most_running, ++running);
                }
                std::this_thread::sleep_for(1ms);
                std::lock_guard lock{mutex};
                --running;
                ++done;
            },
            host::TaskLength::brief));
    }
    for (auto& handle : handles) {
        handle.wait();
    }
    EXPECT_EQ(done, 200);
    EXPECT_GE(most_running, 2u);
    EXPECT_LE(most_running, host::Runtime::brief_workers());
    EXPECT_LE(thread_count(), before + host::Runtime::brief_workers());

    auto deadline = std::chrono::steady_clock::now() + bound;
    while (thread_count() > before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(thread_count(), before);
}

// Brief tasks taking every worker of theirs never hold back an open-ended
// task, and open-ended tasks that wait hold back no brief one.
TEST(Runtime, BriefAndOpenEndedTasksNeverWaitForEachOther) {
    // Outlive the runtime, whose destruction waits for the tasks that open them.
    Gate release_brief, open_ended_ran, release_open_ended, brief_ran;
    host::Runtime runtime;
    std::vector<host::TaskHandle> busy;
    for (std::size_t i = 0; i < host::Runtime::brief_workers(); ++i) {
        busy.push_back(runtime.spawn([&] { release_brief.wait(); }, host::TaskLength::brief));
    }
    runtime.spawn([&] { open_ended_ran.open(); }, host::TaskLength::open_ended);
    EXPECT_TRUE(open_ended_ran.wait());
    release_brief.open();
    for (auto& handle : busy) {
        handle.wait();
    }

    auto waiting = runtime.spawn([&] { release_open_ended.wait(); }, host::TaskLength::open_ended);
    runtime.spawn([&] { brief_ran.open(); }, host::TaskLength::brief);
    EXPECT_TRUE(brief_ran.wait());
    release_open_ended.open();
    waiting.wait();
}

}  // namespace
