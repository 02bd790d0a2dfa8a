/*
 * Builds an asset table the way the build-time generator does. Each page body is
 * Brotli-compressed, and each entry records its key, content type, compressed bytes and original
 * size. A seed is then searched for under which every key hashes to a slot of its own. The table
 * points into the object's own vectors, which is why copying is deleted.
 */
#include "made_assets.h"

#include <brotli/encode.h>

#include <cstdlib>
#include <utility>

// Sizes the buffer for the encoder's worst case, then shrinks it to the size the encoder reports
// back. A failed compression aborts the test.
std::vector<std::uint8_t> brotli(std::string_view text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
    auto size = out.size();
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE,
                               text.size(), reinterpret_cast<const std::uint8_t*>(text.data()),
                               &size, out.data())) {
        std::abort();
    }
    out.resize(size);
    return out;
}

// FNV-1a over the key's bytes, with the seed XORed into the offset basis; seed 0 gives plain
// FNV-1a.
std::uint64_t fnv1a(std::string_view key, std::uint64_t seed) {
    std::uint64_t h = 0xcbf29ce484222325ull ^ seed;
    for (unsigned char c : key) {
        h = (h ^ c) * 0x100000001b3ull;
    }
    return h;
}

MadeAssets::MadeAssets(std::vector<Page> pages, std::size_t slot_count) : pages_{std::move(pages)} {
    for (const auto& page : pages_) {
        stored_.push_back(brotli(page.body));
    }
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        entries_.push_back(
            {pages_[i].key, pages_[i].content_type, stored_[i], pages_[i].body.size()});
    }
    // Tries seeds 0, 1, 2 and so on, where -1 marks an empty slot. Two equal keys, or more pages
    // than slots, clash under every seed, so the search never ends.
    for (std::uint64_t seed = 0;; ++seed) {
        slots_.assign(slot_count, -1);
        bool clash = false;
        for (std::size_t i = 0; i < pages_.size() && !clash; ++i) {
            auto& slot = slots_[fnv1a(pages_[i].key, seed) % slot_count];
            clash = slot != -1;
            slot = static_cast<std::int32_t>(i);
        }
        if (!clash) {
            table_ = {entries_, slots_, seed};
            return;
        }
    }
}
