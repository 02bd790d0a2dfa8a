#include "url/utf8.h"

namespace url {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// The length of the well-formed sequence at the start of bytes, or 0 when the
// sequence there is ill-formed. On 0, *subpart is the length of the longest
// start of a sequence that could have been completed: those bytes become one
// U+FFFD together.
std::size_t sequence_length(std::string_view bytes, std::size_t* subpart) {
    auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = at(0);
    *subpart = 1;
    if (lead < 0x80) {
        return 1;
    }
    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        lower = lead == 0xE0 ? 0xA0 : 0x80;
        upper = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        lower = lead == 0xF0 ? 0x90 : 0x80;
        upper = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i <= needed; ++i) {
        if (i >= bytes.size() || at(i) < lower || at(i) > upper) {
            *subpart = i;
            return 0;
        }
        lower = 0x80;
        upper = 0xBF;
    }
    return needed + 1;
}

}  // namespace

std::optional<CodePoint> decode_code_point(std::string_view bytes) {
    std::size_t subpart = 0;
    std::size_t length = sequence_length(bytes, &subpart);
    if (length == 0) {
        return std::nullopt;
    }
    // The sequence is well-formed: the lead's bits below its length marker,
    // then six bits from each continuation byte.
    auto lead = static_cast<unsigned char>(bytes[0]);
    char32_t value = length == 1 ? lead : lead & (0x7FU >> length);
    for (std::size_t i = 1; i < length; ++i) {
        value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3FU);
    }
    return CodePoint{value, length};
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t subpart = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t length = sequence_length(bytes.substr(i), &subpart);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string replace_invalid_utf8(std::string_view bytes) {
    std::string output;
    output.reserve(bytes.size() + 8);
    std::size_t subpart = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t length = sequence_length(bytes.substr(i), &subpart);
        if (length == 0) {
            output.append(replacement_character);
            i += subpart;
        } else {
            output.append(bytes.substr(i, length));
            i += length;
        }
    }
    return output;
}

}  // namespace url
