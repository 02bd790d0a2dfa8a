/*
 * One binary serves as both the test runner and every child: with the child variable set, it runs
 * that behaviour instead of the tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "children.h"
#include "support.h"

int main(int argc, char** argv) {
    if (const char* behaviour = std::getenv(child_variable)) {
        set_child_arguments(arguments_of_main(argc, argv));
        return run_child(behaviour);
    }
    set_up_like_the_shell();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
