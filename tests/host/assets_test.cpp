/*
 * Checks the embedded asset table and its decompression. MadeAssets builds a table from a list of
 * pages. find looks a key up by hashing it to a slot and then comparing the key in full.
 * decompress turns a found entry back into the page's bytes, or gives an error whose message names
 * the key. One test builds a table by hand to pin which slot each seed gives a key: a vector of
 * entry indices, where -1 marks an empty slot. Other tests use tables with no entries, slots that
 * point past the entries, and entries whose stored bytes and recorded size disagree.
 */
#include "host/assets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "made_assets.h"

namespace {

// The empty body checks that a zero-length page still gets an entry and comes back as an empty
// string. The non-ASCII text checks that multibyte UTF-8 survives compression byte for byte.
const std::vector<Page> pages = {
    {"/index.html", "<!doctype html><p>Préparation…</p>"},
    {"/style.css", "body { background: #0f172a; }"},
    {"/empty.txt", ""},
};

TEST(AssetTable, FindsEachKeyAndNothingElse) {
    MadeAssets made{pages};
    for (const auto& page : pages) {
        const auto* found = made.table().find(page.key);
        ASSERT_NE(found, nullptr) << page.key;
        EXPECT_EQ(found->key, page.key);
    }
    using namespace std::string_view_literals;
    // Each near miss differs from a real key only by a prefix, letter case, a trailing part or an
    // embedded NUL. A lookup that compared a prefix, or stopped at a NUL, would match one of them;
    // "/style.css\0"sv is 11 bytes long.
    for (auto unknown : {""sv, "/"sv, "index.html"sv, "/index.htm"sv, "/index.html/"sv,
                         "/INDEX.HTML"sv, "/index.html?x"sv, "/style.css\0"sv}) {
        EXPECT_EQ(made.table().find(unknown), nullptr) << unknown;
    }
    // A key that hashes to an occupied slot is still compared in full.
    for (int i = 0; i < 1000; ++i) {
        auto key = "/other-" + std::to_string(i);
        EXPECT_EQ(made.table().find(key), nullptr) << key;
    }
}

TEST(AssetTable, SlotIsTheSeededFnv1aOfTheKeyModuloTheSlotCount) {
    // Known answers: FNV-1a 64 of "/index.html" from the offset basis XOR the
    // seed, modulo 7919.
    const std::vector<std::uint8_t> bytes = brotli("x");
    const host::EmbeddedAsset entry{"/index.html", "text/html", bytes, 1};
    for (auto [seed, slot] : {std::pair{0ull, 3240u}, std::pair{0x9e3779b97f4a7c15ull, 4742u}}) {
        // Every slot but the expected one holds -1, so find can only reach entry 0 if it computes
        // exactly that slot for this seed.
        std::vector<std::int32_t> slots(7919, -1);
        slots[slot] = 0;
        host::AssetTable table{{&entry, 1}, slots, seed};
        EXPECT_EQ(table.find("/index.html"), &entry) << seed;
    }
}

TEST(AssetTable, EmptyOrMalformedTablesFindNothing) {
    EXPECT_EQ(host::AssetTable{}.find("/index.html"), nullptr);
    // A slot that names an entry the table does not have.
    std::vector<std::int32_t> slots(1, 5);
    EXPECT_EQ((host::AssetTable{{}, slots, 0}.find("/index.html")), nullptr);
}

TEST(Decompress, GivesTheBytesExactlyAsBeforeCompression) {
    MadeAssets made{pages};
    for (const auto& page : pages) {
        auto bytes = host::decompress(*made.table().find(page.key));
        ASSERT_TRUE(bytes.has_value()) << bytes.error().message;
        EXPECT_EQ(*bytes, page.body);
    }
}

TEST(Decompress, RefusesStoredBytesThatDoNotMatchTheRecordedSize) {
    const std::string body = "<p>une page</p>";
    const auto stored = brotli(body);
    // Not a Brotli stream: the window-size bits name a reserved value.
    const std::vector<std::uint8_t> corrupt = {0x11, 0xff, 0xff, 0xff};
    // Dropping the final byte leaves a stream that starts validly but is incomplete.
    const std::vector<std::uint8_t> truncated(stored.begin(), stored.end() - 1);
    // The first three entries use a valid stream with a wrong recorded size: larger, smaller and
    // zero. decompress therefore has to check the output length against the recorded size, not
    // only that the stream decodes.
    const host::EmbeddedAsset bad[] = {
        {"/longer", "text/html", stored, body.size() + 1},
        {"/shorter", "text/html", stored, body.size() - 1},
        {"/empty-size", "text/html", stored, 0},
        {"/corrupt", "text/html", corrupt, body.size()},
        {"/truncated", "text/html", truncated, body.size()},
        {"/nothing-stored", "text/html", {}, body.size()},
    };
    for (const auto& asset : bad) {
        auto bytes = host::decompress(asset);
        ASSERT_FALSE(bytes.has_value()) << asset.key;
        // The key in the message is what ties a failure back to its entry.
        EXPECT_NE(bytes.error().message.find(asset.key), std::string::npos)
            << bytes.error().message;
    }
}

}  // namespace
