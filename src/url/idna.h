#pragma once

// Unicode ToASCII (UTS #46) as the URL Standard's domain parser runs it when
// not strict: CheckHyphens, UseSTD3ASCIIRules, Transitional_Processing,
// VerifyDnsLength and IgnoreInvalidPunycode false; CheckBidi and
// CheckJoiners true. The mapping table is generated from the Unicode data
// (idna_mapping.h); normalization and the other Unicode properties come from
// ICU.

#include <expected>
#include <string>
#include <string_view>

#include "url/url.h"

namespace url {

// The ASCII form of a domain given as UTF-8, or why it has none.
std::expected<std::string, ErrorKind> unicode_to_ascii(std::string_view domain);

}  // namespace url
