/*
 * Answers each URL part by slicing href_ at the offsets the parser stored, so every accessor but
 * origin returns a view and allocates nothing. An absent query or fragment is marked by absent,
 * which, being UINT32_MAX, also drops out of the std::min calls that find where the path and the
 * query end. search and hash wrap query and fragment, keeping the leading '?' or '#' only when the
 * text after it is not empty.
 */
#include "url/url.h"

#include <algorithm>

namespace url {

std::string_view Url::scheme() const {
    return std::string_view(href_).substr(0, scheme_end_);
}

std::string_view Url::protocol() const {
    return std::string_view(href_).substr(0, scheme_end_ + 1);
}

std::string_view Url::username() const {
    if (host_kind_ == HostKind::none) {
        return {};
    }
    // Skips the "://" after the scheme's ':'; without credentials username_end_ equals
    // host_start_, so the view is empty.
    std::size_t start = scheme_end_ + 3;
    return std::string_view(href_).substr(start, username_end_ - start);
}

std::string_view Url::password() const {
    if (host_kind_ == HostKind::none || username_end_ == host_start_ ||
        href_[username_end_] != ':') {
        return {};
    }
    // Between the ':' and the '@'.
    return std::string_view(href_).substr(username_end_ + 1, host_start_ - username_end_ - 2);
}

std::string_view Url::hostname() const {
    return std::string_view(href_).substr(host_start_, host_end_ - host_start_);
}

std::string_view Url::host() const {
    if (!port_) {
        return hostname();
    }
    // With a port, the host runs on through ':' and the port up to where the path starts.
    return std::string_view(href_).substr(host_start_, pathname_start_ - host_start_);
}

std::string_view Url::port() const {
    if (!port_) {
        return {};
    }
    return std::string_view(href_).substr(host_end_ + 1, pathname_start_ - host_end_ - 1);
}

std::string_view Url::pathname() const {
    std::size_t end =
        std::min({std::size_t{query_start_}, std::size_t{fragment_start_}, href_.size()});
    return std::string_view(href_).substr(pathname_start_, end - pathname_start_);
}

std::optional<std::string_view> Url::query() const {
    if (query_start_ == absent) {
        return std::nullopt;
    }
    std::size_t end = std::min(std::size_t{fragment_start_}, href_.size());
    return std::string_view(href_).substr(query_start_ + 1, end - query_start_ - 1);
}

std::optional<std::string_view> Url::fragment() const {
    if (fragment_start_ == absent) {
        return std::nullopt;
    }
    return std::string_view(href_).substr(fragment_start_ + 1);
}

std::string_view Url::search() const {
    auto text = query();
    if (!text || text->empty()) {
        return {};
    }
    return std::string_view(href_).substr(query_start_, text->size() + 1);
}

std::string_view Url::hash() const {
    auto text = fragment();
    if (!text || text->empty()) {
        return {};
    }
    return std::string_view(href_).substr(fragment_start_);
}

std::string Url::origin() const {
    std::string_view s = scheme();
    // A blob: URL has the origin of the http or https URL it wraps.
    if (s == "blob") {
        auto inner = parse(pathname());
        if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
            return inner->origin();
        }
        return "null";
    }
    if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
        std::string text(s);
        text.append("://");
        text.append(host());
        return text;
    }
    // File URLs and URLs of other schemes have an opaque origin.
    return "null";
}

}  // namespace url
