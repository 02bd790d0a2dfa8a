#include "host/detail/download_names.h"

#include <algorithm>
#include <string>

#include "url/percent_encode.h"

namespace host {
namespace {

// A name keeps at least this much of what comes before its extension.
constexpr std::size_t least_kept = 8;

bool is_token_char(char c) {
    // RFC 9110, section 5.6.2: tchar.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view{"!#$%&'*+-.^_`|~"}.find(c) != std::string_view::npos;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool same_ascii_text(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// Reads a parameter's value from the start of the text, a token or a quoted
// string (RFC 9110, section 5.6.4), and removes it from the text.
std::string take_value(std::string_view& text) {
    std::string value;
    if (!text.starts_with('"')) {
        std::size_t end = 0;
        while (end < text.size() && text[end] != ';' && !is_blank(text[end])) {
            ++end;
        }
        value = text.substr(0, end);
        text.remove_prefix(end);
        return value;
    }
    std::size_t at = 1;
    while (at < text.size() && text[at] != '"') {
        // A quoted pair stands for the character after the backslash.
        if (text[at] == '\\' && at + 1 < text.size()) {
            ++at;
        }
        value += text[at++];
    }
    text.remove_prefix(at < text.size() ? at + 1 : at);
    return value;
}

// Whether an ext-value (RFC 8187, section 3.2.1: charset "'" [language] "'"
// value-chars) decodes to bytes that hold a NUL.
bool ext_value_holds_nul(std::string_view ext_value) {
    const auto charset_end = ext_value.find('\'');
    if (charset_end == std::string_view::npos) {
        return false;
    }
    const auto language_end = ext_value.find('\'', charset_end + 1);
    if (language_end == std::string_view::npos) {
        return false;
    }
    return url::percent_decode(ext_value.substr(language_end + 1)).find('\0') != std::string::npos;
}

// The end of the text at most `max_bytes` long, cut before a UTF-8
// continuation byte rather than inside a character.
std::string cut(std::string text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) {
        return text;
    }
    std::size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    return text;
}

}  // namespace

std::filesystem::path download_name(std::string_view suggested) {
    // The engine passes the base name of what the response suggests; a
    // separator, or a name that means a folder, is still refused here.
    const std::filesystem::path name{suggested};
    if (suggested.empty() ||
        suggested.find_first_of(std::string_view{"/\0", 2}) != suggested.npos || name == "." ||
        name == "..") {
        return "download";
    }
    return name;
}

bool offers_name_with_nul(std::string_view content_disposition) {
    // RFC 6266, section 4.1: a disposition type, then parameters, each
    // "; name = value". The type and any malformed part are skipped up to
    // the next semicolon.
    std::string_view rest = content_disposition;
    const auto first = rest.find(';');
    if (first == std::string_view::npos) {
        return false;
    }
    rest.remove_prefix(first + 1);
    while (!rest.empty()) {
        while (!rest.empty() && is_blank(rest.front())) {
            rest.remove_prefix(1);
        }
        std::size_t name_end = 0;
        while (name_end < rest.size() && is_token_char(rest[name_end])) {
            ++name_end;
        }
        const std::string_view name = rest.substr(0, name_end);
        rest.remove_prefix(name_end);
        while (!rest.empty() && is_blank(rest.front())) {
            rest.remove_prefix(1);
        }
        if (rest.starts_with('=')) {
            rest.remove_prefix(1);
            while (!rest.empty() && is_blank(rest.front())) {
                rest.remove_prefix(1);
            }
            const std::string value = take_value(rest);
            if (same_ascii_text(name, "filename*") && ext_value_holds_nul(value)) {
                return true;
            }
        }
        const auto next = rest.find(';');
        if (next == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(next + 1);
    }
    return false;
}

std::filesystem::path numbered_name(const std::filesystem::path& name, int number,
                                    std::size_t max_bytes) {
    // For ".profile" the stem is the whole name and the extension is empty.
    std::string stem = name.stem().string();
    std::string extension = name.extension().string();
    const std::string suffix = number == 0 ? "" : " (" + std::to_string(number) + ")";
    if (extension.size() + suffix.size() + least_kept > max_bytes) {
        stem += extension;
        extension.clear();
    }
    const std::size_t room = max_bytes > suffix.size() ? max_bytes - suffix.size() : 0;
    return cut(std::move(stem), room - extension.size()) + suffix + extension;
}

}  // namespace host
