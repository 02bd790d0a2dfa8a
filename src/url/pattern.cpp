/*
 * Compiles a PatternInit into one matcher per URL component and matches a Url against them.
 * Pattern::compile takes each component's text, "*" when absent, and parses it with
 * parse_pattern_string using that component's options and canonicalizing callback. It then
 * compiles the result into a ComponentMatcher, and the first failure is returned with the
 * component's name and text put before its message. Pattern::matches reads the same eight
 * components from the Url, in the order of components_, and needs every matcher to accept.
 */
#include "url/pattern.h"

#include <utility>

#include "url/pattern_canonical.h"
#include "url/pattern_matcher.h"
#include "url/pattern_parts.h"
#include "url/scheme.h"

namespace url {

namespace {

using pattern::EncodingCallback;
using pattern::Options;

// Parse errors and compile errors take one path: a failed compile is stored into parts, so the
// message below is built only from parts.error().
std::expected<std::shared_ptr<const ComponentMatcher>, PatternError> compile_component(
    std::string_view name, std::string_view text, const Options& options,
    const EncodingCallback& encode) {
    auto parts = pattern::parse_pattern_string(text, options, encode);
    if (parts) {
        if (auto matcher = ComponentMatcher::compile(*parts, options)) {
            return std::make_shared<const ComponentMatcher>(std::move(*matcher));
        } else {
            parts = std::unexpected(matcher.error());
        }
    }
    return std::unexpected(PatternError{"the " + std::string{name} + " pattern \"" +
                                        std::string{text} + "\": " + parts.error().message});
}

// The standard's "is an IPv6 address" test of a hostname pattern.
bool is_ipv6_pattern(std::string_view hostname) {
    // A pattern such as "[::1]", or one whose bracket is escaped or opens a group, as in "\[" or
    // "{[", picks the IPv6 canonicalizer; a hostname of one character never does.
    return hostname.size() >= 2 &&
           (hostname[0] == '[' ||
            ((hostname[0] == '{' || hostname[0] == '\\') && hostname[1] == '['));
}

}  // namespace

std::expected<Pattern, PatternError> Pattern::compile(const PatternInit& init) {
    if (!init.protocol) {
        return std::unexpected(
            PatternError{"the pattern names no scheme, and there is no base URL to take one from"});
    }
    // A missing component matches anything.
    auto text = [](const std::optional<std::string>& component, std::string_view strip_prefix = {},
                   std::string_view strip_suffix = {}) {
        // Each strip removes a single code point, so prefixes and suffixes are one character each:
        // "https:" becomes "https" and "?q=1" becomes "q=1".
        std::string_view value = component ? std::string_view{*component} : "*";
        if (!strip_prefix.empty() && value.starts_with(strip_prefix)) {
            value.remove_prefix(1);
        }
        if (!strip_suffix.empty() && value.ends_with(strip_suffix)) {
            value.remove_suffix(1);
        }
        return std::string{value};
    };
    std::string protocol = text(init.protocol, {}, ":");
    std::string port = text(init.port);
    // A port equal to the scheme's default is cleared, so "https" with port "443" compiles its
    // port pattern from the empty string.
    if (auto port_number = default_port(protocol);
        port_number && port == std::to_string(*port_number)) {
        port.clear();
    }
    std::string hostname = text(init.hostname);

    Pattern result;
    struct Component {
        std::string_view name;
        std::string text;
        Options options;
        EncodingCallback encode;
    };
    // The choice between the pathname and opaque-path options and canonicalizers rests on the
    // scheme pattern's text before it is canonicalized.
    const bool special = matches_a_special_scheme(protocol);
    Component components[] = {
        {"scheme", protocol, pattern::default_options, pattern::canonicalize_protocol},
        {"username", text(init.username), pattern::default_options, pattern::canonicalize_username},
        {"password", text(init.password), pattern::default_options, pattern::canonicalize_password},
        {"hostname", hostname, pattern::hostname_options,
         is_ipv6_pattern(hostname) ? pattern::canonicalize_ipv6_hostname
                                   : pattern::canonicalize_hostname},
        {"port", port, pattern::default_options, pattern::canonicalize_port},
        {"path", text(init.pathname),
         special ? pattern::pathname_options : pattern::default_options,
         special ? pattern::canonicalize_pathname : pattern::canonicalize_opaque_pathname},
        {"search", text(init.search, "?"), pattern::default_options, pattern::canonicalize_search},
        {"hash", text(init.hash, "#"), pattern::default_options, pattern::canonicalize_hash},
    };
    // components holds eight entries in the order of components_, so the index pairs each with its
    // slot; compilation stops at the first component that fails.
    for (std::size_t i = 0; i < result.components_.size(); ++i) {
        auto& component = components[i];
        auto matcher =
            compile_component(component.name, component.text, component.options, component.encode);
        if (!matcher) {
            return std::unexpected(matcher.error());
        }
        result.components_[i] = std::move(*matcher);
    }
    return result;
}

bool Pattern::matches(const Url& url) const {
    // This order must match components_; an absent query or fragment is matched as the empty
    // string, the same text as an empty one.
    const std::string_view texts[] = {
        url.scheme(), url.username(), url.password(),           url.hostname(),
        url.port(),   url.pathname(), url.query().value_or(""), url.fragment().value_or(""),
    };
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (!components_[i]->matches(texts[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace url
