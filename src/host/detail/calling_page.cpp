#include "host/detail/calling_page.h"

#include <utility>

namespace host {

namespace {

bool same_origin(const url::Url& a, const url::Url& b) {
    return a.scheme() == b.scheme() && a.hostname() == b.hostname() && a.port() == b.port();
}

}  // namespace

std::optional<PageAddress> calling_page(Frame frame, std::string_view address,
                                        const std::optional<url::Url>& committed,
                                        bool (*is_local)(const url::Url&)) {
    if (frame != Frame::top || !committed) {
        return std::nullopt;
    }
    auto parsed = url::parse(address);
    if (!parsed || !same_origin(*parsed, *committed)) {
        return std::nullopt;
    }
    auto kind = is_local(*parsed) ? PageKind::local : PageKind::remote;
    return PageAddress{kind, std::move(*parsed)};
}

}  // namespace host
