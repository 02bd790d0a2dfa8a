// An answer that cannot be written for the page (no memory for the text of
// a large value) still settles the call, as a refusal that says why.

#include "host/detail/reply_state.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "host/command.h"

namespace {

TEST(ReplyState, AnAnswerThatCannotBeWrittenIsRefusedWithTheReason) {
    std::vector<host::Answer> delivered;
    auto state =
        std::make_shared<host::ReplyState>("plugin:image|rgba", [&delivered](host::Answer answer) {
            if (answer) {
                throw std::bad_alloc{};
            }
            delivered.push_back(std::move(answer));
        });
    host::Reply{state}.resolve(nlohmann::json::array({1, 2, 3}));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0],
              host::Answer{std::unexpected("Command plugin:image|rgba failed: std::bad_alloc")});
}

}  // namespace
