#include "url/idna.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "url/idna_mapping.h"
#include "url/idna_rules.h"
#include "url/normalization.h"
#include "url/punycode.h"
#include "url/utf8.h"

namespace url {
namespace {

constexpr char32_t full_stop = '.';
constexpr std::u32string_view ace_prefix = U"xn--";

const auto failure = std::unexpected(ErrorKind::invalid_international_domain_name);

bool is_ascii(std::u32string_view text) {
    for (char32_t c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

// The labels of a domain name, in order: n full stops part n + 1 labels.
class Labels {
  public:
    explicit Labels(std::u32string_view text) : rest_{text} {}

    // The next label; nothing after the last.
    std::optional<std::u32string_view> next() {
        if (done_) {
            return std::nullopt;
        }
        std::size_t stop = rest_.find(full_stop);
        std::u32string_view label = rest_.substr(0, stop);
        done_ = stop == std::u32string_view::npos;
        rest_.remove_prefix(done_ ? rest_.size() : stop + 1);
        return label;
    }

  private:
    std::u32string_view rest_;
    bool done_ = false;
};

// What is known of a label before its validity criteria are checked.
enum class Known : std::uint8_t {
    // It comes from the mapped and normalized domain name, all of whose code
    // points are valid: no disallowed one was kept and normalization changed
    // nothing, and every mapping is made of valid code points (the table's
    // generator checks that).
    nfc_and_valid,
    // It comes from the mapped and normalized domain name.
    nfc,
    // It was decoded from Punycode.
    nothing,
};

// Section 4.1, Validity Criteria, for nontransitional processing.
bool is_valid_label(std::u32string_view label, Known known) {
    // Each of the following criteria must be satisfied for a non-empty label.
    if (label.empty()) {
        return true;
    }
    // 1. The label must be in Unicode Normalization Form NFC.
    if (known == Known::nothing && !is_nfc(label)) {
        return false;
    }
    // 2. and 3. apply only with CheckHyphens.
    // 4. If not CheckHyphens, the label must not begin with "xn--".
    // 5. The label must not contain a U+002E ( . ) FULL STOP.
    if (label.starts_with(ace_prefix) || label.find(full_stop) != std::u32string_view::npos) {
        return false;
    }
    // 6. The label must not begin with a combining mark, that is:
    // General_Category=Mark. (A mark that is not valid fails criterion 7.)
    if (is_combining_mark(label.front())) {
        return false;
    }
    // 7. Each code point in the label must only have certain Status values:
    // for Nontransitional Processing, each value must be either valid or
    // deviation (which the table records as valid).
    if (known != Known::nfc_and_valid) {
        for (char32_t c : label) {
            if (idna_status(c) != IdnaStatus::valid) {
                return false;
            }
        }
    }
    // 8. If CheckJoiners, the label must satisify the ContextJ rules.
    // 9. (CheckBidi) is checked once the whole domain name is known.
    return satisfies_context_j(label);
}

// 1. Map. For each code point in the domain_name string, look up the status
// value in Section 5, IDNA Mapping Table, and take the following actions:
// disallowed: leave the code point unchanged in the string; ignored: remove
// the code point from the string; mapped: replace the code point in the
// string by the value for the mapping; deviation (nontransitional): leave the
// code point unchanged in the string; valid: leave the code point unchanged.
// Returns whether a disallowed code point was kept.
bool map_domain(std::string_view domain, std::u32string& text) {
    bool disallowed = false;
    while (!domain.empty()) {
        // The caller has checked that the domain is UTF-8.
        auto c = decode_code_point(domain);
        domain.remove_prefix(c->length);
        disallowed = map_code_point(c->value, text) == IdnaStatus::disallowed || disallowed;
    }
    return disallowed;
}

// Section 4, Processing: the domain name with its labels mapped, normalized
// and those in Punycode decoded; or the error it records first.
std::expected<std::u32string, ErrorKind> process(std::string_view domain) {
    // 1. Map.
    std::u32string text;
    text.reserve(domain.size());
    bool disallowed = map_domain(domain, text);
    // 2. Normalize. Normalize the domain_name string to Unicode Normalization Form C.
    auto normalized = normalize_to_nfc(text);
    if (!normalized) {
        return failure;
    }
    Known known = disallowed || *normalized ? Known::nfc : Known::nfc_and_valid;
    // 3. Break. Break the string into labels at U+002E ( . ) FULL STOP.
    // 4. Convert/Validate. For each label in the domain_name string:
    std::u32string decoded;
    bool bidi_domain_name = false;
    for (std::size_t start = 0;;) {
        std::size_t stop = std::min(text.find(full_stop, start), text.size());
        std::u32string_view label = std::u32string_view{text}.substr(start, stop - start);
        // 4.1. If the label starts with "xn--":
        if (label.starts_with(ace_prefix)) {
            // 4.1.1. If the label contains any non-ASCII code point, record
            // that there was an error.
            // 4.1.2. Attempt to convert the rest of the label to Unicode
            // according to Punycode. If that conversion fails (and
            // IgnoreInvalidPunycode is false), record that there was an error.
            // 4.1.3. If the label is empty, or if the label contains only
            // ASCII code points, record that there was an error.
            if (!is_ascii(label) || !punycode_decode(label.substr(ace_prefix.size()), decoded) ||
                decoded.empty() || is_ascii(decoded)) {
                return failure;
            }
            // 4.1.4. Verify that the label meets the validity criteria for
            // Nontransitional Processing.
            if (!is_valid_label(decoded, Known::nothing)) {
                return failure;
            }
            // (4.1.2.) Otherwise replace the original label in the string by
            // the results of the conversion.
            text.replace(start, label.size(), decoded);
            stop = start + decoded.size();
            label = std::u32string_view{text}.substr(start, decoded.size());
        } else if (!is_valid_label(label, known)) {
            // 4.2.1. Verify that the label meets the validity criteria.
            return failure;
        }
        bidi_domain_name = bidi_domain_name || is_rtl_label(label);
        if (stop == text.size()) {
            break;
        }
        start = stop + 1;
    }
    // Validity criterion 9: if CheckBidi, and if the domain name is a Bidi
    // domain name, then each label must satisfy all six of the numbered
    // conditions of RFC 5893, section 2.
    if (bidi_domain_name) {
        Labels converted{text};
        for (auto label = converted.next(); label; label = converted.next()) {
            if (!label->empty() && !satisfies_bidi_rule(*label)) {
                return failure;
            }
        }
    }
    return text;
}

}  // namespace

// Section 4.2, ToASCII.
std::expected<std::string, ErrorKind> unicode_to_ascii(std::string_view domain) {
    // 1. To the input domain_name, apply the Processing Steps in Section 4.
    auto processed = process(domain);
    if (!processed) {
        return std::unexpected(processed.error());
    }
    // 2. Break the result into labels at U+002E FULL STOP.
    // 3. Convert each label with non-ASCII characters into Punycode, and
    // prefix by "xn--". This may record an error.
    // 4. VerifyDnsLength is false.
    std::string ascii;
    ascii.reserve(processed->size() + 16);
    Labels labels{*processed};
    for (auto label = labels.next(); label; label = labels.next()) {
        if (label->data() != processed->data()) {
            ascii.push_back('.');
        }
        if (is_ascii(*label)) {
            for (char32_t c : *label) {
                ascii.push_back(static_cast<char>(c));
            }
        } else {
            ascii.append("xn--");
            if (!punycode_encode(*label, ascii)) {
                return failure;
            }
        }
    }
    // 5. If an error was recorded, then return an error value; otherwise
    // return the domain_name.
    return ascii;
}

}  // namespace url
