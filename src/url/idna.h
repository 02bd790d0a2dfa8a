#pragma once

// Domain to ASCII for the host parser: UTS #46 processing through ICU, with
// the flags web browsers use (CheckHyphens off, CheckBidi on, CheckJoiners
// on, UseSTD3ASCIIRules off, nontransitional processing, VerifyDnsLength off).

#include <expected>
#include <string>
#include <string_view>

#include "url.h"

namespace url {

// Whether a label begins with the ACE prefix "xn--", in any case.
constexpr bool starts_with_ace_prefix(std::string_view label) {
    return label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
           label[2] == '-' && label[3] == '-';
}

// The ASCII form of a domain given as UTF-8, or why it has none.
std::expected<std::string, ErrorKind> unicode_domain_to_ascii(std::string_view domain);

// Whether an ASCII domain passes UTS #46 processing, whose result for it is
// the domain in lowercase: its "xn--" labels must decode to valid labels.
std::expected<void, ErrorKind> check_ascii_domain_labels(std::string_view domain);

}  // namespace url
