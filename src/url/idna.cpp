#include "url/idna.h"

#include <cstddef>
#include <cstdint>

#include "url/code_points.h"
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

// What is known of a label before its validity criteria are checked.
enum class Known : std::uint8_t {
    // It was mapped and normalized, and all its code points are valid: no
    // disallowed one was kept and normalization changed nothing, and every
    // mapping is made of valid code points (the table's generator checks
    // that).
    nfc_and_valid,
    // It was mapped and normalized.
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

// A label that maps to more code points than this, one of them not ASCII,
// cannot be converted to Punycode once processed, so it fails before the
// work of processing it: normalization leaves at least a quarter of its code
// points, as no canonical decomposition is longer than four (UAX #15), and
// one of them not ASCII, as the only code points whose decomposition is all
// ASCII (U+037E, U+1FEF, U+212A) are mapped before.
constexpr std::size_t longest_convertible_mapping = 4 * max_punycode_label;

// A label as the Map step leaves it.
struct MappedLabel {
    // Whether a disallowed code point was kept in it.
    bool disallowed = false;
    // Whether the domain name ends with it.
    bool last = false;
};

// 1. Map. For each code point in the domain_name string, look up the status
// value in Section 5, IDNA Mapping Table, and take the following actions:
// disallowed: leave the code point unchanged in the string; ignored: remove
// the code point from the string; mapped: replace the code point in the
// string by the value for the mapping; deviation (nontransitional): leave the
// code point unchanged in the string; valid: leave the code point unchanged.
//
// The domain name is mapped a label at a time, broken at each U+002E FULL
// STOP the mapping writes (3. Break), some of which come from other code
// points (U+3002 IDEOGRAPHIC FULL STOP maps to it). Normalization never
// makes, moves, joins or removes a full stop, a starter that no canonical
// decomposition holds, so each label normalizes alone to what it would be
// in the whole.
class Mapper {
  public:
    explicit Mapper(std::string_view domain) : rest_{domain} {}

    // Maps the next label into label; fails when the label is too long to
    // convert.
    std::expected<MappedLabel, ErrorKind> next(std::u32string& label) {
        label.clear();
        MappedLabel mapped;
        bool ascii = true;
        for (;;) {
            char32_t c = 0;
            if (next_mapped_ < mapped_.size()) {
                // What the last code point mapped to, one at a time.
                c = mapped_[next_mapped_++];
            } else if (rest_.empty()) {
                mapped.last = true;
                return mapped;
            } else if (static_cast<unsigned char>(rest_.front()) < 0x80) {
                // ASCII, the bulk of most domains, maps to lowercase and is
                // otherwise valid.
                c = static_cast<unsigned char>(ascii_lowercase(rest_.front()));
                rest_.remove_prefix(1);
            } else {
                map_next(mapped);
                continue;
            }
            if (c == full_stop) {
                return mapped;
            }
            label.push_back(c);
            ascii = ascii && c < 0x80;
            if (!ascii && label.size() > longest_convertible_mapping) {
                return failure;
            }
        }
    }

  private:
    // Maps the next code point of the domain name, which is not ASCII, into
    // mapped_ (an ignored one into nothing).
    void map_next(MappedLabel& mapped) {
        mapped_.clear();
        next_mapped_ = 0;
        // The caller has checked that the domain is UTF-8.
        auto c = decode_code_point(rest_);
        rest_.remove_prefix(c->length);
        if (map_code_point(c->value, mapped_) == IdnaStatus::disallowed) {
            mapped.disallowed = true;
        }
    }

    std::string_view rest_;
    // What the last code point that is not ASCII mapped to, and how much of
    // it was read.
    std::u32string mapped_;
    std::size_t next_mapped_ = 0;
};

}  // namespace

// Section 4.2, ToASCII, with section 4, Processing, a label at a time.
std::expected<std::string, ErrorKind> unicode_to_ascii(std::string_view domain) {
    std::string ascii;
    ascii.reserve(domain.size() + 16);
    Mapper mapper{domain};
    std::u32string label;
    std::u32string decoded;
    bool bidi_domain_name = false;
    bool breaks_bidi_rule = false;
    for (bool first = true;; first = false) {
        // 1. Map. 3. Break.
        auto mapped = mapper.next(label);
        if (!mapped) {
            return failure;
        }
        // 2. Normalize. Normalize the domain_name string to Unicode
        // Normalization Form C.
        auto normalized = normalize_to_nfc(label);
        if (!normalized) {
            return failure;
        }
        Known known = mapped->disallowed || *normalized ? Known::nfc : Known::nfc_and_valid;
        // 4. Convert/Validate. For each label in the domain_name string:
        std::u32string_view converted = label;
        // 4.1. If the label starts with "xn--":
        const bool in_punycode = converted.starts_with(ace_prefix);
        if (in_punycode) {
            // 4.1.1. If the label contains any non-ASCII code point, record
            // that there was an error.
            // 4.1.2. Attempt to convert the rest of the label to Unicode
            // according to Punycode. If that conversion fails (and
            // IgnoreInvalidPunycode is false), record that there was an error.
            // 4.1.3. If the label is empty, or if the label contains only
            // ASCII code points, record that there was an error.
            if (!is_ascii(converted) ||
                !punycode_decode(converted.substr(ace_prefix.size()), decoded) || decoded.empty() ||
                is_ascii(decoded)) {
                return failure;
            }
            // 4.1.4. Verify that the label meets the validity criteria for
            // Nontransitional Processing.
            if (!is_valid_label(decoded, Known::nothing)) {
                return failure;
            }
            // (4.1.2.) Otherwise replace the original label in the string by
            // the results of the conversion.
            converted = decoded;
        } else if (!is_valid_label(converted, known)) {
            // 4.2.1. Verify that the label meets the validity criteria.
            return failure;
        }
        // Validity criterion 9: if CheckBidi, and if the domain name is a
        // Bidi domain name, then each label must satisfy all six of the
        // numbered conditions of RFC 5893, section 2. Which it is, the labels
        // to come may tell; once it is, and a label has broken the rule, the
        // domain name has failed.
        BidiLabel bidi = read_bidi(converted);
        bidi_domain_name = bidi_domain_name || bidi.right_to_left;
        breaks_bidi_rule = breaks_bidi_rule || !bidi.satisfies_rule;
        if (bidi_domain_name && breaks_bidi_rule) {
            return failure;
        }
        // ToASCII: 2. Break the result into labels at U+002E FULL STOP.
        // 3. Convert each label with non-ASCII characters into Punycode, and
        // prefix by "xn--". This may record an error.
        // 4. VerifyDnsLength is false.
        // A label decoded from Punycode converts back to the label it was
        // (lowercased by the mapping): RFC 3492 gives each string a single
        // encoding, and the decoder accepts no other, so it is written as it
        // came.
        if (!first) {
            ascii.push_back('.');
        }
        if (in_punycode || is_ascii(converted)) {
            for (char32_t c : label) {
                ascii.push_back(static_cast<char>(c));
            }
        } else {
            ascii.append("xn--");
            if (!punycode_encode(converted, ascii)) {
                return failure;
            }
        }
        if (mapped->last) {
            break;
        }
    }
    // 5. If an error was recorded, then return an error value; otherwise
    // return the domain_name.
    return ascii;
}

}  // namespace url
