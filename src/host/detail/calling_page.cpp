/*
 * Works out, for each relay message, which page of the view's top frame sent it: committed()
 * records the origin the view now shows and forgets every document's address, and page_of() parses
 * an address once, keeps it under the document's key for later calls that report none, and gives
 * nothing for other frames, other origins or keys unheard since the commit.
 */
#include "host/detail/calling_page.h"

#include <utility>

#include "host/detail/main_thread_check.h"

namespace host {

namespace {

// Only scheme, host name and port are compared, so pages differing in path or query share an
// origin.
bool same_origin(const url::Url& a, const url::Url& b) {
    return a.scheme() == b.scheme() && a.hostname() == b.hostname() && a.port() == b.port();
}

}  // namespace

void CallingPages::committed(std::optional<url::Url> address) {
    assert_main_thread();
    committed_ = std::move(address);
    documents_.clear();
}

std::shared_ptr<const PageAddress> CallingPages::page_of(
    Frame frame, std::uint64_t document, const std::optional<std::string_view>& address) {
    assert_main_thread();
    if (frame != Frame::top || !committed_) {
        return nullptr;
    }
    if (!address) {
        auto known = documents_.find(document);
        return known == documents_.end() ? nullptr : known->second;
    }
    auto parsed = url::parse(*address);
    if (!parsed || !same_origin(*parsed, *committed_)) {
        // Its later calls, which report no address, have no page either.
        documents_.erase(document);
        return nullptr;
    }
    auto kind = is_local_(*parsed) ? PageKind::local : PageKind::remote;
    auto page = std::make_shared<const PageAddress>(PageAddress{kind, std::move(*parsed)});
    documents_.insert_or_assign(document, page);
    return page;
}

}  // namespace host
