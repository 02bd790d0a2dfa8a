// The page a call comes from: the top frame's document, of the origin the
// view committed last, and nothing else.

#include "host/detail/calling_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

bool local(const url::Url& address) {
    return address.scheme() == "app" && address.hostname() == "local";
}

std::optional<url::Url> committed(std::string_view address) {
    return *url::parse(address);
}

TEST(CallingPage, IsTheTopDocumentOfTheCommittedOrigin) {
    auto server = committed("http://127.0.0.1:8123/a");
    // Another path of the same document's origin (history.pushState) is still the page.
    auto page = host::calling_page(host::Frame::top, "http://127.0.0.1:8123/b?x#y", server, local);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->kind, host::PageKind::remote);
    EXPECT_EQ(page->address.href(), "http://127.0.0.1:8123/b?x#y");

    auto waiting = host::calling_page(host::Frame::top, "app://local/index.html",
                                      committed("app://local/index.html"), local);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->kind, host::PageKind::local);
}

TEST(CallingPage, NoneForAnotherFrameALateCallOrNoCommitYet) {
    auto server = committed("http://127.0.0.1:8123/");
    struct Case {
        host::Frame frame;
        std::string_view address;
        std::optional<url::Url> committed;
    };
    const Case cases[] = {
        // A frame other than the top frame, even at the page's own address.
        {host::Frame::other, "http://127.0.0.1:8123/", server},
        // The view has moved on to another origin: a late call of the page before.
        {host::Frame::top, "app://local/index.html", server},
        {host::Frame::top, "http://localhost:8123/", server},
        {host::Frame::top, "http://127.0.0.1:8124/", server},
        {host::Frame::top, "https://127.0.0.1:8123/", server},
        {host::Frame::top, "http://127.0.0.1:8123/", std::nullopt},
        {host::Frame::top, "not an address", server},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(host::calling_page(c.frame, c.address, c.committed, local)) << c.address;
    }
}

}  // namespace
