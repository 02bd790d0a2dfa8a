#include <brotli/decode.h>
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "embedded.h"
#include "perfect_hash.h"
#include "source_files.h"

namespace {

using namespace std::literals;

std::vector<std::uint8_t> brotli_decode(std::span<const std::uint8_t> input, std::size_t size) {
    // One byte of room beyond the announced size shows an asset that
    // decompresses to more than it claims.
    std::vector<std::uint8_t> output(size + 1);
    std::size_t decoded = output.size();
    auto result = BrotliDecoderDecompress(input.size(), input.data(), &decoded, output.data());
    EXPECT_EQ(result, BROTLI_DECODER_RESULT_SUCCESS);
    output.resize(decoded);
    return output;
}

TEST(AssetTable, HoldsTheWaitingPageAlone) {
    const auto table = config::embedded_assets();
    ASSERT_EQ(table.entries.size(), 1u);
    // The smallest power of two at least twice the number of entries.
    EXPECT_EQ(table.slots.size(), 2u);
    const auto& page = table.entries[0];
    EXPECT_EQ(page.key, "/index.html");
    EXPECT_EQ(page.content_type, "text/html");
}

TEST(AssetTable, FindsTheWaitingPageAndNothingElse) {
    const auto table = config::embedded_assets();
    const auto* page = table.find("/index.html");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->key, "/index.html");

    for (auto unknown : {"/"sv, ""sv, "/index.htm"sv, "/INDEX.HTML"sv, "index.html"sv,
                         "/index.html/"sv, "/index.html\0"sv, "//index.html"sv}) {
        EXPECT_EQ(table.find(unknown), nullptr) << '"' << unknown << '"';
    }
}

// The generator and the host's lookup must agree on where each key lives.
TEST(AssetTable, SlotsFollowTheSharedHash) {
    const auto table = config::embedded_assets();
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        const auto slot = tools::asset_hash(table.entries[i].key, table.seed) % table.slots.size();
        EXPECT_EQ(table.slots[slot], static_cast<std::int32_t>(i));
    }
}

TEST(AssetTable, PageDecompressesToTheSourceFileUnchanged) {
    const auto& page = config::embedded_assets().entries[0];
    const auto source = config_tests::read_source_file("pages/index.html");
    ASSERT_FALSE(source.empty());

    EXPECT_EQ(page.size, source.size());
    EXPECT_LT(page.brotli.size(), source.size());
    EXPECT_EQ(brotli_decode(page.brotli, page.size), source);
}

// Stored at the encoder's best quality: compressing the source again gives
// the same bytes, as Brotli's output depends only on its input and settings.
TEST(AssetTable, PageIsStoredAtTheBestQuality) {
    const auto& page = config::embedded_assets().entries[0];
    const auto source = config_tests::read_source_file("pages/index.html");

    std::vector<std::uint8_t> expected(BrotliEncoderMaxCompressedSize(source.size()));
    std::size_t size = expected.size();
    ASSERT_TRUE(BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                                      BROTLI_MODE_GENERIC, source.size(), source.data(), &size,
                                      expected.data()));
    expected.resize(size);
    EXPECT_EQ(std::vector<std::uint8_t>(page.brotli.begin(), page.brotli.end()), expected);
}

}  // namespace
