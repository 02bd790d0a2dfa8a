#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/embedded.h"
#include "source_files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Image {
    int width = 0;
    int height = 0;
    Bytes rgba;  // rows from the top, four bytes per pixel
};

// One entry of an ICO file's directory.
struct IcoEntry {
    int width = 0;  // 256 is written as 0
    int height = 0;
    std::span<const std::uint8_t> data;
};

std::uint32_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

// The directory of an ICO file: a 6-byte header, then 16 bytes per image.
std::optional<std::vector<IcoEntry>> read_ico(std::span<const std::uint8_t> file) {
    if (file.size() < 6 || little_endian(file, 0, 2) != 0 || little_endian(file, 2, 2) != 1) {
        return std::nullopt;
    }
    const std::size_t count = little_endian(file, 4, 2);
    if (file.size() < 6 + 16 * count) {
        return std::nullopt;
    }
    std::vector<IcoEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        const std::size_t size = little_endian(file, at + 8, 4);
        const std::size_t offset = little_endian(file, at + 12, 4);
        if (offset > file.size() || size > file.size() - offset) {
            return std::nullopt;
        }
        entries.push_back({.width = file[at] == 0 ? 256 : file[at],
                           .height = file[at + 1] == 0 ? 256 : file[at + 1],
                           .data = file.subspan(offset, size)});
    }
    return entries;
}

bool is_png(std::span<const std::uint8_t> data) {
    constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return data.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), data.begin());
}

// Decodes with libpng into straight (not premultiplied) RGBA.
std::optional<Image> decode_png(std::span<const std::uint8_t> data) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) {
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGBA;
    Image image{.width = static_cast<int>(png.width),
                .height = static_cast<int>(png.height),
                .rgba = Bytes(PNG_IMAGE_SIZE(png))};
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

// A rounded square in the product's colour on a transparent ground: every
// pixel that shows at all is that colour, and only the corners are see-through.
void expect_icon_look(const Image& image, const std::string& name) {
    std::size_t opaque = 0;
    std::size_t pixels = image.rgba.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        const auto* pixel = &image.rgba[4 * i];
        if (pixel[3] == 0) {
            continue;
        }
        ASSERT_EQ((std::array{pixel[0], pixel[1], pixel[2]}),
                  (std::array<std::uint8_t, 3>{75, 73, 172}))
            << name << ", pixel " << i;
        opaque += pixel[3] == 255 ? 1 : 0;
    }
    EXPECT_GE(opaque * 10, pixels * 9) << name;
}

TEST(IconFiles, IcoHoldsSixPngImagesFromSmallestToLargest) {
    const auto file = config_tests::read_source_file("icons/icon.ico");
    const auto entries = read_ico(file);
    ASSERT_TRUE(entries.has_value());

    const std::array sizes{16, 32, 48, 64, 128, 256};
    ASSERT_EQ(entries->size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto& entry = (*entries)[i];
        const auto name = "image " + std::to_string(i);
        EXPECT_EQ(entry.width, sizes[i]) << name;
        EXPECT_EQ(entry.height, sizes[i]) << name;
        ASSERT_TRUE(is_png(entry.data)) << name;
        const auto image = decode_png(entry.data);
        ASSERT_TRUE(image.has_value()) << name;
        EXPECT_EQ(image->width, sizes[i]) << name;
        EXPECT_EQ(image->height, sizes[i]) << name;
        expect_icon_look(*image, name);
    }
}

// Each image of the set is also a PNG file of its own, named after its size:
// the bundle icons and the icons the desktop's theme gets. They are the same
// bytes, so the desktop, the executable and the window show one icon.
TEST(IconFiles, EveryImageOfTheIcoIsAlsoAPngFileNamedAfterItsSize) {
    const auto file = config_tests::read_source_file("icons/icon.ico");
    const auto entries = read_ico(file);
    ASSERT_TRUE(entries.has_value());
    for (const auto& entry : *entries) {
        const auto name = std::to_string(entry.width) + "x" + std::to_string(entry.height) + ".png";
        const auto png = config_tests::read_source_file("icons/" + name);
        EXPECT_TRUE(std::ranges::equal(png, entry.data)) << name;
    }
}

TEST(IconFiles, DefaultWindowIconIsTheIcosSmallestImage) {
    const auto icon = config::default_window_icon();
    ASSERT_EQ(icon.width, 16);
    ASSERT_EQ(icon.height, 16);
    ASSERT_EQ(icon.rgba.size(), 1024u);

    const auto file = config_tests::read_source_file("icons/icon.ico");
    const auto entries = read_ico(file);
    ASSERT_TRUE(entries.has_value() && !entries->empty());
    const auto image = decode_png(entries->front().data);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->rgba.size(), 1024u);

    for (std::size_t i = 0; i < 256; ++i) {
        ASSERT_TRUE(std::equal(image->rgba.begin() + 4 * i, image->rgba.begin() + 4 * i + 4,
                               icon.rgba.begin() + 4 * i))
            << "pixel " << i % 16 << "," << i / 16;
    }
}

}  // namespace
