#include "idna.h"

#include <unicode/uchar.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace url {
namespace {

// The errors UTS #46 reports only under CheckHyphens or VerifyDnsLength,
// both of which are off.
constexpr std::uint32_t ignored_errors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// One converter for the whole process: ICU's UTS #46 object is immutable and
// safe to share between threads. Null when ICU could not build it.
const UIDNA* converter() {
    static const UIDNA* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* idna = uidna_openUTS46(
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
        return U_SUCCESS(status) ? idna : nullptr;
    }();
    return instance;
}

// How many labels ICU converts at once; see unicode_domain_to_ascii.
constexpr std::size_t labels_per_group = 32;

bool is_ascii_text(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// UTS #46 processing of the whole domain by ICU.
std::expected<std::string, ErrorKind> convert(std::string_view domain) {
    const UIDNA* idna = converter();
    if (idna == nullptr || domain.size() > INT32_MAX / 4) {
        return std::unexpected(ErrorKind::invalid_international_domain_name);
    }
    auto length = static_cast<int32_t>(domain.size());
    std::string result(domain.size() + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        int32_t written =
            uidna_nameToASCII_UTF8(idna, domain.data(), length, result.data(),
                                   static_cast<int32_t>(result.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            result.assign(static_cast<std::size_t>(written), '\0');
            continue;
        }
        if (U_FAILURE(status) || (info.errors & ~ignored_errors) != 0) {
            return std::unexpected(ErrorKind::invalid_international_domain_name);
        }
        result.resize(static_cast<std::size_t>(written));
        // A label that failed one of the ignored checks is still converted; a
        // result that is not ASCII means a label was left as it was.
        if (!is_ascii_text(result)) {
            return std::unexpected(ErrorKind::invalid_international_domain_name);
        }
        return result;
    }
    return std::unexpected(ErrorKind::invalid_international_domain_name);
}

// Whether an ACE label ("xn--...") decodes to a right-to-left label: one with
// a code point of bidi class R, AL or AN.
bool is_right_to_left_label(std::string_view label) {
    const UIDNA* idna = converter();
    char decoded[256];
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length =
        uidna_labelToUnicodeUTF8(idna, label.data(), static_cast<int32_t>(label.size()), decoded,
                                 sizeof decoded, &info, &status);
    if (U_FAILURE(status)) {
        return false;
    }
    // ICU's output is well-formed UTF-8.
    auto bytes = reinterpret_cast<const unsigned char*>(decoded);
    for (int32_t i = 0; i < length;) {
        unsigned lead = bytes[i];
        int32_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        UChar32 c =
            size == 1 ? static_cast<UChar32>(lead) : static_cast<UChar32>(lead & (0x7FU >> size));
        for (int32_t k = 1; k < size && i + k < length; ++k) {
            c = (c << 6) | static_cast<UChar32>(bytes[i + k] & 0x3FU);
        }
        i += size;
        UCharDirection direction = u_charDirection(c);
        if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC ||
            direction == U_ARABIC_NUMBER) {
            return true;
        }
    }
    return false;
}

// The shortest right-to-left label of an ASCII domain; empty when there is none.
std::string_view shortest_right_to_left_label(std::string_view ascii) {
    std::string_view shortest;
    for (std::size_t start = 0; start < ascii.size();) {
        std::size_t dot = std::min(ascii.find('.', start), ascii.size());
        std::string_view label = ascii.substr(start, dot - start);
        if (label.starts_with("xn--") && (shortest.empty() || label.size() < shortest.size()) &&
            is_right_to_left_label(label)) {
            shortest = label;
        }
        start = dot + 1;
    }
    return shortest;
}

// The domain cut after every labels_per_group-th '.'.
std::vector<std::string_view> label_groups(std::string_view domain) {
    std::vector<std::string_view> groups;
    std::size_t start = 0;
    std::size_t labels = 0;
    for (std::size_t i = 0; i < domain.size(); ++i) {
        if (domain[i] == '.' && ++labels == labels_per_group) {
            groups.push_back(domain.substr(start, i - start));
            start = i + 1;
            labels = 0;
        }
    }
    groups.push_back(domain.substr(start));
    return groups;
}

}  // namespace

std::expected<std::string, ErrorKind> unicode_domain_to_ascii(std::string_view domain) {
    auto groups = label_groups(domain);
    if (groups.size() == 1) {
        return convert(domain);
    }
    // ICU takes time in the square of the number of labels, so a domain of
    // many labels goes through in groups, which is the same but for one
    // rule: once any label is right-to-left, every label must pass the bidi
    // rule. Each group is then checked again with a right-to-left label
    // beside it, which puts its labels under that rule.
    std::string result;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        auto converted = convert(groups[i]);
        if (!converted) {
            return converted;
        }
        if (i > 0) {
            result.push_back('.');
        }
        result.append(*converted);
    }
    std::string_view witness = shortest_right_to_left_label(result);
    if (witness.empty()) {
        return result;
    }
    for (std::string_view group : groups) {
        std::string with_witness(group);
        with_witness.push_back('.');
        with_witness.append(witness);
        if (!convert(with_witness)) {
            return std::unexpected(ErrorKind::invalid_international_domain_name);
        }
    }
    return result;
}

}  // namespace url
