#pragma once

// The validity criteria of UTS #46 that rest on Unicode properties, which
// ICU provides: the ContextJ rules of RFC 5892 for the joiners, and the Bidi
// rule of RFC 5893.

#include <string_view>

namespace url {

// RFC 5892, appendix A.1 and A.2: each U+200C ZERO WIDTH NON-JOINER and
// U+200D ZERO WIDTH JOINER of the label stands where it may.
bool satisfies_context_j(std::u32string_view label);

// What the Bidi rule of RFC 5893 asks of a label, read in one pass.
struct BidiLabel {
    // Whether it is an RTL label (section 1.4): one holding a character of
    // Bidi_Class R, AL or AN. A domain name with one is a Bidi domain name,
    // all of whose labels must satisfy the Bidi rule.
    bool right_to_left;
    // Whether it satisfies the six conditions of section 2, which an empty
    // label does.
    bool satisfies_rule;
};

BidiLabel read_bidi(std::u32string_view label);

}  // namespace url
