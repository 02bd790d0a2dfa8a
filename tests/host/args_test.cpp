// Reading the arguments pages send: numbers arrive as JSON text, so as
// unsigned, signed or floating values, and each must come out whole and in
// range or be refused with the argument's name.

#include "host/args.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using host::families::Json;

TEST(FamilyArguments, TakeWholeNumbersInRangeWhateverTheirJsonForm) {
    struct Case {
        const char* text;  // the arguments as a page sends them
        std::string answer;
    };
    const Case cases[] = {
        {R"({"n": 3})", "3"},
        {R"({"n": 3.0})", "3"},
        {R"({"n": 0})", "0"},
        {R"({"n": 10})", "10"},
        {R"({"n": 3.5})", "the argument \"n\" must be a whole number from 0 to 10"},
        {R"({"n": -1})", "the argument \"n\" must be a whole number from 0 to 10"},
        {R"({"n": 11})", "the argument \"n\" must be a whole number from 0 to 10"},
        {R"({"n": 1e300})", "the argument \"n\" must be a whole number from 0 to 10"},
        {R"({"n": 18446744073709551615})",
         "the argument \"n\" must be a whole number from 0 to 10"},
        {R"({"n": "3"})", "the argument \"n\" must be a whole number from 0 to 10"},
        {R"({"n": null})", "the argument \"n\" is missing"},
        {R"({})", "the argument \"n\" is missing"},
        {R"([3])", "the argument \"n\" is missing"},
    };
    for (const auto& c : cases) {
        auto read = host::families::integer_arg(Json::parse(c.text), "n", 0, 10);
        EXPECT_EQ(read ? std::to_string(*read) : read.error(), c.answer) << c.text;
    }
    // Past 2^53 a double is no longer an exact id.
    auto huge =
        host::families::integer_arg(Json::parse(R"({"n": 9007199254740993.0})"), "n", 0, INT64_MAX);
    EXPECT_FALSE(huge);
}

TEST(FamilyArguments, TakeBytesOnlyWhenEveryEntryIsOne) {
    struct Case {
        const char* text;
        std::string answer;  // the bytes joined by commas, or the error
    };
    const std::string refused =
        "the argument \"b\" must be an array of bytes (whole numbers from 0 to 255)";
    const Case cases[] = {
        {R"({"b": [0, 255, 7.0]})", "0,255,7"}, {R"({"b": []})", ""},
        {R"({"b": [256]})", refused},           {R"({"b": [-1]})", refused},
        {R"({"b": [1.5]})", refused},           {R"({"b": ["1"]})", refused},
        {R"({"b": "AAE="})", refused},
    };
    for (const auto& c : cases) {
        auto read = host::families::bytes_arg(Json::parse(c.text), "b");
        std::string answer;
        if (read) {
            for (auto byte : *read) {
                answer += (answer.empty() ? "" : ",") + std::to_string(byte);
            }
        } else {
            answer = read.error();
        }
        EXPECT_EQ(answer, c.answer) << c.text;
    }
}

}  // namespace
