#pragma once

// The UTS #46 IDNA mapping table: each code point's status and, for a mapped
// code point, what it becomes. The table is generated (tools/idna_table.py)
// from the Unicode Consortium's data; it records deviations as valid, which
// is how nontransitional processing, the only kind the URL Standard uses,
// treats them.

#include <cstdint>
#include <string>

namespace url {

enum class IdnaStatus : std::uint8_t { valid, ignored, mapped, disallowed };

// The Map step of UTS #46 processing for one code point: appends what c
// becomes to out (nothing when it is ignored, itself when it is valid or
// disallowed) and returns its status.
IdnaStatus map_code_point(char32_t c, std::u32string& out);

// The status of c, for the validity criteria.
IdnaStatus idna_status(char32_t c);

// Whether c is a valid code point that is a combining mark
// (General_Category=Mark), which no label may begin with. The table carries
// this for the same Unicode version as its statuses.
bool is_combining_mark(char32_t c);

}  // namespace url
