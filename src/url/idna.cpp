#include "idna.h"

#include <unicode/uidna.h>

#include <climits>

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

bool is_ascii_text(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::expected<std::string, ErrorKind> unicode_domain_to_ascii(std::string_view domain) {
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

}  // namespace url
