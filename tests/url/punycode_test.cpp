// Punycode as RFC 3492 gives it: encodings both ways, the inputs the
// decoder must refuse, and the bounds on integers and lengths.

#include "url/punycode.h"

#include <gtest/gtest.h>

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
                                         Encoding{U"\U0010FFFF", "dn32g"}));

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
