/*
 * Checks read_request and the two event builders. read_request turns a call's JSON text into an
 * id, a name and the arguments, or into a refusal that keeps the call's id whenever the text gave
 * one. Nesting is bounded by deepest_request, counted from the request object itself, and missing
 * or null args become an empty object. answer_event and deliver_event build the texts sent back to
 * pages. request_nesting and deep_reason build the over-deep texts and the exact refusal those
 * texts should get.
 */
#include "host/detail/bridge_request.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Json = nlohmann::json;

// Arrays nested `levels` deep around a number, as the value of "args".
std::string request_nesting(std::size_t levels) {
    // With levels = 2 this gives {"id":7,...,"args":[[1]]}. The outer object adds one level, so
    // the depth is always levels + 1.
    return R"({"id":7,"name":"plugin:test|echo","args":)" + std::string(levels, '[') + "1" +
           std::string(levels, ']') + "}";
}

std::string deep_reason() {
    return "a call may nest arrays and objects " + std::to_string(host::deepest_request) +
           " levels deep at most";
}

TEST(BridgeRequest, ReadsTheIdTheNameAndTheArguments) {
    auto request = host::read_request(
        R"({"id":12,"name":"plugin:image|size","args":{"rid":3,"text":"[{\"]}"}})");
    ASSERT_TRUE(request) << request.error().reason;
    EXPECT_EQ(request->id, 12);
    EXPECT_EQ(request->name, "plugin:image|size");
    EXPECT_EQ(request->args, (Json{{"rid", 3}, {"text", "[{\"]}"}}));

    for (const char* text : {R"({"id":1,"name":"x"})", R"({"id":1,"name":"x","args":null})"}) {
        auto bare = host::read_request(text);
        ASSERT_TRUE(bare) << text;
        EXPECT_EQ(bare->args, Json::object()) << text;
    }
}

// The request itself is one level, "args" a second when it is an object.
TEST(BridgeRequest, NestingIsBoundedAndAnsweredByTheCallsId) {
    // deepest_request - 1 arrays plus the request object make exactly deepest_request levels, the
    // most accepted; one more array is refused.
    EXPECT_TRUE(host::read_request(request_nesting(host::deepest_request - 1)));
    // The refusal, and the id 7 read before the deep part, stay the same however far past the
    // bound the text goes, up to a million brackets.
    for (std::size_t levels :
         {host::deepest_request, std::size_t{40'000}, std::size_t{1'000'000}}) {
        auto refused = host::read_request(request_nesting(levels));
        ASSERT_FALSE(refused) << levels;
        EXPECT_EQ(refused.error().id, 7) << levels;
        EXPECT_EQ(refused.error().reason, deep_reason()) << levels;
    }
    // Brackets inside strings, escaped quotes among them, are no nesting.
    std::string text = std::string(host::deepest_request * 2, '[') + "\\\"" +
                       std::string(host::deepest_request * 2, '{');
    EXPECT_TRUE(host::read_request(R"({"id":7,"name":"x","args":{"t":")" + text + R"("}})"));
}

TEST(BridgeRequest, WhatIsNoCallIsRefusedByItsIdWhenItHasOne) {
    struct Case {
        std::string text;
        Json id;
        std::string reason;
    };
    // Texts cut short, and a lone surrogate escape, are malformed, but the id 5 read before the
    // fault is kept. Texts that are not objects give a null id. A number too big for 64 bits gives
    // no id either, and the text is then malformed. A name that is not a string, or no name at
    // all, has its own reason.
    const Case cases[] = {
        {R"({"id":5,"name":"plugin:a|b","args":)", 5, host::malformed_call},
        {R"({"id":5,"name":"\ud83d"})", 5, host::malformed_call},
        {"", nullptr, host::malformed_call},
        {R"([1,2])", nullptr, host::malformed_call},
        {R"("text")", nullptr, host::malformed_call},
        {R"({"id":5,"name":12})", 5, "a call's name must be a string"},
        {R"({"id":"five","args":{}})", "five", "a call's name must be a string"},
        {R"({"id":18446744073709551616,"name":)", nullptr, host::malformed_call},
    };
    for (const auto& c : cases) {
        auto request = host::read_request(c.text);
        ASSERT_FALSE(request) << c.text;
        EXPECT_EQ(request.error().id, c.id) << c.text;
        EXPECT_EQ(request.error().reason, c.reason) << c.text;
    }
}

TEST(BridgeRequest, AnswerTextsAreWholeEventsWithBytesThatAreNotUtf8Replaced) {
    // The byte 0xff is not UTF-8, so the event carries U+FFFD in its place.
    EXPECT_EQ(host::answer_event(3, Json{{"a", "\xff"}}), R"({"id":3,"value":{"a":"�"}})");
    // A null id stays null, and an error answer carries "error" where a success carries "value".
    EXPECT_EQ(host::answer_event(nullptr, std::unexpected("non")), R"({"id":null,"error":"non"})");
    EXPECT_EQ(host::deliver_event(Json::array({Json::array({4, true})})), "[[4,true]]");
    // An empty batch gives an empty text.
    EXPECT_EQ(host::deliver_event(Json::array()), "");
}

}  // namespace
