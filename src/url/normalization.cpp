#include "url/normalization.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <climits>

namespace url {
namespace {

// ICU's NFC normalizer, shared by the whole process (it is immutable); null
// when ICU could not load its data.
const UNormalizer2* nfc() {
    static const UNormalizer2* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
        return U_SUCCESS(status) ? normalizer : nullptr;
    }();
    return instance;
}

// The quick check of UAX #15: true when every code point has
// NFC_Quick_Check=Yes and the combining classes of marks never go down,
// which makes the text NFC; false when only a full check can tell. Below
// U+0300 every code point passes with combining class 0, and so does every
// code point that normalization leaves alone whatever surrounds it.
bool passes_quick_check(std::u32string_view text) {
    const UNormalizer2* normalizer = nfc();
    if (normalizer == nullptr) {
        return false;
    }
    std::uint8_t last_class = 0;
    for (char32_t c : text) {
        auto cp = static_cast<UChar32>(c);
        if (c < 0x300 || unorm2_isInert(normalizer, cp) != 0) {
            last_class = 0;
            continue;
        }
        std::uint8_t combining_class = u_getCombiningClass(cp);
        if ((combining_class != 0 && combining_class < last_class) ||
            u_getIntPropertyValue(cp, UCHAR_NFC_QUICK_CHECK) != UNORM_YES) {
            return false;
        }
        last_class = combining_class;
    }
    return true;
}

std::u16string to_utf16(std::u32string_view text) {
    std::u16string utf16;
    utf16.reserve(text.size());
    for (char32_t c : text) {
        if (U_IS_BMP(c)) {
            utf16.push_back(static_cast<char16_t>(c));
        } else {
            utf16.push_back(static_cast<char16_t>(U16_LEAD(c)));
            utf16.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return utf16;
}

std::u32string to_utf32(std::u16string_view text) {
    std::u32string utf32;
    utf32.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        UChar32 c = 0;
        U16_NEXT(text.data(), i, text.size(), c);
        utf32.push_back(static_cast<char32_t>(c));
    }
    return utf32;
}

}  // namespace

bool is_nfc(std::u32string_view text) {
    if (passes_quick_check(text)) {
        return true;
    }
    std::u16string utf16 = to_utf16(text);
    if (nfc() == nullptr || utf16.size() > INT32_MAX) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    UBool normalized =
        unorm2_isNormalized(nfc(), utf16.data(), static_cast<int32_t>(utf16.size()), &status);
    return U_SUCCESS(status) && normalized != 0;
}

std::optional<bool> normalize_to_nfc(std::u32string& text) {
    if (passes_quick_check(text)) {
        return false;
    }
    std::u16string utf16 = to_utf16(text);
    if (nfc() == nullptr || utf16.size() > INT32_MAX / 4) {
        return std::nullopt;
    }
    auto length = static_cast<int32_t>(utf16.size());
    // NFC rarely makes text longer; when it does, ICU says how long.
    std::u16string normalized(utf16.size(), u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t written = unorm2_normalize(nfc(), utf16.data(), length, normalized.data(),
                                           static_cast<int32_t>(normalized.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            normalized.assign(static_cast<std::size_t>(written), u'\0');
            continue;
        }
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        normalized.resize(static_cast<std::size_t>(written));
        if (normalized == utf16) {
            return false;
        }
        text = to_utf32(normalized);
        return true;
    }
    return std::nullopt;
}

}  // namespace url
