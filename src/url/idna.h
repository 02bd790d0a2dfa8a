#pragma once

// Domain to ASCII for the host parser: UTS #46 processing through ICU, with
// the flags web browsers use (CheckHyphens off, CheckBidi on, CheckJoiners
// on, UseSTD3ASCIIRules off, nontransitional processing, VerifyDnsLength off).

#include <expected>
#include <string>
#include <string_view>

#include "url.h"

namespace url {

// The ASCII form of a domain given as UTF-8, or why it has none.
std::expected<std::string, ErrorKind> unicode_domain_to_ascii(std::string_view domain);

// Whether an ASCII domain passes UTS #46 processing, whose result for it is
// the domain in lowercase: its "xn--" labels must decode to valid labels.
std::expected<void, ErrorKind> check_ascii_domain_labels(std::string_view domain);

}  // namespace url
