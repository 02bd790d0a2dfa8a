// The families' tests share one display and one home folder of their own.

#include <gtest/gtest.h>

#include "private_display.h"
#include "x_facts.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    PrivateHome home;
    PrivateDisplay display;
    auto held = keep_display_from_resetting();
    return RUN_ALL_TESTS();
}
