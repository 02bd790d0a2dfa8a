#pragma once

// Punycode (RFC 3492): the Bootstring encoding of a label's code points in
// ASCII letters, digits and hyphens, with the parameters the RFC gives.

#include <cstddef>
#include <string>
#include <string_view>

namespace url {

// The most code points a label may have on either side of the conversion.
// Labels longer than this, far past the 63 octets a DNS label may hold, fail,
// as they do in the IDNA library web browsers use. Within it, both procedures
// take time in n log n for a label of n code points, and no memory but their
// output beyond a few arrays of this size on the stack.
inline constexpr std::size_t max_punycode_label = 1000;

// Appends the encoding of the label (without its "xn--") to out; false when
// the label is too long, holds a code point past U+10FFFF, or a number
// overflows, as the RFC's section 6.4 says.
bool punycode_encode(std::u32string_view label, std::string& out);

// The code points the text after "xn--" encodes, in out (emptied first);
// false when it is not a Punycode encoding of Unicode scalar values, or too long.
bool punycode_decode(std::u32string_view text, std::u32string& out);

}  // namespace url
