// libFuzzer target: any bytes, against no base or one of several bases.
// Beyond not crashing, a parsed URL must parse back to itself, its parts
// must put its serialization back together, and it must work as a base.
// When the first byte has its high bit set, the bytes are a domain for
// Unicode ToASCII alone, whose result must convert to itself again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/idna.h"
#include "url/url.h"
#include "url/utf8.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The serialization rebuilt from the parts the URL shows.
std::string rebuild(const url::Url& u) {
    std::string text(u.protocol());
    if (u.host_kind() != url::HostKind::none) {
        text += "//";
        if (!u.username().empty() || !u.password().empty()) {
            text += u.username();
            if (!u.password().empty()) {
                text += ':';
                text += u.password();
            }
            text += '@';
        }
        text += u.host();
    } else if (!u.has_opaque_path() && u.pathname().starts_with("//")) {
        text += "/.";
    }
    text += u.pathname();
    if (auto query = u.query()) {
        text += '?';
        text += *query;
    }
    if (auto fragment = u.fragment()) {
        text += '#';
        text += *fragment;
    }
    return text;
}

const url::Url* base_for(std::uint8_t selector) {
    static const url::Url bases[] = {
        *url::parse("http://user:pw@example.com:8080/a/b/c?q#f"),
        *url::parse("file:///C:/dir/file"),
        *url::parse("file://host/dir/"),
        *url::parse("sc://h/p/q"),
        *url::parse("sc:/.//p"),
        *url::parse("mailto:opaque?q"),
    };
    constexpr std::size_t count = sizeof bases / sizeof bases[0];
    return selector < count ? &bases[selector] : nullptr;
}

// A domain's ASCII form holds only labels that pass UTS #46 as they are,
// so a domain made of it and one more label converts to the same labels.
void check_to_ascii(std::string_view domain) {
    if (!url::is_valid_utf8(domain)) {
        return;
    }
    auto ascii = url::unicode_to_ascii(domain);
    if (!ascii) {
        return;
    }
    for (char c : *ascii) {
        check(static_cast<unsigned char>(c) < 0x80);
    }
    auto again = url::unicode_to_ascii("\xC3\xBC." + *ascii);
    check(again.has_value() && *again == "xn--tda." + *ascii);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    if ((data[0] & 0x80) != 0) {
        check_to_ascii(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
        return 0;
    }
    const url::Url* base = base_for(data[0] % 8);
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    auto parsed = url::parse(input, base);
    if (!parsed) {
        check(!parsed.error().text().empty());
        return 0;
    }
    check(rebuild(*parsed) == parsed->href());
    auto again = url::parse(parsed->href());
    check(again.has_value() && again->href() == parsed->href());
    check(again->origin() == parsed->origin());
    // The same bytes, relative to the URL just parsed.
    auto relative = url::parse(input, &*parsed);
    if (relative) {
        check(rebuild(*relative) == relative->href());
    }
    return 0;
}
