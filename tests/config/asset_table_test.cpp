#include <brotli/decode.h>
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/embedded.h"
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

// The waiting page, and the page shown when a page's display keeps ending.
constexpr std::string_view pages[] = {"/arret.html", "/index.html"};

TEST(AssetTable, HoldsTheWaitingPageAndTheCrashPage) {
    const auto table = config::embedded_assets();
    ASSERT_EQ(table.entries.size(), 2u);
    // The smallest power of two at least twice the number of entries.
    EXPECT_EQ(table.slots.size(), 4u);
    for (auto key : pages) {
        const auto* page = table.find(key);
        ASSERT_NE(page, nullptr) << key;
        EXPECT_EQ(page->key, key);
        EXPECT_EQ(page->content_type, "text/html");
    }
}

TEST(AssetTable, FindsNothingElse) {
    const auto table = config::embedded_assets();
    for (auto unknown : {"/"sv, ""sv, "/index.htm"sv, "/INDEX.HTML"sv, "index.html"sv,
                         "/index.html/"sv, "/index.html\0"sv, "//index.html"sv, "arret.html"sv}) {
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

TEST(AssetTable, PagesDecompressToTheirSourceFilesUnchanged) {
    for (auto key : pages) {
        const auto& page = *config::embedded_assets().find(key);
        const auto source = config_tests::read_source_file("pages" + std::string{key});
        ASSERT_FALSE(source.empty()) << key;

        EXPECT_EQ(page.size, source.size()) << key;
        EXPECT_LT(page.brotli.size(), source.size()) << key;
        EXPECT_EQ(brotli_decode(page.brotli, page.size), source) << key;
    }
}

// Stored at the encoder's best quality: compressing the source again gives
// the same bytes, as Brotli's output depends only on its input and settings.
TEST(AssetTable, PagesAreStoredAtTheBestQuality) {
    for (auto key : pages) {
        const auto& page = *config::embedded_assets().find(key);
        const auto source = config_tests::read_source_file("pages" + std::string{key});

        std::vector<std::uint8_t> expected(BrotliEncoderMaxCompressedSize(source.size()));
        std::size_t size = expected.size();
        ASSERT_TRUE(BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                                          BROTLI_MODE_GENERIC, source.size(), source.data(), &size,
                                          expected.data()));
        expected.resize(size);
        EXPECT_EQ(std::vector<std::uint8_t>(page.brotli.begin(), page.brotli.end()), expected)
            << key;
    }
}

}  // namespace
