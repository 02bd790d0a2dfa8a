// The image and resources families: images from pixels, from PNG and ICO
// bytes and files, read back; ids that belong to one page and go with it.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "families_harness.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 3 x 2 image whose every byte differs, alpha included.
const Bytes pixels = {255, 0,  0,  255, 0,  255, 0,  128, 0,  0,   255, 0,
                      10,  20, 30, 40,  50, 60,  70, 80,  90, 100, 110, 120};

// Encodes width x height RGBA pixels as a PNG with libpng's simplified API. The first write, given
// no buffer, only sets `size` to the bytes needed. The second writes into a buffer of that size,
// and the resize keeps just what was written. A row stride of 0 makes libpng read rows of width x
// 4 bytes, so `rgba` must hold exactly width x height x 4 bytes.
Bytes png_of(const Bytes& rgba, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    Bytes png(size);
    png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr);
    png.resize(size);
    return png;
}

// Appends the low `size` bytes of `value`, least significant first, as ICO and BMP headers store
// them: put(bytes, 40, 4) appends 40, 0, 0, 0. Bytes above `size` are dropped, so put(bytes, 300,
// 1) appends only 44.
void put(Bytes& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A 32-bit BMP image as an ICO holds it: its info header (height doubled),
// rows from the bottom, blue-green-red-alpha, then an all-clear AND mask.
Bytes bmp_of(const Bytes& rgba, int width, int height) {
    Bytes bmp;
    // The 40-byte info header holds its own size, then the width, then the height doubled, since
    // the pixels and the AND mask share one bitmap.
    put(bmp, 40, 4);
    put(bmp, static_cast<std::uint32_t>(width), 4);
    put(bmp, static_cast<std::uint32_t>(height * 2), 4);
    // One plane at 32 bits a pixel. The six zero words after it leave compression, image size,
    // resolution and palette counts at 0.
    put(bmp, 1, 2);
    put(bmp, 32, 2);
    for (int i = 0; i < 6; ++i) {
        put(bmp, 0, 4);
    }
    // Rows go bottom first, and each pixel's red and blue swap places, so {255, 0, 0, 255} is
    // written 0, 0, 255, 255.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const auto* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
            bmp.insert(bmp.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    // An AND-mask row has one bit a pixel, padded to whole 32-bit words. For width 3 that is (3 +
    // 31) / 32 * 4 = 4 bytes, so a 3 x 2 image ends with 8 zero bytes that mask nothing out.
    auto mask_row = static_cast<std::size_t>((width + 31) / 32 * 4);
    bmp.insert(bmp.end(), mask_row * static_cast<std::size_t>(height), 0);
    return bmp;
}

// One image for ico_of: the size its directory entry states and the bytes stored, BMP or PNG,
// which need not agree with that size.
struct IcoEntry {
    int width;
    int height;
    Bytes image;
};

// An ICO file: its directory, then the images in the same order.
Bytes ico_of(const std::vector<IcoEntry>& entries) {
    Bytes ico;
    // The six-byte header: reserved 0, type 1, then the count of images.
    put(ico, 0, 2);
    put(ico, 1, 2);
    put(ico, static_cast<std::uint32_t>(entries.size()), 2);
    // Images start right after the 16-byte directory entries: one entry puts its image at 22, two
    // at 38.
    auto offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const auto& entry : entries) {
        // Width and height take one byte each, so sizes of 256 or more wrap. A zero colour count
        // and reserved byte follow, then one plane, 32 bits a pixel, the image's length and its
        // offset.
        ico.push_back(static_cast<std::uint8_t>(entry.width));
        ico.push_back(static_cast<std::uint8_t>(entry.height));
        put(ico, 0, 2);
        put(ico, 1, 2);
        put(ico, 32, 2);
        put(ico, static_cast<std::uint32_t>(entry.image.size()), 4);
        put(ico, offset, 4);
        // The next image starts where this one ends, so the images lie back to back in directory
        // order.
        offset += static_cast<std::uint32_t>(entry.image.size());
    }
    for (const auto& entry : entries) {
        ico.insert(ico.end(), entry.image.begin(), entry.image.end());
    }
    return ico;
}

// Wraps a value as a successful answer of Families::call, so that whole answers can be compared.
Json ok(Json value) {
    return {{"ok", std::move(value)}};
}

TEST(ImageFamily, GivesBackThePixelsItWasMadeFrom) {
    // The same 3 x 2 image is made six ways, and each must give back exactly `pixels`, alpha and
    // row order included. The BMP entries therefore only pass if their rows are flipped and blue
    // and red swapped back.
    auto png = png_of(pixels, 3, 2);
    const Bytes dot = {1, 2, 3, 4};
    // The largest image is taken, whichever comes first and whatever it holds.
    auto ico = ico_of({{3, 2, bmp_of(pixels, 3, 2)}});
    // In each two-entry file the small entry comes first and is of the other format, so choosing
    // by position or by format would give the wrong pixels.
    auto ico_png = ico_of({{1, 1, bmp_of(dot, 1, 1)}, {3, 2, png}});
    auto ico_bmp = ico_of({{1, 1, png_of(dot, 1, 1)}, {3, 2, bmp_of(pixels, 3, 2)}});
    std::string file = testing::TempDir() + "/image.png";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // with_window starts.
    std::ofstream{file, std::ios::binary}.write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
    auto run = with_window([&](Families& families) {
        Json answers;
        auto read_back = [&](const char* name, const Json& made) {
            // When the make call fails, `rid` is null and both reads answer errors, which the
            // comparison shows beside "made": false.
            auto rid = made["ok"];
            answers[name] = {{"made", made.contains("ok")},
                             {"size", families.call("image", "size", {{"rid", rid}})},
                             {"rgba", families.call("image", "rgba", {{"rid", rid}})}};
        };
        read_back("rgba",
                  families.call("image", "new", {{"rgba", pixels}, {"width", 3}, {"height", 2}}));
        read_back("png", families.call("image", "from_bytes", {{"bytes", png}}));
        read_back("ico", families.call("image", "from_bytes", {{"bytes", ico}}));
        read_back("ico png", families.call("image", "from_bytes", {{"bytes", ico_png}}));
        read_back("ico bmp", families.call("image", "from_bytes", {{"bytes", ico_bmp}}));
        read_back("file", families.call("image", "from_path", {{"path", file}}));
        return answers;
    });
    // A body that did not return an object, as when the child fails, stops here and shows the
    // child's standard error.
    ASSERT_TRUE(run.answers.is_object()) << run.log;
    for (const char* name : {"rgba", "png", "ico", "ico png", "ico bmp", "file"}) {
        EXPECT_EQ(run.answers[name], Json({{"made", true},
                                           {"size", ok({{"width", 3}, {"height", 2}})},
                                           {"rgba", ok(pixels)}}))
            << name;
    }
}

TEST(ImageFamily, RefusesWhatIsNotAnImage) {
    auto png = png_of(pixels, 3, 2);
    // The first 40 bytes keep the signature and the header chunk but none of the pixel data, so
    // the reason comes from gdk-pixbuf and is checked below only by its prefix.
    Bytes cut{png.begin(), png.begin() + 40};
    // A header that claims 100000 pixels across.
    Bytes huge = png;
    // A PNG's width is the big-endian word at bytes 16 to 19, after the 8-byte signature and the
    // header chunk's length and type. Byte 16 is already 0 for width 3, and these three bytes make
    // the word 0x000186a0.
    huge[17] = 0x01;
    huge[18] = 0x86;
    huge[19] = 0xa0;
    // One entry needs 6 + 16 = 22 bytes of header and directory, so 20 bytes end inside the
    // directory.
    auto cut_directory = ico_of({{3, 2, png}});
    cut_directory.resize(20);
    auto outside = ico_of({{3, 2, png}});
    // Dropping the last byte leaves the entry's offset plus length one byte past the end of the
    // file.
    outside.pop_back();
    struct Case {
        const char* operation;
        Json args;
        std::string error;
    };
    // Each error is the whole answer expected, in call order. The first case gives 23 bytes where
    // 3 x 2 x 4 = 24 are needed.
    const Case cases[] = {
        {"new",
         {{"rgba", Bytes(23, 0)}, {"width", 3}, {"height", 2}},
         "a 3 x 2 image has 24 bytes of RGBA, not 23"},
        {"new",
         {{"rgba", Bytes(24, 0)}, {"width", 0}, {"height", 2}},
         "the argument \"width\" must be a whole number from 1 to 1024"},
        {"new",
         {{"rgba", {1, 2, 256}}, {"width", 1}, {"height", 1}},
         "the argument \"rgba\" must be an array of bytes (whole numbers from 0 to 255)"},
        {"from_bytes",
         {{"bytes", {71, 73, 70, 56}}},
         "the bytes are neither a PNG nor an ICO image"},
        {"from_path",
         {{"path", "/nowhere/x.png"}},
         "cannot read the image \"/nowhere/x.png\": No such file or directory"},
        {"size", {{"rid", 12345}}, "there is no resource with id 12345"},
        {"from_bytes",
         {{"bytes", huge}},
         "the png image is 100000 x 2; images are at most 1024 pixels on a side"},
        {"from_bytes",
         {{"bytes", ico_of({{0, 2, huge}})}},
         "the png image is 100000 x 2; images are at most 1024 pixels on a side"},
        {"from_bytes", {{"bytes", ico_of({})}}, "the ico file holds no image"},
        {"from_bytes", {{"bytes", cut_directory}}, "the ico file is cut short in its directory"},
        {"from_bytes", {{"bytes", outside}}, "the ico file's image 1 lies outside the file"},
    };
    auto run = with_window([&](Families& families) {
        Json answers = Json::array();
        for (const auto& c : cases) {
            answers.push_back(families.call("image", c.operation, c.args));
        }
        // The cut PNG goes last, after the cases, so answers[i] lines up with cases[i] and back()
        // is its answer.
        answers.push_back(families.call("image", "from_bytes", {{"bytes", cut}}));
        return answers;
    });
    ASSERT_TRUE(run.answers.is_array()) << run.log;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(run.answers[i], Json({{"error", cases[i].error}})) << cases[i].operation;
    }
    // gdk-pixbuf words the reason for a cut file itself.
    EXPECT_TRUE(run.answers.back()["error"].get<std::string>().starts_with(
        "the png image cannot be read: "))
        << run.answers.back();
}

// Paths that name no image file a page could mean: what stat says of them is
// not what reading them gives, or reading them never ends or blocks. Each is
// refused with its reason, and the host carries on.
TEST(ImageFamily, RefusesPathsOfWhatIsNoFileOrNeverEnds) {
    // The process id in the name keeps two runs at once from sharing the FIFO or the sparse file.
    auto folder = testing::TempDir() + "/hostile-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    auto fifo = folder + "/fifo.png";
    // Opening a FIFO for reading blocks until a writer comes, and none does here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // 100 GB that take no room on the disk.
    auto sparse = folder + "/sparse.png";
    std::ofstream{sparse}.close();
    // resize_file extends the empty file without writing to it, so stat reports 100 GB while the
    // disk holds almost none of it.
    std::filesystem::resize_file(sparse, 100'000'000'000);
    auto cannot = [](const std::string& path, const std::string& why) {
        return "cannot read the image \"" + path + "\": " + why;
    };
    // Each path is paired with the whole error expected of it, in the order the answers come back.
    const std::pair<std::string, std::string> cases[] = {
        // Says it is empty, and gives eight bytes for each page of memory
        // the process could address.
        {"/proc/self/pagemap", "the image \"/proc/self/pagemap\" is larger than 64 MiB"},
        {"/proc/self/mem", cannot("/proc/self/mem", "Input/output error")},
        {fifo, cannot(fifo, "it is not a regular file")},
        {"/dev/zero", cannot("/dev/zero", "it is not a regular file")},
        {folder, cannot(folder, "it is a folder")},
        {sparse, "the image \"" + sparse + "\" is larger than 64 MiB"},
        {sparse + std::string{"\0.png", 5},
         cannot(sparse + std::string{"\0.png", 5}, "a path cannot hold a NUL character")},
    };
    auto run = with_window([&](Families& families) {
        Json answers = Json::array();
        for (const auto& [path, error] : cases) {
            answers.push_back(families.call("image", "from_path", {{"path", path}}));
        }
        // An image made after all the refusals must still succeed, which shows the host carries on
        // answering.
        answers.push_back(
            families.call("image", "new", {{"rgba", pixels}, {"width", 3}, {"height", 2}}));
        return answers;
    });
    // The parent removes the folder, FIFO and sparse file included, once the child is done and
    // before any assertion can return early.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(run.answers.is_array()) << run.log;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(run.answers[i], Json({{"error", cases[i].second}})) << cases[i].first;
    }
    EXPECT_TRUE(run.answers.back().contains("ok")) << run.answers.back();
}

TEST(ResourcesFamily, IdsBelongToTheirPageAndGoWhenClosedOrWhenThePageGoes) {
    // Ids made as pages 1 and 2 answer as missing when asked by a page that does not own them,
    // once closed, or once their page has gone.
    auto run = with_window([](Families& families) {
        Json image{{"rgba", pixels}, {"width", 3}, {"height", 2}};
        auto first = families.call("image", "new", image, 1)["ok"];
        auto second = families.call("image", "new", image, 1)["ok"];
        auto kept = families.call("image", "new", image, 2)["ok"];
        Json answers;
        answers["other page"] = families.call("image", "size", {{"rid", first}}, 2);
        answers["close of another's"] = families.call("resources", "close", {{"rid", first}}, 2);
        answers["close"] = families.call("resources", "close", {{"rid", first}}, 1);
        answers["closed"] = families.call("image", "size", {{"rid", first}}, 1);
        answers["close again"] = families.call("resources", "close", {{"rid", first}}, 1);
        // page_gone(1) drops `second`, which was never closed, and leaves page 2's `kept`
        // untouched.
        families.page_gone(1);
        answers["page gone"] = families.call("image", "size", {{"rid", second}}, 1);
        answers["kept"] = families.call("image", "size", {{"rid", kept}}, 2);
        // A call of the page that has gone, come late, keeps nothing.
        auto late = families.call("image", "new", image, 1)["ok"];
        answers["late"] = families.call("image", "size", {{"rid", late}}, 1);
        answers["ids"] = {first, second, kept, late};
        return answers;
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    // Builds the missing-id error from the id's JSON text: id 7 gives "there is no resource with
    // id 7".
    auto none = [](const Json& id) {
        return Json{{"error", "there is no resource with id " + id.dump()}};
    };
    const auto& ids = a["ids"];
    EXPECT_EQ(a["other page"], none(ids[0]));
    EXPECT_EQ(a["close of another's"], none(ids[0]));
    EXPECT_EQ(a["close"], ok(nullptr));
    EXPECT_EQ(a["closed"], none(ids[0]));
    EXPECT_EQ(a["close again"], none(ids[0]));
    EXPECT_EQ(a["page gone"], none(ids[1]));
    EXPECT_EQ(a["kept"], ok({{"width", 3}, {"height", 2}}));
    EXPECT_EQ(a["late"], none(ids[3]));
}

}  // namespace
