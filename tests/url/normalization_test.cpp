// NFC against ICU's own normalizer, and the facts of Unicode's canonical
// decompositions that the domain processing leans on.

#include "url/normalization.h"

#include <gtest/gtest.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "url/idna_mapping.h"

namespace {

const UNormalizer2* icu_nfc() {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
    EXPECT_TRUE(U_SUCCESS(status));
    return normalizer;
}

std::u16string utf16(const std::u32string& text) {
    std::u16string result;
    for (char32_t c : text) {
        if (U_IS_BMP(c)) {
            result.push_back(static_cast<char16_t>(c));
        } else {
            result.push_back(static_cast<char16_t>(U16_LEAD(c)));
            result.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return result;
}

std::u16string icu_normalized(const std::u32string& text) {
    std::u16string source = utf16(text);
    std::u16string result(source.size() * 3 + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = unorm2_normalize(icu_nfc(), source.data(), static_cast<int32_t>(source.size()),
                                      result.data(), static_cast<int32_t>(result.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status));
    result.resize(static_cast<std::size_t>(length));
    return result;
}

// Short strings of starters, marks of several classes in every order, code
// points that decompose (into marks alone, or into a starter and marks),
// composition exclusions and Hangul: the normalization must give what ICU
// gives, and say so exactly when that changes the text.
TEST(Nfc, IsWhatIcuMakes) {
    const char32_t alphabet[] = {
        'a',    'e',    's',    0xE9,    0x1E69, 0x1F82,  // starters, some decomposing
        0x300,  0x301,  0x316,  0x323,   0x307,  0x345,   // marks of classes 230, 220, 202, 240
        0x5B0,  0x5B7,                                    // Hebrew points, classes 10 and 17
        0x340,  0x344,  0xF73,  0xF71,   0xF72,  0xF75,   // decomposing to marks
        0x1100, 0x1161, 0x11A8, 0xAC00,                   // Hangul jamo and a syllable
        0x958,  0x2126, 0x212B, 0x1D15E,                  // exclusions and singletons
    };
    std::mt19937 random(46);
    for (int round = 0; round < 20000; ++round) {
        std::u32string text;
        for (std::size_t length = random() % 12; length > 0; --length) {
            text.push_back(alphabet[random() % std::size(alphabet)]);
        }
        std::u32string normalized = text;
        auto changed = url::normalize_to_nfc(normalized);
        ASSERT_TRUE(changed.has_value());
        EXPECT_EQ(utf16(normalized), icu_normalized(text));
        EXPECT_EQ(*changed, normalized != text);
        EXPECT_EQ(url::is_nfc(text), normalized == text);
    }
}

// A domain is normalized a label at a time, and a label that maps to more
// than four times as many code points as Punycode converts, one of them not
// ASCII, fails before it is normalized. That holds as long as no canonical
// decomposition holds a full stop or is longer than four code points, and
// no code point that a label may keep decomposes to ASCII alone.
TEST(CanonicalDecompositions, KeepFullStopsAQuarterOfALabelAndWhatIsNotAscii) {
    const UNormalizer2* nfc = icu_nfc();
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        UChar mapping[32];
        UErrorCode status = U_ZERO_ERROR;
        int32_t length =
            unorm2_getDecomposition(nfc, static_cast<UChar32>(c), mapping, 32, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        if (length < 0) {
            continue;
        }
        std::size_t code_points = 0;
        bool ascii = true;
        for (int32_t i = 0; i < length;) {
            UChar32 part = 0;
            U16_NEXT(mapping, i, length, part);
            ++code_points;
            ascii = ascii && part < 0x80;
            EXPECT_NE(part, '.') << std::hex << static_cast<std::uint32_t>(c);
        }
        EXPECT_LE(code_points, 4U) << std::hex << static_cast<std::uint32_t>(c);
        auto status_in_label = url::idna_status(c);
        bool kept = status_in_label == url::IdnaStatus::valid ||
                    status_in_label == url::IdnaStatus::disallowed;
        EXPECT_FALSE(ascii && kept) << std::hex << static_cast<std::uint32_t>(c);
    }
}

}  // namespace
