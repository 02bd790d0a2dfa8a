/*
 * Tests host::declared_background, which looks in a page's style elements for the background
 * colour declared on html, :root or body and returns it as an Rgb, or nullopt. The table covers
 * hex forms, letter case, precedence, selector lists, skipped comments and at-rules, and values
 * the function does not read. A second test checks the real waiting page, found at the path
 * COQUILLE_WAITING_PAGE.
 */
#include "host/detail/page_background.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

// One row: its name for failure messages, the HTML, and the colour expected, or nullopt when none
// should be found.
struct Case {
    const char* what;
    std::string html;
    std::optional<host::Rgb> expected;
};

// Wraps the CSS in a minimal document with a single style element in the head.
std::string styled(const std::string& css) {
    return "<!doctype html><html><head><style>" + css + "</style></head><body></body></html>";
}

// The table shows that html or :root wins over body whatever their order. Among declarations for
// the same element the last one wins, so a last value the function cannot read, such as a
// gradient, gives nullopt rather than an earlier hex. A short hex doubles each digit: #abc gives
// 0xaa, 0xbb, 0xcc.
TEST(DeclaredBackground, Table) {
    const Case cases[] = {
        {"body background", styled("body { margin: 0; background: #0f172a; color: #e2e8f0 }"),
         host::Rgb{0x0f, 0x17, 0x2a}},
        {"background-color, upper case", styled("BODY{BACKGROUND-COLOR:#0F172A}"),
         host::Rgb{0x0f, 0x17, 0x2a}},
        {"short hex", styled("body { background: #fff; }"), host::Rgb{255, 255, 255}},
        {"html wins over body", styled("html { background: #111111 } body { background: #222222 }"),
         host::Rgb{0x11, 0x11, 0x11}},
        {":root counts as html", styled("body { background: #222 } :root { background: #333 }"),
         host::Rgb{0x33, 0x33, 0x33}},
        {"the last declaration wins",
         styled("body { background: #010101 } body { background: #020202 }"), host::Rgb{2, 2, 2}},
        {"selector lists", styled("h1, body { background: #123456 }"), host::Rgb{0x12, 0x34, 0x56}},
        {"keyframes and comments are skipped",
         styled("/* body { background: #999 } */ @keyframes k { 0% { background: #888 } } "
                "body { background: #0a0b0c }"),
         host::Rgb{0x0a, 0x0b, 0x0c}},
        {"a later style element", "<style>p{color:red}</style><style>body{background:#abc}</style>",
         host::Rgb{0xaa, 0xbb, 0xcc}},
        {"other selectors", styled(".body { background: #0f172a } body p { background: #000 }"),
         std::nullopt},
        {"a named colour is not known", styled("body { background: black }"), std::nullopt},
        {"a function is not known", styled("body { background: rgb(0, 0, 0) }"), std::nullopt},
        {"an image is not known", styled("body { background: #000 url(x.png) }"), std::nullopt},
        {"an unknown value overrides",
         styled("body { background: #000 } body { background: linear-gradient(red, blue) }"),
         std::nullopt},
        {"a bad hex", styled("body { background: #12345 }"), std::nullopt},
        {"no style", "<!doctype html><p>rien</p>", std::nullopt},
        {"unterminated style", "<style>body { background: #000", std::nullopt},
        {"empty", "", std::nullopt},
    };
    // EXPECT rather than ASSERT, so every row is checked and a failure is named by its row.
    for (const auto& [what, html, expected] : cases) {
        EXPECT_EQ(host::declared_background(html), expected) << what;
    }
}

TEST(DeclaredBackground, TheWaitingPage) {
    // The waiting page's path comes from the build as a macro. The test stops if the file cannot
    // be opened.
    std::ifstream file{COQUILLE_WAITING_PAGE};
    ASSERT_TRUE(file) << COQUILLE_WAITING_PAGE;
    // Reads the whole file into one string.
    std::string page{std::istreambuf_iterator<char>{file}, {}};
    EXPECT_EQ(host::declared_background(page), (host::Rgb{0x0f, 0x17, 0x2a}));
}

}  // namespace
