#include "url/normalization.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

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

std::uint8_t combining_class(char32_t c) {
    // Every code point below U+0300 has combining class 0.
    return c < 0x300 ? 0 : u_getCombiningClass(static_cast<UChar32>(c));
}

// The canonical decomposition of text (UAX #15's NFD): each code point
// replaced by its full canonical decomposition from ICU, then each run of
// combining marks put in canonical order. ICU puts marks in order as it
// meets them, each walking back over the run to its place, which takes time
// in the square of a run's length; a sort of each run takes n log n. Once in
// NFD, the text leaves ICU only the composition to do, in one pass.
std::optional<std::u32string> canonical_decomposition(std::u32string_view text) {
    const UNormalizer2* normalizer = nfc();
    if (normalizer == nullptr) {
        return std::nullopt;
    }
    std::u32string decomposed;
    decomposed.reserve(text.size());
    for (char32_t c : text) {
        // No code point below U+00C0 has a decomposition.
        std::array<UChar, 16> mapping;
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = c < 0xC0
                             ? -1
                             : unorm2_getDecomposition(normalizer, static_cast<UChar32>(c),
                                                       mapping.data(), mapping.size(), &status);
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        if (length < 0) {
            decomposed.push_back(c);
            continue;
        }
        for (int32_t i = 0; i < length;) {
            UChar32 part = 0;
            U16_NEXT(mapping.data(), i, length, part);
            decomposed.push_back(static_cast<char32_t>(part));
        }
    }
    // The canonical ordering algorithm: a stable sort of each run of code
    // points of nonzero combining class, by that class. Each code point is
    // kept with its class, so that the sort asks ICU nothing.
    std::vector<std::uint64_t> run;
    for (std::size_t start = 0; start < decomposed.size();) {
        run.clear();
        bool ordered = true;
        for (std::size_t i = start; i < decomposed.size(); ++i) {
            std::uint64_t c = combining_class(decomposed[i]);
            if (c == 0) {
                break;
            }
            ordered = ordered && (run.empty() || c >= run.back() >> 32);
            run.push_back(c << 32 | decomposed[i]);
        }
        if (!ordered) {
            std::stable_sort(run.begin(), run.end(),
                             [](std::uint64_t a, std::uint64_t b) { return a >> 32 < b >> 32; });
            for (std::size_t i = 0; i < run.size(); ++i) {
                decomposed[start + i] = static_cast<char32_t>(run[i]);
            }
        }
        start += run.empty() ? 1 : run.size();
    }
    return decomposed;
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
    // ICU's own check walks combining marks into order as its normalization
    // does; the normalization here does not, and tells whether it changed
    // anything.
    std::u32string normalized(text);
    std::optional<bool> changed = normalize_to_nfc(normalized);
    return changed.has_value() && !*changed;
}

std::optional<bool> normalize_to_nfc(std::u32string& text) {
    if (passes_quick_check(text)) {
        return false;
    }
    // NFC is the canonical composition of NFD; ICU composes the text it is
    // given once it has decomposed it, which changes nothing here.
    std::optional<std::u32string> decomposed = canonical_decomposition(text);
    if (!decomposed) {
        return std::nullopt;
    }
    std::u16string utf16 = to_utf16(*decomposed);
    if (utf16.size() > INT32_MAX / 4) {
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
        std::u32string composed = to_utf32(normalized);
        if (composed == text) {
            return false;
        }
        text = std::move(composed);
        return true;
    }
    return std::nullopt;
}

}  // namespace url
