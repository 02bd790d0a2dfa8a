/*
 * Checks host::parse_semver against a table of texts. Each text either parses to the expected
 * major, minor, patch, pre-release and build, or is refused with an error whose message says it is
 * not a semantic version. A second test pins the whole message for a text with only two numbers;
 * that message quotes the text and gives the reason.
 */
#include "host/semver.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One row of the table: the text given to the parser and what it must yield.
struct Case {
    std::string text;
    std::optional<host::SemVer> expected;  // nothing: not a semantic version
};

// Builds an expected version. Pre-release and build default to empty, which is what a text without
// '-' or '+' parses to, as the rows for "1.6.98" and "1.0.0+001" show.
host::SemVer v(std::uint64_t major, std::uint64_t minor, std::uint64_t patch,
               std::string pre_release = {}, std::string build = {}) {
    return {major, minor, patch, std::move(pre_release), std::move(build)};
}

TEST(ParseSemver, Table) {
    // Rows probe the edges. 18446744073709551615 is the largest std::uint64_t and parses; one more
    // is refused. Leading zeros are refused in the three numbers, allowed in build identifiers.
    // The last row holds a NUL byte after "1.6.9", so the parser must read the whole length and
    // not stop at the first zero byte.
    const Case cases[] = {
        {"1.6.98", v(1, 6, 98)},
        {"0.0.0", v(0, 0, 0)},
        {"10.20.30", v(10, 20, 30)},
        {"1.0.0-alpha", v(1, 0, 0, "alpha")},
        {"1.0.0-alpha.1", v(1, 0, 0, "alpha.1")},
        {"1.0.0-0.3.7", v(1, 0, 0, "0.3.7")},
        {"1.0.0-x-y-z.--", v(1, 0, 0, "x-y-z.--")},
        {"1.0.0-rc.1+build.1", v(1, 0, 0, "rc.1", "build.1")},
        {"1.0.0+20130313144700", v(1, 0, 0, "", "20130313144700")},
        {"1.0.0+001", v(1, 0, 0, "", "001")},  // build identifiers may start with 0
        {"1.0.0-alpha+beta-exp.sha.5114f85", v(1, 0, 0, "alpha", "beta-exp.sha.5114f85")},
        {"18446744073709551615.0.0", v(18446744073709551615ull, 0, 0)},
        {"1.6", std::nullopt},
        {"1", std::nullopt},
        {"", std::nullopt},
        {"1.6.98.0", std::nullopt},
        {"01.6.98", std::nullopt},
        {"1.06.98", std::nullopt},
        {"1.6.098", std::nullopt},
        {"1..98", std::nullopt},
        {"1.6.", std::nullopt},
        {".1.6", std::nullopt},
        {"v1.6.98", std::nullopt},
        {" 1.6.98", std::nullopt},
        {"1.6.98 ", std::nullopt},
        {"1.6.-98", std::nullopt},
        {"+1.6.98", std::nullopt},
        {"1.6.9a", std::nullopt},
        {"1.6.98-", std::nullopt},
        {"1.6.98+", std::nullopt},
        {"1.6.98-alpha..1", std::nullopt},
        {"1.6.98-01", std::nullopt},  // numeric pre-release identifiers have no leading zero
        {"1.6.98-alpha_beta", std::nullopt},
        {"1.6.98+build+more", std::nullopt},
        {"1.6.98-é", std::nullopt},
        {"18446744073709551616.0.0", std::nullopt},  // does not fit
        {std::string{"1.6.9\0", 6}, std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        // Every row runs through the same assertions, so this names the failing text in each
        // message.
        SCOPED_TRACE("version text: \"" + text + "\"");
        auto parsed = host::parse_semver(text);
        if (expected) {
            // On an unexpected refusal the parser's own message is printed, and ASSERT leaves the
            // test before *parsed is read.
            ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
            EXPECT_EQ(*parsed, *expected);
        } else {
            ASSERT_FALSE(parsed.has_value());
            // Only the shared part of the message is checked here; the next test pins a full
            // wording.
            EXPECT_NE(parsed.error().message.find("is not a semantic version"), std::string::npos)
                << parsed.error().message;
        }
    }
}

TEST(ParseSemver, TheErrorNamesTheText) {
    auto parsed = host::parse_semver("1.6");
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message,
              "\"1.6\" is not a semantic version: expected three numbers separated by dots");
}

}  // namespace
