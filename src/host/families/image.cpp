// PNG and ICO files: which of the two the bytes are, and the checks made
// before any decoding.
//
// An ICO file starts with a directory: a 6-byte header (reserved 0, type 1,
// count) and one 16-byte entry per image (width and height, 0 meaning 256;
// colour count; reserved; planes; bits per pixel; the image's size and its
// offset from the start of the file). Each image is either a whole PNG file
// or a BMP image without its file header.

#include "host/families/image.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace host::families {

namespace {

constexpr std::size_t header_size = 6;
constexpr std::size_t entry_size = 16;

struct Entry {
    std::size_t at;  // where the entry sits in the directory
    int side_area;
    int bits;
    std::span<const std::uint8_t> image;
};

std::uint32_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

int side(std::uint8_t stored) {
    return stored == 0 ? 256 : stored;
}

Result<Entry> entry_of(std::span<const std::uint8_t> ico, std::size_t index) {
    std::size_t at = header_size + index * entry_size;
    std::uint64_t size = little_endian(ico, at + 8, 4);
    std::uint64_t offset = little_endian(ico, at + 12, 4);
    if (size == 0 || offset + size > ico.size()) {
        return std::unexpected("the ico file's image " + std::to_string(index + 1) +
                               " lies outside the file");
    }
    return Entry{at, side(ico[at]) * side(ico[at + 1]),
                 static_cast<int>(little_endian(ico, at + 6, 2)),
                 ico.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size))};
}

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> magic) {
    return bytes.size() >= magic.size() &&
           std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

bool is_png(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return starts_with(bytes, png);
}

bool is_ico(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t ico[] = {0, 0, 1, 0};
    return starts_with(bytes, ico);
}

// A PNG says its size in its header, before anything is decoded: a small
// file that claims a huge image is refused before it costs any memory, and so
// is a PNG inside an ICO. (The platform's loader refuses BMP images in an ICO
// past 256 pixels square.)
Result<void> check_png_size(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 24) {
        return {};  // too short to hold a header: the decoder says what is wrong
    }
    auto read = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
               std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
    };
    auto width = read(16);
    auto height = read(20);
    if (width > largest_image_side || height > largest_image_side) {
        return std::unexpected("the png image is " + std::to_string(width) + " x " +
                               std::to_string(height) + "; images are at most " +
                               std::to_string(largest_image_side) + " pixels on a side");
    }
    return {};
}

Result<ImageData> decode_png(std::span<const std::uint8_t> bytes) {
    if (auto fits = check_png_size(bytes); !fits) {
        return std::unexpected(fits.error());
    }
    return decode_file(bytes, ImageFile::Png);
}

// The largest image of an ICO file (then the deepest colour): a PNG entry is
// decoded as a PNG; a BMP entry as an ICO file of that one entry.
Result<ImageData> decode_ico(std::span<const std::uint8_t> ico) {
    std::size_t count = ico.size() >= header_size ? little_endian(ico, 4, 2) : 0;
    if (count == 0) {
        return std::unexpected(std::string{"the ico file holds no image"});
    }
    if (ico.size() < header_size + count * entry_size) {
        return std::unexpected(std::string{"the ico file is cut short in its directory"});
    }
    Entry best{};
    for (std::size_t i = 0; i < count; ++i) {
        auto entry = entry_of(ico, i);
        if (!entry) {
            return std::unexpected(entry.error());
        }
        if (std::pair{entry->side_area, entry->bits} > std::pair{best.side_area, best.bits}) {
            best = *entry;
        }
    }
    if (is_png(best.image)) {
        return decode_png(best.image);
    }
    // The directory of one entry, then that entry's image right after it.
    std::vector<std::uint8_t> one{0, 0, 1, 0, 1, 0};
    auto entry = ico.subspan(best.at, entry_size);
    one.insert(one.end(), entry.begin(), entry.begin() + 12);
    one.insert(one.end(), {header_size + entry_size, 0, 0, 0});
    one.insert(one.end(), best.image.begin(), best.image.end());
    return decode_file(one, ImageFile::Ico);
}

}  // namespace

Result<ImageData> decode_image(std::span<const std::uint8_t> bytes) {
    if (is_png(bytes)) {
        return decode_png(bytes);
    }
    if (is_ico(bytes)) {
        return decode_ico(bytes);
    }
    return std::unexpected(std::string{"the bytes are neither a PNG nor an ICO image"});
}

}  // namespace host::families
