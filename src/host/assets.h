#pragma once

// The embedded asset table: pages built into the program, stored compressed,
// looked up through a perfect hash fixed at build time.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/error.h"

namespace host {

struct EmbeddedAsset {
    std::string_view key;                  // app-local path, beginning with "/"
    std::string_view content_type;         // "text/html" and the like
    std::span<const std::uint8_t> brotli;  // the stored bytes
    std::size_t size = 0;                  // the size once decompressed
};

// Generated at build time: the entries and the slots of their perfect hash.
struct AssetTable {
    std::span<const EmbeddedAsset> entries;
    std::span<const std::int32_t> slots;  // hash slot to entry index, -1 when free
    std::uint64_t seed = 0;

    const EmbeddedAsset* find(std::string_view key) const;
};

// The asset's bytes exactly as they were before compression.
std::expected<std::string, Error> decompress(const EmbeddedAsset& asset);

}  // namespace host
