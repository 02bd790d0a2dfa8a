// Domains as the host parser reads them: an ASCII domain is only
// lowercased; any other goes through UTS #46 processing with the Unicode
// 17.0 mapping table, the validity criteria, the Bidi and ContextJ rules and
// Punycode. Each table gives hosts and their ASCII form, or "" for a host
// the parser refuses as an invalid international domain name.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "url/url.h"

namespace {

using url::ErrorKind;
using url::HostKind;

struct DomainCase {
    std::string_view host;   // as written after "https://"
    std::string_view ascii;  // the hostname; "" when the host is refused
};

void PrintTo(const DomainCase& c, std::ostream* os) {
    *os << '"' << c.host << '"';
}

class Domain : public testing::TestWithParam<DomainCase> {};

TEST_P(Domain, HasItsAsciiForm) {
    const DomainCase& c = GetParam();
    auto parsed = url::parse("https://" + std::string(c.host) + "/");
    if (c.ascii.empty()) {
        ASSERT_FALSE(parsed) << "parsed as " << parsed->href();
        EXPECT_EQ(parsed.error().kind, ErrorKind::invalid_international_domain_name);
        return;
    }
    ASSERT_TRUE(parsed) << parsed.error().text();
    EXPECT_EQ(parsed->hostname(), c.ascii);
    EXPECT_EQ(parsed->host_kind(), HostKind::domain);
}

// Labels that begin with "xn--", in a domain that is all ASCII. The URL
// Standard's domain parser runs Unicode ToASCII on it only to report a
// validation error: for web compatibility it returns such a domain
// lowercased whatever ToASCII says, so that labels that would not decode,
// or decode to code points a label may not hold, pass as written. Its last
// label still decides whether it is an IPv4 address, and "xn--0" is not a
// number.
INSTANTIATE_TEST_SUITE_P(
    XnLabelsOfAsciiDomains, Domain,
    testing::Values(
        // Decodes to U+0080, a disallowed code point.
        DomainCase{"xn--a.invalid", "xn--a.invalid"}, DomainCase{"XN--A.INVALID", "xn--a.invalid"},
        DomainCase{"xn--a", "xn--a"},
        // Decodes to nothing; to ASCII only; to U+FF57 three times, which is
        // mapped; to a label that begins with "xn--"; to U+FFFD, which is
        // disallowed; to circled katakana, which are mapped.
        DomainCase{"xn--", "xn--"}, DomainCase{"XN--", "xn--"}, DomainCase{"xn--abc-", "xn--abc-"},
        DomainCase{"xn--8i7caa", "xn--8i7caa"}, DomainCase{"XN--XN---EPA", "xn--xn---epa"},
        DomainCase{"xn--zn7c.com", "xn--zn7c.com"},
        DomainCase{"10.0.0.xN--pokxncvks", "10.0.0.xn--pokxncvks"},
        // Does not decode: '=' has no digit-value, "0" leaves a number
        // unfinished, U+110000 is past Unicode.
        DomainCase{"xn--ls8h=", "xn--ls8h="}, DomainCase{"xn--0.com", "xn--0.com"},
        DomainCase{"xn--0", "xn--0"}, DomainCase{"xn--en32g", "xn--en32g"},
        // Percent-decoding comes first: still ASCII.
        DomainCase{"%58N--%41", "xn--a"},
        // A valid one is only lowercased too.
        DomainCase{"XN--BCHER-KVA.de", "xn--bcher-kva.de"}));

// Mappings that changed after Unicode 15.0, each as the 17.0 table has it,
// and ideographs that Unicode 15.1 and 17.0 added.
INSTANTIATE_TEST_SUITE_P(
    Unicode17Mappings, Domain,
    testing::Values(
        // U+1E9E LATIN CAPITAL LETTER SHARP S maps to U+00DF, kept as it is.
        DomainCase{"\xE1\xBA\x9E.com", "xn--zca.com"},
        // U+180E MONGOLIAN VOWEL SEPARATOR and U+206B ACTIVATE SYMMETRIC SWAPPING are ignored.
        DomainCase{"a\xE1\xA0\x8E"
                   "b.com",
                   "ab.com"},
        DomainCase{"a\xE2\x81\xAB"
                   "b.com",
                   "ab.com"},
        // U+04C0 maps to U+04CF, U+2183 to U+2184, U+2F868 to U+36FC.
        DomainCase{"\xD3\x80", "xn--s5a"}, DomainCase{"\xE2\x86\x83", "xn--r5g"},
        DomainCase{"\xF0\xAF\xA1\xA8", "xn--snl"},
        // Georgian capitals U+10A0 and U+10C5, the ends of the range mapped to U+2D00-U+2D25.
        DomainCase{"\xE1\x82\xA0", "xn--rkj"}, DomainCase{"\xE1\x83\x85", "xn--tlj"},
        // U+2EBF0 (CJK Extension I), U+323B0 and U+33479 (CJK Extension J) are valid.
        DomainCase{"\xF0\xAE\xAF\xB0", "xn--8g0n"}, DomainCase{"\xF0\xB2\x8E\xB0", "xn--031o"},
        DomainCase{"\xF0\xB3\x91\xB9", "xn--sm5o"}));

// Labels that begin with "xn--", in a domain that is not all ASCII, which
// fails as Unicode ToASCII does. UTS #46, section 4, step 4.1: the label
// (already mapped, so lowercased) must be ASCII (4.1.1), its rest must
// convert from Punycode after RFC 3492 (4.1.2), to something neither empty
// nor all ASCII (4.1.3), that meets the validity criteria of section 4.1
// (4.1.4); then ToASCII converts it back.
INSTANTIATE_TEST_SUITE_P(
    XnLabelsOfInternationalDomains, Domain,
    testing::Values(DomainCase{"\xC3\xBC.xn--tda", "xn--tda.xn--tda"},
                    DomainCase{"\xC3\xBC.xn--bcher-kva", "xn--tda.xn--bcher-kva"},
                    DomainCase{"\xC3\xBC.XN--BCHER-KVA", "xn--tda.xn--bcher-kva"},
                    // U+00DF, a deviation, which nontransitional processing keeps.
                    DomainCase{"\xC3\xBC.xn--fa-hia", "xn--tda.xn--fa-hia"},
                    // 4.1.1: a code point past ASCII.
                    DomainCase{"\xC3\xBC.xn--\xC3\xBC", ""},
                    // 4.1.2: '=' has no digit-value; a delimiter first is not consumed
                    // and has none either; "9" leaves a number unfinished; the weight of
                    // a digit passes 2^32 - 1; U+110000 is past Unicode; U+D800 is a
                    // surrogate.
                    DomainCase{"\xC3\xBC.xn--ls8h=", ""}, DomainCase{"\xC3\xBC.xn---tda", ""},
                    DomainCase{"\xC3\xBC.xn--9", ""}, DomainCase{"\xC3\xBC.xn--9999999", ""},
                    DomainCase{"\xC3\xBC.xn--en32g", ""}, DomainCase{"\xC3\xBC.xn--ib9b", ""},
                    // 4.1.3: decodes to nothing; to ASCII only.
                    DomainCase{"\xC3\xBC.xn--", ""}, DomainCase{"\xC3\xBC.xn--abc-", ""},
                    // 4.1.4, criterion 1: "e" and U+0301 are not in NFC.
                    DomainCase{"\xC3\xBC.xn--e-xbb", ""},
                    // Criterion 4: the label decoded begins with "xn--".
                    DomainCase{"\xC3\xBC.xn--xn--a--gua", ""},
                    // Criterion 6: U+0301 and "a" begin with a combining mark.
                    DomainCase{"\xC3\xBC.xn--a-wbb", ""},
                    // Criterion 7: U+0080 is disallowed; U+FF57 is mapped.
                    DomainCase{"\xC3\xBC.xn--a", ""}, DomainCase{"\xC3\xBC.xn--a.invalid", ""},
                    DomainCase{"xn--a.\xC3\xBC", ""}, DomainCase{"\xC3\xBC.xn--8i7caa", ""},
                    // Criterion 8: U+200D between "a" and "b" follows no virama.
                    DomainCase{"\xC3\xBC.xn--ab-m1t", ""},
                    // Criterion 9: U+05D0 makes a Bidi domain name, where "1a" breaks the rule.
                    DomainCase{"\xC3\xBC.xn--4db", "xn--tda.xn--4db"},
                    DomainCase{"1a.\xC3\xBC.xn--4db", ""}));

// RFC 5893: once a label holds a character of class R, AL or AN, every
// label must pass the six conditions of the Bidi rule. U+05D0 and U+05D1
// are R, U+0660 AN, U+05B7 NSM.
INSTANTIATE_TEST_SUITE_P(BidiRule, Domain,
                         testing::Values(DomainCase{"\xD7\x90"
                                                    "1",
                                                    "xn--1-zhc"},
                                         DomainCase{"a.\xD7\x90", "a.xn--4db"},
                                         DomainCase{"\xD7\x90\xD6\xB7", "xn--fdb3c"},
                                         DomainCase{"\xD7\x90\xD7\x91\xD9\xA0", "xn--4dbc34b"},
                                         // Without a right-to-left label there is no rule to pass.
                                         DomainCase{"1a.\xC3\xBC", "1a.xn--tda"},
                                         // 1. A label begins with L, R or AL.
                                         DomainCase{"1a.\xD7\x90", ""},
                                         DomainCase{"\xD9\xA0\xD7\x90", ""},
                                         // 2. A right-to-left label holds no L.
                                         DomainCase{"\xD7\x90"
                                                    "a",
                                                    ""},
                                         // 3. It ends with R, AL, EN or AN, then NSMs only.
                                         DomainCase{"\xD7\x90-", ""},
                                         // 4. It does not hold both EN and AN.
                                         DomainCase{"\xD7\x90"
                                                    "1\xD9\xA0",
                                                    ""},
                                         // 5. A left-to-right label holds no R, AL or AN.
                                         DomainCase{"a\xD7\x90", ""},
                                         // 6. It ends with L or EN, then NSMs only.
                                         DomainCase{"a-.\xD7\x90", ""}));

// RFC 5892, appendix A: U+200D ZERO WIDTH JOINER only after a virama;
// U+200C ZERO WIDTH NON-JOINER after a virama, or between a letter joining
// to its left and one joining to its right, transparent marks aside.
INSTANTIATE_TEST_SUITE_P(
    ContextJ, Domain,
    testing::Values(
        // U+0915 U+094D (virama), then the joiner.
        DomainCase{"\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8D", "xn--11b6iy14e"},
        DomainCase{"\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8C\xE0\xA4\xB7", "xn--11b2ezcs70k"},
        // U+0628 joins on both sides; U+064E is transparent.
        DomainCase{"\xD8\xA8\xE2\x80\x8C\xD8\xA8", "xn--ngba799q"},
        DomainCase{"\xD8\xA8\xD9\x8E\xE2\x80\x8C\xD8\xA8", "xn--ngba7iz95i"},
        DomainCase{"a\xE2\x80\x8D"
                   "b",
                   ""},
        DomainCase{"\xE2\x80\x8C\xD8\xA8", ""}, DomainCase{"\xD8\xA8\xE2\x80\x8C", ""},
        // U+0627 joins only to its right, so not to what follows it.
        DomainCase{"\xD8\xA7\xE2\x80\x8C\xD8\xA8", ""}));

TEST(AsciiDomain, OfAFileUrl) {
    auto parsed = url::parse("file://xn--/p");
    ASSERT_TRUE(parsed) << parsed.error().text();
    EXPECT_EQ(parsed->href(), "file://xn--/p");
}

// The ASCII form must still be a host: no forbidden domain code point, and
// an IPv4 address when it ends in a number.
TEST(AsciiDomain, IsStillCheckedAsAHost) {
    auto spaced = url::parse("http://xn--a%20b/");
    ASSERT_FALSE(spaced);
    EXPECT_EQ(spaced.error().kind, ErrorKind::invalid_domain_character);
    auto numbered = url::parse("http://xn--.1/");
    ASSERT_FALSE(numbered);
    EXPECT_EQ(numbered.error().kind, ErrorKind::invalid_ipv4_address);
}

std::string repeated(std::string_view text, std::size_t count) {
    std::string result;
    for (std::size_t i = 0; i < count; ++i) {
        result += text;
    }
    return result;
}

// A label converts to or from Punycode only up to 1000 code points, which
// keeps the conversion's time bounded however long the label.
TEST(PunycodeLabel, HoldsAtMostAThousandCodePoints) {
    const std::string u_umlaut = "\xC3\xBC";
    auto longest = url::parse("http://" + repeated(u_umlaut, 1000) + "/");
    ASSERT_TRUE(longest) << longest.error().text();
    EXPECT_EQ(longest->hostname(), "xn--tda" + std::string(999, 'a'));
    EXPECT_FALSE(url::parse("http://" + repeated(u_umlaut, 1001) + "/"));
    EXPECT_TRUE(url::parse("http://" + u_umlaut + ".xn--tda" + std::string(999, 'a') + "/"));
    EXPECT_FALSE(url::parse("http://" + u_umlaut + ".xn--tda" + std::string(1000, 'a') + "/"));

    // What counts is the label once normalized: "s", U+0323 and U+0307
    // compose into U+1E69.
    const std::string s_dots = "s\xCC\xA3\xCC\x87";
    auto composed = url::parse("http://" + repeated(s_dots, 1000) + "/");
    ASSERT_TRUE(composed) << composed.error().text();
    EXPECT_EQ(composed->hostname(), "xn--1ig" + std::string(999, 'a'));
    EXPECT_FALSE(url::parse("http://" + repeated(s_dots, 1001) + "/"));

    // A megabyte in one label fails as fast as it is read.
    const std::size_t n = 1 << 20;
    EXPECT_FALSE(url::parse("http://" + repeated(u_umlaut, n / 2) + "/"));
    EXPECT_FALSE(url::parse("http://" + u_umlaut + ".xn--tda" + std::string(n, 'a') + "/"));
    EXPECT_FALSE(url::parse("http://" + u_umlaut + ".xn--" + std::string(n, '9') + "/"));
}

}  // namespace
