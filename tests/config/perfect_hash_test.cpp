#include "perfect_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// Known values of 64-bit FNV-1a with the seed 0, which leaves the offset
// basis as it is; the host's lookup must give the same.
TEST(PerfectHash, SeedZeroIsPlainFnv1a) {
    EXPECT_EQ(tools::asset_hash("", 0), 14695981039346656037ULL);
    EXPECT_EQ(tools::asset_hash("a", 0), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(tools::asset_hash("foobar", 0), 0x85944171f73967e8ULL);
    EXPECT_NE(tools::asset_hash("a", 1), tools::asset_hash("a", 0));
}

TEST(PerfectHash, GivesEveryKeyASlotOfItsOwn) {
    // Forty keys collide under the seeds 0 and 1, so the search goes on.
    for (std::size_t count : {0u, 1u, 2u, 3u, 5u, 8u, 12u, 40u}) {
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < count; ++i) {
            keys.push_back("/page-" + std::to_string(i) + ".html");
        }
        const auto hash = tools::find_perfect_hash(keys, 1'000'000);
        ASSERT_TRUE(hash.has_value()) << count << " keys";

        std::size_t expected_slots = 1;
        while (expected_slots < 2 * count) {
            expected_slots *= 2;
        }
        ASSERT_EQ(hash->slots.size(), expected_slots) << count << " keys";

        for (std::size_t i = 0; i < keys.size(); ++i) {
            const auto slot = tools::asset_hash(keys[i], hash->seed) % hash->slots.size();
            EXPECT_EQ(hash->slots[slot], static_cast<std::int32_t>(i)) << keys[i];
        }
        // The other slots are free.
        EXPECT_EQ(std::count(hash->slots.begin(), hash->slots.end(), -1),
                  static_cast<std::ptrdiff_t>(hash->slots.size() - keys.size()));

        // No smaller seed would do: the search starts from 0.
        for (std::uint64_t seed = 0; seed < hash->seed; ++seed) {
            std::set<std::uint64_t> slots;
            for (const auto& key : keys) {
                slots.insert(tools::asset_hash(key, seed) % hash->slots.size());
            }
            EXPECT_LT(slots.size(), keys.size()) << "seed " << seed << " has no collision";
        }
    }
}

// Two equal keys always collide: the search ends instead of running forever.
TEST(PerfectHash, RepeatedKeysFindNoSeed) {
    const std::vector<std::string> keys{"/index.html", "/index.html"};
    EXPECT_FALSE(tools::find_perfect_hash(keys, 1000).has_value());
}

}  // namespace
