#pragma once

// The perfect hash of the embedded asset table. The host looks keys up with
// the same function, so the two must never differ: a 64-bit FNV-1a over the
// key's bytes, started from the offset basis mixed with a seed, taken modulo
// the number of slots.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

std::uint64_t asset_hash(std::string_view key, std::uint64_t seed);

struct PerfectHash {
    std::uint64_t seed = 0;
    std::vector<std::int32_t> slots;  // slot to key index, -1 when free
};

// Places every key in a slot of its own: the slot count is the smallest power
// of two at least twice the number of keys, and the seed the first one, from
// 0, that gives no collision. Empty when no seed up to max_seed does, which
// happens with repeated keys.
std::optional<PerfectHash> find_perfect_hash(std::span<const std::string> keys,
                                             std::uint64_t max_seed);

}  // namespace tools
