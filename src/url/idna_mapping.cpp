#include "url/idna_mapping.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

namespace url {
namespace {

#include "url/idna_mapping_table.inc"

// How range_values packs a range: the status in bits 0-1; for a mapped
// range, bit 2 set means a string of mapping_pool (its length in bits 3-7,
// its position in bits 8-31), clear means the one code point a signed offset
// (bits 3-31) away; for a valid range, bit 2 set means combining marks.
constexpr std::uint32_t status_mask = 3;
constexpr std::uint32_t string_bit = 4;
constexpr std::uint32_t mark_bit = 4;

constexpr std::size_t range_count = std::size(range_starts);
constexpr unsigned block_bits = 8;
constexpr std::size_t block_count = (0x10FFFF >> block_bits) + 1;

// For each block of 256 code points, the range that holds its first code
// point, so that a lookup searches only the few ranges of one block.
constexpr auto block_first_range = [] {
    static_assert(range_count < UINT16_MAX);
    std::array<std::uint16_t, block_count + 1> first{};
    std::size_t range = 0;
    for (std::size_t block = 0; block < block_count; ++block) {
        while (range + 1 < range_count && range_starts[range + 1] <= block << block_bits) {
            ++range;
        }
        first[block] = static_cast<std::uint16_t>(range);
    }
    first[block_count] = static_cast<std::uint16_t>(range_count - 1);
    return first;
}();

// The value of the range that holds c, a code point past ASCII.
std::uint32_t range_value(char32_t c) {
    std::size_t block = std::min<std::size_t>(c >> block_bits, block_count - 1);
    // The last range of the block's ranges that starts at or before c.
    const std::uint32_t* first = range_starts + block_first_range[block];
    const std::uint32_t* last = range_starts + block_first_range[block + 1] + 1;
    const std::uint32_t* next = std::upper_bound(first + 1, last, static_cast<std::uint32_t>(c));
    return range_values[next - range_starts - 1];
}

}  // namespace

IdnaStatus map_code_point(char32_t c, std::u32string& out) {
    // ASCII maps to lowercase and is otherwise valid, which the generator checks.
    if (c < 0x80) {
        bool upper = c >= 'A' && c <= 'Z';
        out.push_back(upper ? c + 0x20 : c);
        return upper ? IdnaStatus::mapped : IdnaStatus::valid;
    }
    std::uint32_t value = range_value(c);
    auto status = static_cast<IdnaStatus>(value & status_mask);
    if (status == IdnaStatus::valid || status == IdnaStatus::disallowed) {
        out.push_back(c);
    } else if (status == IdnaStatus::mapped && (value & string_bit) != 0) {
        out.append(mapping_pool + (value >> 8), (value >> 3) & 0x1F);
    } else if (status == IdnaStatus::mapped) {
        auto offset = static_cast<std::int32_t>(value) >> 3;
        out.push_back(static_cast<char32_t>(static_cast<std::int32_t>(c) + offset));
    }
    return status;
}

IdnaStatus idna_status(char32_t c) {
    if (c < 0x80) {
        return c >= 'A' && c <= 'Z' ? IdnaStatus::mapped : IdnaStatus::valid;
    }
    return static_cast<IdnaStatus>(range_value(c) & status_mask);
}

bool is_combining_mark(char32_t c) {
    if (c < 0x80) {
        return false;
    }
    std::uint32_t value = range_value(c);
    return static_cast<IdnaStatus>(value & status_mask) == IdnaStatus::valid &&
           (value & mark_bit) != 0;
}

}  // namespace url
