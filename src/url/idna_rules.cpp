#include "url/idna_rules.h"

#include <unicode/uchar.h>

#include <array>
#include <cstdint>

namespace url {
namespace {

constexpr char32_t zero_width_non_joiner = 0x200C;
constexpr char32_t zero_width_joiner = 0x200D;
constexpr std::uint8_t virama = 9;  // the Canonical_Combining_Class of viramas

int joining_type(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE);
}

// The bit of c's Bidi_Class in a mask of classes; those of ASCII, which
// every label of most domains is made of, asked of ICU once.
std::uint32_t direction_bit(char32_t c) {
    static const auto ascii = [] {
        std::array<std::uint32_t, 0x80> bits{};
        for (UChar32 i = 0; i < 0x80; ++i) {
            bits[static_cast<std::size_t>(i)] = U_MASK(u_charDirection(i));
        }
        return bits;
    }();
    return c < 0x80 ? ascii[c] : U_MASK(u_charDirection(static_cast<UChar32>(c)));
}

constexpr std::uint32_t L = U_MASK(U_LEFT_TO_RIGHT);
constexpr std::uint32_t R = U_MASK(U_RIGHT_TO_LEFT);
constexpr std::uint32_t AL = U_MASK(U_RIGHT_TO_LEFT_ARABIC);
constexpr std::uint32_t AN = U_MASK(U_ARABIC_NUMBER);
constexpr std::uint32_t EN = U_MASK(U_EUROPEAN_NUMBER);
constexpr std::uint32_t ES = U_MASK(U_EUROPEAN_NUMBER_SEPARATOR);
constexpr std::uint32_t CS = U_MASK(U_COMMON_NUMBER_SEPARATOR);
constexpr std::uint32_t ET = U_MASK(U_EUROPEAN_NUMBER_TERMINATOR);
constexpr std::uint32_t ON = U_MASK(U_OTHER_NEUTRAL);
constexpr std::uint32_t BN = U_MASK(U_BOUNDARY_NEUTRAL);
constexpr std::uint32_t NSM = U_MASK(U_DIR_NON_SPACING_MARK);

// The regular expression of A.1, around the ZWNJ at index i:
// (Joining_Type:{L,D})(Joining_Type:T)*\u200C(Joining_Type:T)*(Joining_Type:{R,D})
bool joins_across(std::u32string_view label, std::size_t i) {
    std::size_t before = i;
    while (before > 0 && joining_type(label[before - 1]) == U_JT_TRANSPARENT) {
        --before;
    }
    if (before == 0) {
        return false;
    }
    int left = joining_type(label[before - 1]);
    if (left != U_JT_LEFT_JOINING && left != U_JT_DUAL_JOINING) {
        return false;
    }
    std::size_t after = i + 1;
    while (after < label.size() && joining_type(label[after]) == U_JT_TRANSPARENT) {
        ++after;
    }
    if (after == label.size()) {
        return false;
    }
    int right = joining_type(label[after]);
    return right == U_JT_RIGHT_JOINING || right == U_JT_DUAL_JOINING;
}

}  // namespace

bool satisfies_context_j(std::u32string_view label) {
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] != zero_width_non_joiner && label[i] != zero_width_joiner) {
            continue;
        }
        // Both: If Canonical_Combining_Class(Before(cp)) .eq. Virama Then True;
        if (i > 0 && u_getCombiningClass(static_cast<UChar32>(label[i - 1])) == virama) {
            continue;
        }
        // ZWNJ only: If RegExpMatch(...) Then True; otherwise, False.
        if (label[i] == zero_width_joiner || !joins_across(label, i)) {
            return false;
        }
    }
    return true;
}

BidiLabel read_bidi(std::u32string_view label) {
    if (label.empty()) {
        return {false, true};
    }
    std::uint32_t seen = 0;
    std::uint32_t last = 0;  // the last class other than NSM
    for (char32_t c : label) {
        std::uint32_t bit = direction_bit(c);
        seen |= bit;
        if (bit != NSM) {
            last = bit;
        }
    }
    const bool right_to_left_label = (seen & (R | AL | AN)) != 0;
    // 1. The first character must be a character with Bidi property L, R,
    // or AL. If it has the R or AL property, it is an RTL label; if it has
    // the L property, it is an LTR label.
    std::uint32_t first = direction_bit(label.front());
    if ((first & (L | R | AL)) == 0) {
        return {right_to_left_label, false};
    }
    const bool rtl = (first & (R | AL)) != 0;
    // 2. In an RTL label, only characters with the Bidi properties R, AL, AN,
    // EN, ES, CS, ET, ON, BN, or NSM are allowed.
    // 5. In an LTR label, only characters with the Bidi properties L, EN, ES,
    // CS, ET, ON, BN, or NSM are allowed.
    const std::uint32_t allowed = rtl ? R | AL | AN | EN | ES | CS | ET | ON | BN | NSM
                                      : L | EN | ES | CS | ET | ON | BN | NSM;
    // 4. In an RTL label, if an EN is present, no AN may be present, and vice versa.
    // 3. In an RTL label, the end of the label must be a character with Bidi
    // property R, AL, EN, or AN, followed by zero or more characters with
    // Bidi property NSM.
    // 6. In an LTR label, the end of the label must be a character with Bidi
    // property L or EN, followed by zero or more characters with Bidi property NSM.
    const bool satisfies = (seen & ~allowed) == 0 &&
                           !(rtl && (seen & EN) != 0 && (seen & AN) != 0) &&
                           (last & (rtl ? R | AL | EN | AN : L | EN)) != 0;
    return {right_to_left_label, satisfies};
}

}  // namespace url
