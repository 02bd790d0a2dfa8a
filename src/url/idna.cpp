#include "idna.h"

#include <unicode/uchar.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <climits>
#include <optional>

#include "utf8.h"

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

// The Unicode form of an ACE label ("xn--..."), or nothing when it has none.
std::optional<std::string> decode_ace_label(std::string_view label) {
    std::string decoded(label.size() * 4 + 16, '\0');
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length = uidna_labelToUnicodeUTF8(converter(), label.data(),
                                              static_cast<int32_t>(label.size()), decoded.data(),
                                              static_cast<int32_t>(decoded.size()), &info, &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    decoded.resize(static_cast<std::size_t>(length));
    return decoded;
}

// Without CheckHyphens, UTS #46 still rejects a label that begins with
// "xn--" once decoded ("xn--xn--a--gua"), which ICU leaves to the hyphen
// checks. Such a label has hyphens in its third and fourth places.
bool has_label_decoding_to_ace(std::string_view ascii) {
    for (std::size_t start = 0; start < ascii.size();) {
        std::size_t dot = std::min(ascii.find('.', start), ascii.size());
        std::string_view label = ascii.substr(start, dot - start);
        if (starts_with_ace_prefix(label)) {
            auto decoded = decode_ace_label(label);
            if (decoded && starts_with_ace_prefix(*decoded)) {
                return true;
            }
        }
        start = dot + 1;
    }
    return false;
}

// UTS #46 processing of the domain by ICU in one call. The ASCII result goes
// to *result; with no result, ICU only checks the domain.
std::expected<void, ErrorKind> convert(std::string_view domain, std::string* result) {
    const UIDNA* idna = converter();
    if (idna == nullptr || domain.size() > INT32_MAX / 4) {
        return std::unexpected(ErrorKind::invalid_international_domain_name);
    }
    auto length = static_cast<int32_t>(domain.size());
    std::string scratch;
    std::string& text = result != nullptr ? *result : scratch;
    text.assign(result != nullptr ? domain.size() + 64 : 0, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        int32_t written = uidna_nameToASCII_UTF8(idna, domain.data(), length,
                                                 text.empty() ? nullptr : text.data(),
                                                 static_cast<int32_t>(text.size()), &info, &status);
        bool overflow = status == U_BUFFER_OVERFLOW_ERROR;
        if (U_FAILURE(status) && !overflow) {
            return std::unexpected(ErrorKind::invalid_international_domain_name);
        }
        if ((info.errors & ~ignored_errors) != 0) {
            return std::unexpected(ErrorKind::invalid_international_domain_name);
        }
        bool check_ace_labels = (info.errors & UIDNA_ERROR_HYPHEN_3_4) != 0;
        if (result == nullptr) {
            // Only ASCII domains are checked without a result; their result
            // is the domain itself, up to case.
            if (check_ace_labels && has_label_decoding_to_ace(domain)) {
                return std::unexpected(ErrorKind::invalid_international_domain_name);
            }
            return {};
        }
        if (overflow && attempt == 0) {
            text.assign(static_cast<std::size_t>(written), '\0');
            continue;
        }
        text.resize(static_cast<std::size_t>(written));
        // A label that failed one of the ignored checks is still converted; a
        // result that is not ASCII means a label was left as it was.
        if (!is_ascii_text(text) || (check_ace_labels && has_label_decoding_to_ace(text))) {
            return std::unexpected(ErrorKind::invalid_international_domain_name);
        }
        return {};
    }
    return std::unexpected(ErrorKind::invalid_international_domain_name);
}

// Whether an ACE label ("xn--...") decodes to a right-to-left label: one with
// a code point of bidi class R, AL or AN.
bool is_right_to_left_label(std::string_view label) {
    auto decoded = decode_ace_label(label);
    if (!decoded) {
        return false;
    }
    std::string_view text = *decoded;
    while (!text.empty()) {
        // ICU writes well-formed UTF-8; anything else is read no further.
        auto read = decode_code_point(text);
        if (!read) {
            return false;
        }
        text.remove_prefix(read->length);
        UCharDirection direction = u_charDirection(static_cast<UChar32>(read->value));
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
        if (starts_with_ace_prefix(label) && (shortest.empty() || label.size() < shortest.size()) &&
            is_right_to_left_label(label)) {
            shortest = label;
        }
        start = dot + 1;
    }
    return shortest;
}

// The group of labels_per_group labels (or fewer, at the end) that starts at
// start; *next is where the next group starts, past the domain's end after
// the last group.
std::string_view label_group(std::string_view domain, std::size_t start, std::size_t* next) {
    std::size_t labels = 0;
    for (std::size_t i = start; i < domain.size(); ++i) {
        if (domain[i] == '.' && ++labels == labels_per_group) {
            *next = i + 1;
            return domain.substr(start, i - start);
        }
    }
    *next = domain.size() + 1;
    return domain.substr(start);
}

// UTS #46 processing of the domain, appending the result to *result unless it is null.
std::expected<void, ErrorKind> to_ascii(std::string_view domain, std::string* result) {
    if (static_cast<std::size_t>(std::count(domain.begin(), domain.end(), '.')) <
        labels_per_group) {
        return convert(domain, result);
    }
    // ICU takes time in the square of the number of labels, so a domain of
    // many labels goes through in groups, which is the same but for one
    // rule: once any label is right-to-left, every label must pass the bidi
    // rule. Each group is then checked again with a right-to-left label
    // beside it, which puts its labels under that rule.
    std::string part;
    for (std::size_t start = 0; start <= domain.size();) {
        std::string_view group = label_group(domain, start, &start);
        auto converted = convert(group, result != nullptr ? &part : nullptr);
        if (!converted) {
            return converted;
        }
        if (result != nullptr) {
            if (!result->empty() || group.data() != domain.data()) {
                result->push_back('.');
            }
            result->append(part);
        }
    }
    std::string witness(shortest_right_to_left_label(result != nullptr ? *result : domain));
    if (witness.empty()) {
        return {};
    }
    for (std::size_t start = 0; start <= domain.size();) {
        std::string group(label_group(domain, start, &start));
        group.append(".").append(witness);
        if (!convert(group, nullptr)) {
            return std::unexpected(ErrorKind::invalid_international_domain_name);
        }
    }
    return {};
}

}  // namespace

std::expected<std::string, ErrorKind> unicode_domain_to_ascii(std::string_view domain) {
    std::string result;
    auto converted = to_ascii(domain, &result);
    if (!converted) {
        return std::unexpected(converted.error());
    }
    return result;
}

std::expected<void, ErrorKind> check_ascii_domain_labels(std::string_view domain) {
    return to_ascii(domain, nullptr);
}

}  // namespace url
