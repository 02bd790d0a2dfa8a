// A function meant for the main thread stops the program when another thread
// calls it, in the builds that check (Debug and the sanitizer builds).

#include "host/detail/main_thread_check.h"

#include <gtest/gtest.h>

#include <thread>

#include "host/detail/text_pieces.h"

namespace {

TEST(MainThreadCheck, ACallFromAnotherThreadStopsTheProgramNamingTheFunction) {
    if (!host::thread_checks) {
        GTEST_SKIP() << "this build compiles the check away";
    }
    host::AnswerPieces answers;
    answers.store("from the main thread");
    EXPECT_DEATH(std::thread([&] { answers.store("from another thread"); }).join(),
                 "called off the main thread\n.*AnswerPieces::store");
}

}  // namespace
