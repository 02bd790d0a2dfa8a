// The main() of the host's tests that need a real window: they share one
// display and one home folder of their own.

#include <gtest/gtest.h>

#include "private_display.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    PrivateHome home;
    PrivateDisplay display;
    return RUN_ALL_TESTS();
}
