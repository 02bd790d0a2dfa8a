#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "children.h"

int main(int argc, char** argv) {
    if (const char* behaviour = std::getenv(child_variable)) {
        return run_child(behaviour);
    }
    // The shell ignores SIGPIPE for the whole process; the tests run the same way.
    std::signal(SIGPIPE, SIG_IGN);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
