#pragma once

// Asset tables for tests, made as the build-time generator makes them:
// Brotli-compressed pages and a seed under which no two keys share a slot.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/assets.h"

struct Page {
    std::string key;
    std::string body;
    std::string content_type = "text/html";
};

std::vector<std::uint8_t> brotli(std::string_view text);

// The table format's hash, written out independently of the host's code.
std::uint64_t fnv1a(std::string_view key, std::uint64_t seed);

// Owns everything its table points into; keeps its place in memory.
class MadeAssets {
  public:
    explicit MadeAssets(std::vector<Page> pages, std::size_t slot_count = 8);
    MadeAssets(const MadeAssets&) = delete;
    MadeAssets& operator=(const MadeAssets&) = delete;

    const host::AssetTable& table() const { return table_; }
    const std::vector<Page>& pages() const { return pages_; }

  private:
    std::vector<Page> pages_;
    std::vector<std::vector<std::uint8_t>> stored_;
    std::vector<host::EmbeddedAsset> entries_;
    std::vector<std::int32_t> slots_;
    host::AssetTable table_;
};
