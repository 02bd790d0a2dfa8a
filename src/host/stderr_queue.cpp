#include "host/stderr_queue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "host/diagnostics.h"

namespace host {

namespace {

constexpr std::size_t batch_bytes = 64 * 1024;
constexpr auto gathering = std::chrono::milliseconds{2};

// Outside the queue, which is made on first use: a signal handler may read
// it before anything was queued.
std::atomic<std::size_t> unwritten = 0;
static_assert(std::atomic<std::size_t>::is_always_lock_free);

// The texts waiting, and the writer that takes them all at once: a stream
// that keeps up gets few, large writes.
class Queue {
  public:
    void push(std::string_view text) {
        std::lock_guard lock{mutex_};
        // A text longer than the bound alone still goes when nothing waits.
        if (!waiting_.empty() && waiting_.size() + text.size() > stderr_queue_bytes) {
            return;
        }
        start_writer();
        auto before = waiting_.size();
        waiting_ += text;
        unwritten += text.size();
        // The writer waits for a first text, then for a batch's worth.
        if (before == 0 || (before < batch_bytes && waiting_.size() >= batch_bytes)) {
            queued_.notify_one();
        }
    }

    void flush(std::chrono::milliseconds patience) {
        std::unique_lock lock{mutex_};
        written_.wait_for(lock, patience, [&] { return waiting_.empty() && !writing_; });
    }

  private:
    // Under the lock.
    void start_writer() {
        if (!started_) {
            started_ = true;
            // Never joined: it lives as long as the process, which may end
            // while it is blocked on the stream.
            std::thread{[this] { write_forever(); }}.detach();
        }
    }

    void write_forever() {
        std::string batch;
        std::unique_lock lock{mutex_};
        while (true) {
            queued_.wait(lock, [&] { return !waiting_.empty(); });
            // A moment for more to come, so that a stream that keeps up gets
            // a few large writes rather than one a line.
            queued_.wait_for(lock, gathering, [&] { return waiting_.size() >= batch_bytes; });
            batch.swap(waiting_);
            writing_ = true;
            lock.unlock();
            write_stderr(batch);
            unwritten -= batch.size();
            batch.clear();
            // A large batch gives its memory back.
            if (batch.capacity() > stderr_queue_bytes) {
                batch.shrink_to_fit();
            }
            lock.lock();
            writing_ = false;
            written_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable written_;
    std::string waiting_;
    bool writing_ = false;
    bool started_ = false;
};

Queue& queue() {
    // Never destroyed: the writer may still run while the process ends.
    static auto* queue = new Queue;
    return *queue;
}

}  // namespace

void queue_stderr(std::string_view text) {
    queue().push(text);
}

void flush_stderr(std::chrono::milliseconds patience) {
    queue().flush(patience);
}

std::size_t stderr_unwritten() {
    return unwritten;
}

}  // namespace host
