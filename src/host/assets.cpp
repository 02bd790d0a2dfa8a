#include "host/assets.h"

#include <brotli/decode.h>

namespace host {

namespace {

// FNV-1a over the key, started from the offset basis mixed with the table's
// seed. The generator of the table uses the same function.
std::uint64_t slot_hash(std::string_view key, std::uint64_t seed) {
    std::uint64_t h = 14695981039346656037ull ^ seed;
    for (unsigned char byte : key) {
        h ^= byte;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

const EmbeddedAsset* AssetTable::find(std::string_view key) const {
    if (slots.empty()) {
        return nullptr;
    }
    auto index = slots[slot_hash(key, seed) % slots.size()];
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) {
        return nullptr;
    }
    const auto& entry = entries[static_cast<std::size_t>(index)];
    return entry.key == key ? &entry : nullptr;
}

std::expected<std::string, Error> decompress(const EmbeddedAsset& asset) {
    std::string bytes(asset.size, '\0');
    auto decoded_size = bytes.size();
    auto result = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &decoded_size,
                                          reinterpret_cast<std::uint8_t*>(bytes.data()));
    // A buffer of exactly the recorded size both bounds the output and, with
    // the size check, shows a stored asset that is longer or shorter.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset.size) {
        return std::unexpected(Error{"the embedded asset \"" + std::string{asset.key} +
                                     "\" does not decompress to its recorded " +
                                     std::to_string(asset.size) + " bytes"});
    }
    return bytes;
}

}  // namespace host
