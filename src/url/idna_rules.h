#pragma once

// The validity criteria of UTS #46 that rest on Unicode properties, which
// ICU provides: the ContextJ rules of RFC 5892 for the joiners, and the Bidi
// rule of RFC 5893.

#include <string_view>

namespace url {

// RFC 5892, appendix A.1 and A.2: each U+200C ZERO WIDTH NON-JOINER and
// U+200D ZERO WIDTH JOINER of the label stands where it may.
bool satisfies_context_j(std::u32string_view label);

// Whether the label is an RTL label (RFC 5893, section 1.4): one holding a
// character of Bidi_Class R, AL or AN. A domain name with one is a Bidi
// domain name, all of whose labels must satisfy the Bidi rule.
bool is_rtl_label(std::u32string_view label);

// RFC 5893, section 2: the Bidi rule, for a label that is not empty.
bool satisfies_bidi_rule(std::u32string_view label);

}  // namespace url
