// Punycode as RFC 3492 gives it: encodings both ways, the inputs the
// decoder must refuse, and the bounds on integers and lengths.

#include "url/punycode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace {

struct Encoding {
    std::u32string_view unicode;
    std::string_view ascii;
};

class Punycode : public testing::TestWithParam<Encoding> {};

TEST_P(Punycode, EncodesAndDecodes) {
    const Encoding& c = GetParam();
    std::string ascii;
    ASSERT_TRUE(url::punycode_encode(c.unicode, ascii));
    EXPECT_EQ(ascii, c.ascii);
    std::u32string unicode;
    ASSERT_TRUE(url::punycode_decode(std::u32string(c.ascii.begin(), c.ascii.end()), unicode));
    EXPECT_EQ(unicode, c.unicode);
}

INSTANTIATE_TEST_SUITE_P(Table, Punycode,
                         testing::Values(Encoding{U"", ""},
                                         // Basic code points alone, then the delimiter.
                                         Encoding{U"a", "a-"}, Encoding{U"a-b", "a-b-"},
                                         Encoding{U"\u00FC", "tda"},
                                         Encoding{U"b\u00FCcher", "bcher-kva"},
                                         // Delta 0 for each repeat of the same code point.
                                         Encoding{U"\u00FC\u00FC\u00FC", "tdaaa"},
                                         Encoding{U"\u4F8B\u3048", "r8jz45g"},
                                         Encoding{U"\u05D0\u05D1\u0660", "4dbc34b"},
                                         // The last code point, whose delta takes five digits.
                                         Encoding{U"\U0010FFFF", "dn32g"},
                                         // Repeats between basic code points, values that
                                         // come back, values in falling order, a basic '-'.
                                         Encoding{U"\u00FCa\u00FCb\u00FC", "ab-wkabb"},
                                         Encoding{U"\u4F8B\u00FC\u4F8B\u00FC", "tdaa5441dba"},
                                         Encoding{U"\u3053\u3042\u00FC", "tda713vpba"},
                                         Encoding{U"\u00FC\U0010FFFF\u00FC", "tdaa096254a"},
                                         Encoding{U"-\u00FC-", "---xka"}));

TEST(Punycode, DecodesDigitsOfEitherCase) {
    std::u32string unicode;
    ASSERT_TRUE(url::punycode_decode(U"BCHER-KVA", unicode));
    EXPECT_EQ(unicode, U"B\u00FCCHER");
}

TEST(Punycode, RefusesWhatIsNotAnEncoding) {
    for (std::u32string_view text : {
             // A delimiter first is not consumed, and '-' has no digit-value.
             std::u32string_view{U"-tda"},
             // A code point before the delimiter that is not basic.
             std::u32string_view{U"\u00FC-tda"},
             // No digit-value; an integer cut short.
             std::u32string_view{U"ls8h="},
             std::u32string_view{U"9"},
             // Code points that are not Unicode scalar values: past U+10FFFF, a surrogate.
             std::u32string_view{U"en32g"},
             std::u32string_view{U"ib9b"},
         }) {
        std::u32string unicode;
        EXPECT_FALSE(url::punycode_decode(text, unicode)) << std::string(text.begin(), text.end());
    }
}

// Section 6.4: no integer may pass 2^32 - 1; the decoder fails rather than
// wrap around. (Within a thousand code points the encoder's integers stay
// far below it.)
TEST(Punycode, FailsOnOverflow) {
    std::u32string unicode;
    // w grows past it.
    EXPECT_FALSE(url::punycode_decode(std::u32string(7, U'9'), unicode));
    // i is 2^32 - 101, which n = 128 + i would pass.
    EXPECT_FALSE(url::punycode_decode(U"px902716a", unicode));
}

// Labels up to the longest, of code points drawn from a few small sets so
// that values repeat and come in every order, and of basic code points
// between them: each must decode from its encoding to itself.
TEST(Punycode, DecodesWhatItEncodes) {
    std::mt19937 random(2024);
    const char32_t bases[] = {'a', 0xFC, 0x4E00, 0x10FF00};
    for (int round = 0; round < 2000; ++round) {
        std::size_t length = round % 100 == 0 ? url::max_punycode_label : random() % 64;
        std::uint32_t spread = round % 2 == 0 ? 4 : 256;
        std::u32string label;
        for (std::size_t i = 0; i < length; ++i) {
            label.push_back(bases[random() % std::size(bases)] +
                            static_cast<char32_t>(random() % spread));
        }
        std::string ascii;
        ASSERT_TRUE(url::punycode_encode(label, ascii)) << "round " << round;
        std::u32string decoded;
        ASSERT_TRUE(url::punycode_decode(std::u32string(ascii.begin(), ascii.end()), decoded))
            << ascii;
        EXPECT_EQ(decoded, label) << ascii;
    }
}

// Each string has a single encoding, which is all the decoder accepts: any
// lower-case text that decodes encodes back to itself. (The domain
// processing writes a label in Punycode back as it came.)
TEST(Punycode, DecodesOnlyWhatItWouldEncode) {
    const std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789-";
    std::mt19937 random(3492);
    int decodable = 0;
    for (int round = 0; round < 200000; ++round) {
        std::u32string text;
        for (std::size_t length = 1 + random() % 8; length > 0; --length) {
            text.push_back(static_cast<unsigned char>(alphabet[random() % alphabet.size()]));
        }
        std::u32string decoded;
        if (!url::punycode_decode(text, decoded)) {
            continue;
        }
        ++decodable;
        std::string encoded;
        ASSERT_TRUE(url::punycode_encode(decoded, encoded));
        EXPECT_EQ(std::u32string(encoded.begin(), encoded.end()), text) << encoded;
    }
    EXPECT_GT(decodable, 50000);
}

// Only Unicode scalar values decode, so none past them encodes.
TEST(Punycode, EncodesUnicodeCodePointsOnly) {
    std::string ascii;
    EXPECT_FALSE(url::punycode_encode(U"a\x110000", ascii));
}

TEST(Punycode, TakesAtMostAThousandCodePoints) {
    std::string ascii;
    ASSERT_TRUE(url::punycode_encode(std::u32string(1000, U'\u00FC'), ascii));
    EXPECT_EQ(ascii, "tda" + std::string(999, 'a'));
    EXPECT_FALSE(url::punycode_encode(std::u32string(1001, U'\u00FC'), ascii));

    std::u32string unicode;
    EXPECT_TRUE(url::punycode_decode(U"tda" + std::u32string(999, U'a'), unicode));
    EXPECT_FALSE(url::punycode_decode(U"tda" + std::u32string(1000, U'a'), unicode));
    EXPECT_TRUE(url::punycode_decode(std::u32string(1000, U'a') + U"-", unicode));
    EXPECT_FALSE(url::punycode_decode(std::u32string(1001, U'a') + U"-", unicode));
}

}  // namespace
