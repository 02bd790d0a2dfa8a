#include "main/texte.h"

#include <gtest/gtest.h>

#include <string>

#include "url/utf8.h"

namespace {

struct Decodage {
    std::string octets;
    std::string attendu;
};

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// The decoder the shell reads the server's output and download paths with:
// each invalid sequence becomes one U+FFFD per maximal subpart, as the
// WHATWG Encoding Standard's UTF-8 decoder does.
class DecodageUtf8 : public testing::TestWithParam<Decodage> {};

TEST_P(DecodageUtf8, RemplaceChaqueSequenceInvalide) {
    EXPECT_EQ(url::replace_invalid_utf8(GetParam().octets), GetParam().attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodageUtf8,
    testing::Values(Decodage{"", ""}, Decodage{"adresse", "adresse"},
                    Decodage{"\xC3\xA9l\xC3\xA8ve \xE2\x80\xA6 \xF0\x9F\x98\x80",
                             "\xC3\xA9l\xC3\xA8ve \xE2\x80\xA6 \xF0\x9F\x98\x80"},
                    Decodage{"a\xFF"
                             "b",
                             "a" + R + "b"},
                    Decodage{"\xC3", R},         // truncated at the end
                    Decodage{"\xC3(", R + "("},  // the breaking byte is kept
                    Decodage{"\xE2\x80", R},     // one maximal subpart, one U+FFFD
                    Decodage{"\xE2\x80"
                             "a",
                             R + "a"},
                    Decodage{"\xC0\xAF", R + R},                  // overlong: each byte
                    Decodage{"\xE0\x80\xAF", R + R + R},          // overlong three-byte form
                    Decodage{"\xED\xA0\x80", R + R + R},          // a surrogate
                    Decodage{"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
                    Decodage{"\xF0\x9F\x98", R},
                    Decodage{std::string{"a\0b", 3}, std::string{"a\0b", 3}}));

struct Rognage {
    std::string texte;
    std::string attendu;
};

class Blancs : public testing::TestWithParam<Rognage> {};

TEST_P(Blancs, RetiresAuxDeuxBouts) {
    EXPECT_EQ(sans_blancs(GetParam().texte), GetParam().attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Blancs,
    testing::Values(Rognage{"", ""}, Rognage{" \t\r\n", ""}, Rognage{"{}\r\n", "{}"},
                    Rognage{" \t{} \t", "{}"}, Rognage{"\v\f{}", "{}"},
                    Rognage{"\xC2\x85{}\xC2\xA0", "{}"},          // U+0085, U+00A0
                    Rognage{"\xE3\x80\x80{}\xE2\x80\xA8", "{}"},  // U+3000, U+2028
                    Rognage{"\xE2\x80\x8A{}\xE2\x80\xAF", "{}"},  // U+200A, U+202F
                    Rognage{"\xE2\x80\x8B{}", "\xE2\x80\x8B{}"},  // U+200B is not
                    Rognage{"\xEF\xBB\xBF{}", "\xEF\xBB\xBF{}"},  // nor U+FEFF
                    Rognage{"a b", "a b"}));

}  // namespace
