// The page a call comes from: the top frame's document, at the address its
// relay reported last, of the origin the view committed last, and nothing
// else; never the address of a document other than the one that called.

#include "host/detail/calling_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

bool local(const url::Url& address) {
    return address.scheme() == "app" && address.hostname() == "local";
}

std::optional<url::Url> at(std::string_view address) {
    return *url::parse(address);
}

// A message of a relay, and the address of the page the host takes it to
// come from ("" for none).
struct Message {
    host::Frame frame;
    std::uint64_t document;
    std::optional<std::string_view> address;
    std::string_view page;
};

void expect_pages(host::CallingPages& pages, std::initializer_list<Message> messages) {
    int step = 0;
    for (const auto& message : messages) {
        ++step;
        auto page = pages.page_of(message.frame, message.document, message.address);
        EXPECT_EQ(page ? std::string{page->address.href()} : std::string{}, message.page)
            << "message " << step;
    }
}

constexpr auto top = host::Frame::top;
constexpr auto other = host::Frame::other;

TEST(CallingPages, ATopDocumentIsDecidedWithTheAddressItReportedLast) {
    host::CallingPages pages{local};
    pages.committed(at("http://127.0.0.1:8123/a"));
    expect_pages(pages, {
                            {top, 7, "http://127.0.0.1:8123/a", "http://127.0.0.1:8123/a"},
                            // Its later messages say no address: it has not changed.
                            {top, 7, std::nullopt, "http://127.0.0.1:8123/a"},
                            // Another address of the document's origin (history.pushState).
                            {top, 7, "http://127.0.0.1:8123/b?x#y", "http://127.0.0.1:8123/b?x#y"},
                            {top, 7, std::nullopt, "http://127.0.0.1:8123/b?x#y"},
                            // A frame other than the top frame, even at the page's address.
                            {other, 8, "http://127.0.0.1:8123/a", ""},
                            {other, 7, std::nullopt, ""},
                        });
    auto page = pages.page_of(top, 7, std::nullopt);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->kind, host::PageKind::remote);

    pages.committed(at("app://local/index.html"));
    auto waiting = pages.page_of(top, 9, "app://local/index.html");
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->kind, host::PageKind::local);
}

TEST(CallingPages, ALateCallIsNeverDecidedWithTheNextPagesAddress) {
    host::CallingPages pages{local};
    pages.committed(at("http://127.0.0.1:8123/first"));
    expect_pages(pages, {{top, 1, "http://127.0.0.1:8123/first", "http://127.0.0.1:8123/first"}});

    // The view goes on to the next page of the same origin: a message of the
    // first document that says no address is a late call, with no page.
    pages.committed(at("http://127.0.0.1:8123/next"));
    expect_pages(pages, {
                            {top, 1, std::nullopt, ""},
                            {top, 2, "http://127.0.0.1:8123/next", "http://127.0.0.1:8123/next"},
                            {top, 1, std::nullopt, ""},
                            // One that says its own address is decided with that one.
                            {top, 1, "http://127.0.0.1:8123/first", "http://127.0.0.1:8123/first"},
                            {top, 2, std::nullopt, "http://127.0.0.1:8123/next"},
                        });

    // The next page is of another origin: the first document's own address
    // has no entry of the new origin either.
    pages.committed(at("http://localhost:8123/"));
    expect_pages(pages, {
                            {top, 2, std::nullopt, ""},
                            {top, 2, "http://127.0.0.1:8123/next", ""},
                            {top, 3, "http://localhost:8123/", "http://localhost:8123/"},
                        });

    // The view shows nothing any more.
    pages.ended();
    expect_pages(pages, {{top, 3, std::nullopt, ""}, {top, 3, "http://localhost:8123/", ""}});
}

TEST(CallingPages, NoneForAnAddressOfAnotherOriginNorForNoCommitYet) {
    struct Case {
        std::optional<url::Url> committed;
        std::string_view address;
    };
    const auto server = at("http://127.0.0.1:8123/");
    const Case cases[] = {
        {server, "app://local/index.html"}, {server, "http://localhost:8123/"},
        {server, "http://127.0.0.1:8124/"}, {server, "https://127.0.0.1:8123/"},
        {server, "not an address"},         {std::nullopt, "http://127.0.0.1:8123/"},
    };
    for (const auto& c : cases) {
        host::CallingPages pages{local};
        pages.committed(c.committed);
        EXPECT_FALSE(pages.page_of(top, 1, c.address)) << c.address;
        EXPECT_FALSE(pages.page_of(top, 1, std::nullopt)) << c.address;
    }

    // A document that was the page, and then says an address of another
    // origin, has no page from then on.
    host::CallingPages pages{local};
    pages.committed(server);
    expect_pages(pages, {
                            {top, 1, "http://127.0.0.1:8123/", "http://127.0.0.1:8123/"},
                            {top, 1, "http://localhost:8123/", ""},
                            {top, 1, std::nullopt, ""},
                        });
}

}  // namespace
