// Window and webview label patterns: shell-style wildcards, exact case.

#include "host/label_pattern.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// One row of the table: a pattern, a label to test against it, and whether the label must match.
struct Case {
    std::string_view pattern;
    std::string_view label;
    bool matches;
};

// Lets GoogleTest name a failing row by its pattern and label instead of printing the struct's
// bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.pattern << "\" against \"" << c.label << '"';
}

class LabelPatterns : public testing::TestWithParam<Case> {};

// The pattern must compile before matches() is checked, so a bad pattern fails with its own
// message and not with a wrong result.
TEST_P(LabelPatterns, MatchAsAShellDoes) {
    auto pattern = host::LabelPattern::compile(GetParam().pattern);
    ASSERT_TRUE(pattern) << pattern.error().message;
    EXPECT_EQ(pattern->matches(GetParam().label), GetParam().matches);
}

// The long runs of a's give the stars many ways to split the label. "[]]x" and "[!]]x" show that a
// ']' straight after '[' or '[!' is a member of the set. "[a-]" takes a trailing '-' literally,
// and "a\\b" shows that a backslash is an ordinary character.
INSTANTIATE_TEST_SUITE_P(
    Table, LabelPatterns,
    testing::Values(Case{"principale", "principale", true}, Case{"principale", "Principale", false},
                    Case{"principale", "principale2", false}, Case{"principale", "", false},
                    Case{"*", "", true}, Case{"*", "anything at all", true},
                    Case{"main-*", "main-1", true}, Case{"main-*", "main-", true},
                    Case{"main-*", "main", false}, Case{"*-*-end", "a-b-c-end", true},
                    Case{"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", true},
                    Case{"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
                    Case{"fen?tre", "fenêtre", true},  // one character, not one byte
                    Case{"fen?tre", "fentre", false}, Case{"w[0-9]", "w7", true},
                    Case{"w[0-9]", "wa", false}, Case{"w[!0-9]", "wa", true},
                    Case{"w[!0-9]", "w7", false}, Case{"w[abc]", "wb", true},
                    Case{"w[abc]", "wB", false}, Case{"[]]x", "]x", true},
                    Case{"[!]]x", "ax", true}, Case{"[!]]x", "]x", false}, Case{"[a-]", "-", true},
                    Case{"[é-ê]", "ê", true}, Case{"a\\b", "a\\b", true},
                    // Bytes of no well-formed sequence (an overlong '/') count one each,
                    // and match only themselves.
                    Case{"w?", "w\xC0\xAF", false}, Case{"w??", "w\xC0\xAF", true},
                    Case{"w/", "w\xC0\xAF", false}, Case{"*\xFF", "a\xFF", true}));

// Each text opens a set that never closes, or gives a range from high to low. "[]" and "[!]" never
// close because their first ']' is read as a member. The error message must quote the pattern.
TEST(LabelPatterns, ASetThatNeverClosesOrRunsBackwardIsAnError) {
    for (std::string_view text : {"w[0-9", "[", "[!]", "[]", "w[9-0]"}) {
        auto pattern = host::LabelPattern::compile(text);
        ASSERT_FALSE(pattern) << text;
        EXPECT_NE(pattern.error().message.find(text), std::string::npos) << pattern.error().message;
    }
}

}  // namespace
