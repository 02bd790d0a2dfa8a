// The main thread's time for calls, shared out: each caller a step in turn,
// rounds that end once their time is spent.

#include "host/detail/turns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A caller with a number of steps to take; each step notes its name.
class Steps final : public host::Turns::Taker {
  public:
    Steps(std::string name, int steps, std::string& log)
        : name_{std::move(name)}, left_{steps}, log_{log} {}

    bool take_turn() override {
        log_ += name_;
        if (during) {
            during();
        }
        return --left_ > 0;
    }

    std::function<void()> during;

  private:
    std::string name_;
    int left_;
    std::string& log_;
};

constexpr auto plenty = 10s;

TEST(Turns, EachCallerTakesOneStepInTurnUntilItsWorkIsDone) {
    std::string log;
    host::Turns turns;
    auto a = std::make_shared<Steps>("a", 3, log);
    auto b = std::make_shared<Steps>("b", 1, log);
    auto c = std::make_shared<Steps>("c", 2, log);
    turns.ready(a);
    turns.ready(b);
    turns.ready(c);
    // Once in line is enough.
    turns.ready(a);
    EXPECT_FALSE(turns.run(host::Turns::Clock::now() + plenty));
    EXPECT_EQ(log, "abcaca");

    // Work that comes during a step waits behind the callers in line.
    log.clear();
    auto d = std::make_shared<Steps>("d", 1, log);
    a = std::make_shared<Steps>("a", 2, log);
    b = std::make_shared<Steps>("b", 2, log);
    a->during = [&] {
        turns.ready(d);
        a->during = nullptr;
    };
    turns.ready(a);
    turns.ready(b);
    EXPECT_FALSE(turns.run(host::Turns::Clock::now() + plenty));
    EXPECT_EQ(log, "abdab");
}

TEST(Turns, ARoundEndsOnceItsTimeIsSpentAndTheNextGoesOn) {
    std::string log;
    host::Turns turns;
    auto slow = std::make_shared<Steps>("s", 2, log);
    auto quick = std::make_shared<Steps>("q", 1, log);
    slow->during = [] { std::this_thread::sleep_for(5ms); };
    turns.ready(slow);
    turns.ready(quick);

    // No time at all: nothing runs.
    EXPECT_TRUE(turns.run(host::Turns::Clock::now() - 1ms));
    EXPECT_EQ(log, "");
    // A step begun in time ends, however long it takes; the round ends with
    // it, and the next round goes on from the caller after it.
    EXPECT_TRUE(turns.run(host::Turns::Clock::now() + 1ms));
    EXPECT_EQ(log, "s");
    EXPECT_FALSE(turns.run(host::Turns::Clock::now() + plenty));
    EXPECT_EQ(log, "sqs");
}

}  // namespace
