/*
 * Finds a seed under which every key lands in a slot of its own. For each seed from 0, it clears
 * the table and places the keys by index, dropping that seed at the first collision. The slot
 * vector is built once and reused for every seed tried.
 */
#include "perfect_hash.h"

#include <algorithm>
#include <bit>

namespace tools {

namespace {

constexpr std::uint64_t fnv_offset_basis = 14695981039346656037ULL;
constexpr std::uint64_t fnv_prime = 1099511628211ULL;

std::size_t slot_count(std::size_t keys) {
    // Example: 3 keys give max(6, 1) = 6, rounded up to 8 slots; zero keys give 1 slot.
    return std::bit_ceil(std::max<std::size_t>(2 * keys, 1));
}

// Fills the slots for one seed; false at the first collision.
bool place(std::span<const std::string> keys, std::uint64_t seed,
           std::vector<std::int32_t>& slots) {
    // Clears what the previous seed left, since the same vector is reused across attempts.
    std::fill(slots.begin(), slots.end(), -1);
    for (std::size_t index = 0; index < keys.size(); ++index) {
        auto& slot = slots[asset_hash(keys[index], seed) % slots.size()];
        if (slot != -1) {
            return false;
        }
        slot = static_cast<std::int32_t>(index);
    }
    return true;
}

}  // namespace

std::uint64_t asset_hash(std::string_view key, std::uint64_t seed) {
    std::uint64_t hash = fnv_offset_basis ^ seed;
    for (char c : key) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= fnv_prime;
    }
    return hash;
}

std::optional<PerfectHash> find_perfect_hash(std::span<const std::string> keys,
                                             std::uint64_t max_seed) {
    PerfectHash result{.seed = 0, .slots = std::vector<std::int32_t>(slot_count(keys.size()))};
    for (; result.seed <= max_seed; ++result.seed) {
        if (place(keys, result.seed, result.slots)) {
            return result;
        }
    }
    return std::nullopt;
}

}  // namespace tools
