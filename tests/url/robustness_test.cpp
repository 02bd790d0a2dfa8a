// Input that is not text, or is built to be slow: the parser reads any bytes
// as text with U+FFFD for what is not UTF-8, and does so in one pass.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "url/url.h"
#include "url/utf8.h"

namespace {

TEST(InvalidUtf8, ReadsAsReplacementCharacters) {
    struct Case {
        std::string input;
        std::string href;
    };
    const Case cases[] = {
        {"http://h/\xff", "http://h/%EF%BF%BD"},
        {"http://h/?\xc3", "http://h/?%EF%BF%BD"},
        {"http://h/#\xe2\x82", "http://h/#%EF%BF%BD"},
        // A lead byte and the continuation bytes it allows are one U+FFFD;
        // the byte that breaks the sequence is read again.
        {"http://h/\xe2\x82x", "http://h/%EF%BF%BDx"},
        {"http://h/\xf0\x9f\x98", "http://h/%EF%BF%BD"},
        {"http://h/\xed\xa0\x80", "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        {"http://h/\xc0\xaf", "http://h/%EF%BF%BD%EF%BF%BD"},
        {"http://h/\x80\x80", "http://h/%EF%BF%BD%EF%BF%BD"},
        {"sc:\xfe", "sc:%EF%BF%BD"},
        {"sc://\xfe/", "sc://%EF%BF%BD/"},
        {"http://u\xff@h/", "http://u%EF%BF%BD@h/"},
    };
    for (const Case& c : cases) {
        auto parsed = url::parse(c.input);
        ASSERT_TRUE(parsed) << c.input;
        EXPECT_EQ(parsed->href(), c.href) << c.input;
    }
}

TEST(InvalidUtf8, ReplacementFollowsTheDecoder) {
    EXPECT_EQ(url::replace_invalid_utf8("a\xf4\x90\x80\x80z"),
              "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");
    EXPECT_EQ(url::replace_invalid_utf8("\xf4\x8f\xbf\xbf"), "\xf4\x8f\xbf\xbf");
    EXPECT_EQ(url::replace_invalid_utf8("\xe0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_TRUE(url::is_valid_utf8("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"));
    EXPECT_FALSE(url::is_valid_utf8("\xc3"));
}

// Random bytes, with the delimiters the parser cares about over-represented,
// against no base and against bases of each kind. Nothing may crash, and
// whatever parses must parse back to itself.
TEST(RandomInput, NeverBreaksTheParser) {
    const std::string alphabet = ":/\\?#@[]%.0123456789xXaAfF:|\t \xc3\xa9\xff\x00";
    std::vector<url::Url> bases;
    for (const char* text :
         {"http://h/a/b?q#f", "file:///C:/d/e", "sc:opaque", "sc:/p/q", "sc://h/p"}) {
        bases.push_back(*url::parse(text));
    }
    std::mt19937 random(12345);
    for (int round = 0; round < 20000; ++round) {
        std::string input;
        auto length = random() % 24;
        if (round % 3 == 0) {
            input = round % 2 == 0 ? "http://" : "file:";
        }
        for (std::uint32_t i = 0; i < length; ++i) {
            input.push_back(random() % 4 == 0 ? static_cast<char>(random() % 256)
                                              : alphabet[random() % alphabet.size()]);
        }
        const url::Url* base =
            round % 6 == 5 ? nullptr : &bases[static_cast<std::size_t>(round) % bases.size()];
        auto parsed = url::parse(input, base);
        if (!parsed) {
            continue;
        }
        auto again = url::parse(parsed->href());
        ASSERT_TRUE(again) << "input: " << input << "\nhref: " << parsed->href();
        EXPECT_EQ(again->href(), parsed->href()) << "input: " << input;
    }
}

// Inputs whose naive handling is quadratic: many dot segments, many
// credentials separators, many brackets, one huge IPv4 number. A megabyte of
// each must simply finish (ctest's timeout is the bound).
TEST(LongInput, IsReadInOnePass) {
    const std::size_t n = 1 << 20;
    std::string dots = "http://h/";
    while (dots.size() < n) {
        dots += "a/../";
    }
    auto parsed = url::parse(dots);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->href(), "http://h/");

    auto ats = url::parse("http://" + std::string(n, '@') + "h/");
    ASSERT_TRUE(ats);
    EXPECT_EQ(ats->username().size(), (n - 1) * 3);

    EXPECT_FALSE(url::parse("http://" + std::string(n, '[') + "/"));
    EXPECT_FALSE(url::parse("http://" + std::string(n, '9') + "/"));
    EXPECT_FALSE(url::parse("http://[" + std::string(n, ':') + "]/"));
    EXPECT_TRUE(url::parse("sc://h/" + std::string(n, '\\')));
    EXPECT_TRUE(url::parse(std::string(n, '\t') + "http://h/" + std::string(n, ' ')));
    EXPECT_TRUE(url::parse("http://h:" + std::string(n, '0') + "/"));

    std::string idn = "http://";
    while (idn.size() < n) {
        idn += "\xc3\xbc.";
    }
    EXPECT_TRUE(url::parse(idn + "/"));
}

// Domains whose naive processing takes time in the square of their length:
// many labels in Punycode, labels as long as Punycode converts (one code
// point over and over, or every one different), combining marks out of
// order, joiners, a mapping that makes five code points of one. A megabyte
// of each must simply finish, and a domain of one label repeated must come
// out as that label's ASCII form repeated.
TEST(LongDomain, IsProcessedInOnePass) {
    const std::string u_umlaut = "\xC3\xBC";
    std::string falling_marks = "a";
    std::string joiners = "\xD8\xA8";
    for (int i = 0; i < 499; ++i) {
        falling_marks += "\xCC\x81\xCC\x96";  // U+0301 (class 230), U+0316 (220)
        joiners += "\xE2\x80\x8C\xD8\xA8";    // U+200C, U+0628
    }
    std::string distinct;
    std::string ligatures;
    for (char32_t c = 0x4E00; c < 0x4E00 + 1000; ++c) {
        distinct +=
            {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
             static_cast<char>(0x80 | (c & 0x3F))};
    }
    for (int i = 0; i < 200; ++i) {
        ligatures += "\xEF\xB7\xB2";  // U+FDF2, which maps to five code points
    }
    const std::string labels[] = {
        "xn--tda", "xn--tda" + std::string(999, 'a'), distinct, falling_marks, joiners, ligatures,
    };
    const std::size_t n = 1 << 20;
    for (const std::string& label : labels) {
        // A first label that is not ASCII, so that those in Punycode are decoded.
        auto one = url::parse("http://" + u_umlaut + "." + label + "/");
        ASSERT_TRUE(one) << one.error().text();
        std::string_view ascii_label = one->hostname().substr(std::string_view("xn--tda.").size());
        std::string domain = u_umlaut;
        std::string expected = "xn--tda";
        while (domain.size() < n) {
            domain += "." + label;
            expected += "." + std::string(ascii_label);
        }
        auto parsed = url::parse("http://" + domain + "/");
        ASSERT_TRUE(parsed) << parsed.error().text();
        EXPECT_EQ(parsed->hostname(), expected);
    }
}

// One label of a megabyte, too long to convert once processed, fails, as
// does a domain holding one: U+FDFA maps to 18 code points.
TEST(LongDomain, FailsOnALabelTooLongToConvert) {
    const std::size_t n = 1 << 20;
    std::string marks = "a";
    std::string mapped;
    while (marks.size() < n) {
        marks += "\xCC\x81\xCC\x96";
        mapped += "\xEF\xB7\xBA";
    }
    for (const std::string& domain : {marks, mapped, "a." + mapped + ".a"}) {
        auto parsed = url::parse("http://" + domain + "/");
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().kind, url::ErrorKind::invalid_international_domain_name);
    }
}

}  // namespace
