// The executable's resources, read back from the built program as Windows
// reads them: version information, icon group, manifest.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "probe_run.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the value from the last byte back to the first, so the byte at `at` is the least
// significant. For example, bytes B0 04 with count 2 give 0x04B0. The caller must keep at + count
// within the span.
std::uint32_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

// Holds the program's whole version block in data_. loaded_ is false when the size query gives 0
// or the read fails.
class VersionInformation {
  public:
    explicit VersionInformation(const std::filesystem::path& program) {
        DWORD ignored = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
        data_.resize(size);
        loaded_ = size > 0 && ::GetFileVersionInfoW(program.c_str(), 0, size, data_.data());
    }
    bool loaded() const { return loaded_; }

    // VerQueryValueW points into data_, so the span is valid only while this object lives. An
    // unknown name gives an empty span.
    std::span<const std::uint8_t> value(const wchar_t* name) const {
        void* found = nullptr;
        UINT length = 0;
        if (!::VerQueryValueW(data_.data(), name, &found, &length)) {
            return {};
        }
        return {static_cast<const std::uint8_t*>(found), length};
    }

    // Reads from the string table for language 0000 and code page 04B0, the one translation the
    // test expects. A missing or empty value comes back as "<absent>", so a failed comparison
    // shows a readable string.
    std::wstring text(const std::wstring& name) const {
        void* found = nullptr;
        UINT length = 0;
        if (!::VerQueryValueW(data_.data(), (L"\\StringFileInfo\\000004B0\\" + name).c_str(),
                              &found, &length) ||
            length == 0) {
            return L"<absent>";
        }
        // The length counts the terminating null.
        return {static_cast<const wchar_t*>(found), length - 1};
    }

  private:
    Bytes data_;
    bool loaded_ = false;
};

TEST(Resources, TheVersionInformationIsMadeFromTheSettings) {
    const VersionInformation version(probe_program());
    ASSERT_TRUE(version.loaded());

    const auto fixed = version.value(L"\\");
    ASSERT_EQ(fixed.size(), sizeof(VS_FIXEDFILEINFO));
    const auto* info = reinterpret_cast<const VS_FIXEDFILEINFO*>(fixed.data());
    // This signature confirms the bytes really are a VS_FIXEDFILEINFO.
    EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
    // 1.6.98.0, two numbers to a 32-bit word.
    EXPECT_EQ(info->dwFileVersionMS, (1u << 16) | 6u);
    // 98 in the high half and 0 in the low half gives 0x00620000.
    EXPECT_EQ(info->dwFileVersionLS, 98u << 16);
    EXPECT_EQ(info->dwProductVersionMS, (1u << 16) | 6u);
    EXPECT_EQ(info->dwProductVersionLS, 98u << 16);
    EXPECT_EQ(info->dwFileType, static_cast<DWORD>(VFT_APP));
    // Only bits the mask marks as valid count, and none may be set: no debug, prerelease or
    // similar flag.
    EXPECT_EQ(info->dwFileFlags & info->dwFileFlagsMask, 0u);

    // One translation: language neutral, UTF-16.
    const auto translation = version.value(L"\\VarFileInfo\\Translation");
    // Translation is a list of 16-bit pairs (language, then code page); 4 bytes means exactly one
    // pair.
    ASSERT_EQ(translation.size(), 4u);
    EXPECT_EQ(little_endian(translation, 0, 2), 0x0000u);
    EXPECT_EQ(little_endian(translation, 2, 2), 0x04B0u);

    EXPECT_EQ(version.text(L"CompanyName"), L"tavro");
    EXPECT_EQ(version.text(L"FileDescription"), L"TAVRO");
    EXPECT_EQ(version.text(L"FileVersion"), L"1.6.98");
    EXPECT_EQ(version.text(L"ProductName"), L"TAVRO");
    EXPECT_EQ(version.text(L"ProductVersion"), L"1.6.98");
}

// The program's file, loaded for its resources only.
class ResourcesOf {
  public:
    // The datafile flags map the file for its resources without running it. module_ is null when
    // loading fails. Copying is deleted so FreeLibrary runs once.
    explicit ResourcesOf(const std::filesystem::path& program)
        : module_(::LoadLibraryExW(program.c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ResourcesOf(const ResourcesOf&) = delete;
    ResourcesOf& operator=(const ResourcesOf&) = delete;
    ~ResourcesOf() {
        if (module_ != nullptr) {
            ::FreeLibrary(module_);
        }
    }
    bool loaded() const { return module_ != nullptr; }

    // The bytes of a resource; empty when there is none.
    std::span<const std::uint8_t> find(WORD id, const wchar_t* type) const {
        // Found, loaded, then locked. The span points into the mapped module, so it lives no
        // longer than this object.
        HRSRC found = ::FindResourceW(module_, MAKEINTRESOURCEW(id), type);
        if (found == nullptr) {
            return {};
        }
        HGLOBAL loaded = ::LoadResource(module_, found);
        return {static_cast<const std::uint8_t*>(::LockResource(loaded)),
                ::SizeofResource(module_, found)};
    }

  private:
    HMODULE module_;
};

// Gives an empty vector when the file cannot be opened.
Bytes file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The images of an icon file, in the order of its directory.
std::vector<Bytes> images_of_icon_file(std::span<const std::uint8_t> file) {
    // An ICO file has a 6-byte header with the image count at offset 4, then one 16-byte entry per
    // image with size at +8 and offset at +12. For example, entry 0's size is at byte 14 and its
    // offset at byte 18. Entries past the file's end, or pointing outside it, are skipped, so
    // fewer images than the count can come back; the caller's size check then fails.
    std::vector<Bytes> images;
    if (file.size() < 6) {
        return images;
    }
    const std::size_t count = little_endian(file, 4, 2);
    for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= file.size(); ++i) {
        const std::size_t size = little_endian(file, 6 + 16 * i + 8, 4);
        const std::size_t offset = little_endian(file, 6 + 16 * i + 12, 4);
        if (offset <= file.size() && size <= file.size() - offset) {
            images.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                file.begin() + static_cast<std::ptrdiff_t>(offset + size));
        }
    }
    return images;
}

constexpr std::uint8_t png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Width and height from a PNG stream's header chunk.
std::pair<std::uint32_t, std::uint32_t> png_size(std::span<const std::uint8_t> png) {
    // The header chunk follows the 8-byte signature, a 4-byte length and a 4-byte type. So width
    // sits at 16 and height at 20, both big-endian. Fewer than 24 bytes gives 0 by 0.
    const auto big_endian = [png](std::size_t at) {
        return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
               (std::uint32_t{png[at + 2]} << 8) | std::uint32_t{png[at + 3]};
    };
    return png.size() < 24 ? std::pair{0u, 0u} : std::pair{big_endian(16), big_endian(20)};
}

// The group's directory: a 6-byte header, then 14 bytes per image (width,
// height, colours, reserved, planes, bits per pixel, size, image id).
TEST(Resources, TheIconGroupHoldsTheSixPngImagesOfTheIconFile) {
    const ResourcesOf program(probe_program());
    ASSERT_TRUE(program.loaded());
    const auto group = program.find(32512, RT_GROUP_ICON);
    ASSERT_GE(group.size(), 6u);
    // The word at offset 2 is the resource type, 1 for icons.
    ASSERT_EQ(little_endian(group, 2, 2), 1u) << "not an icon group";
    const std::size_t count = little_endian(group, 4, 2);
    ASSERT_EQ(count, 6u);
    // With six images the group must be exactly 6 + 14 × 6 = 90 bytes.
    ASSERT_EQ(group.size(), 6 + 14 * count);

    const Bytes icon_file = file_bytes(test_folder() / "icon.ico");
    const std::vector<Bytes> file_images = images_of_icon_file(icon_file);
    ASSERT_EQ(file_images.size(), count);
    const std::uint32_t sizes[] = {16, 32, 48, 64, 128, 256};
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 14 * i;
        const std::uint32_t size = sizes[i];
        // Width and height are one byte each, so 256 is stored as 256 % 256 = 0.
        EXPECT_EQ(group[entry], size % 256) << "width of image " << i;
        EXPECT_EQ(group[entry + 1], size % 256) << "height of image " << i;
        EXPECT_EQ(little_endian(group, entry + 6, 2), 32u) << "bits per pixel of image " << i;
        const auto image =
            program.find(static_cast<WORD>(little_endian(group, entry + 12, 2)), RT_ICON);
        EXPECT_EQ(image.size(), little_endian(group, entry + 8, 4)) << "image " << i;
        ASSERT_GE(image.size(), sizeof png_signature) << "image " << i;
        EXPECT_TRUE(std::ranges::equal(image.first(sizeof png_signature), png_signature))
            << "image " << i << " is not a PNG";
        EXPECT_EQ(png_size(image), (std::pair{size, size})) << "image " << i;
        // Each image must match, byte for byte, the icon file's image at the same place in its
        // directory.
        EXPECT_TRUE(std::ranges::equal(image, file_images[i])) << "image " << i;
    }
}

TEST(Resources, TheManifestDependsOnCommonControls6AndSaysNothingElse) {
    const ResourcesOf program(probe_program());
    ASSERT_TRUE(program.loaded());
    const auto bytes = program.find(1, RT_MANIFEST);
    ASSERT_FALSE(bytes.empty());
    const std::string manifest(bytes.begin(), bytes.end());
    // Restarts each search one byte past the last match, so overlapping occurrences are counted
    // too.
    const auto count = [&manifest](std::string_view text) {
        std::size_t found = 0;
        for (auto at = manifest.find(text); at != std::string::npos;
             at = manifest.find(text, at + 1)) {
            ++found;
        }
        return found;
    };
    EXPECT_EQ(count("<dependency>"), 1u);
    EXPECT_EQ(count("<assemblyIdentity"), 1u);
    EXPECT_EQ(count("name=\"Microsoft.Windows.Common-Controls\""), 1u);
    EXPECT_EQ(count("version=\"6.0.0.0\""), 1u);
    // Matched as substrings, so any text containing one of these names also counts against the
    // manifest.
    for (const char* absent : {"requestedExecutionLevel", "trustInfo", "dpiAware", "dpiAwareness",
                               "application", "compatibility"}) {
        EXPECT_EQ(count(absent), 0u) << absent;
    }
}

// The manifest takes effect: the common controls come from the side-by-side
// store, not from the system folder.
TEST(Resources, TheManifestLoadsTheSideBySideCommonControls) {
    const ProbeRun run = run_probe("common-controls");
    ASSERT_EQ(run.start_error, "");
    ASSERT_EQ(run.output.size(), 1u);
    std::string loaded = run.output[0];
    // Lower-cased so the folder names match whatever case the path comes back in.
    std::ranges::transform(loaded, loaded.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Both the side-by-side store and an assembly folder naming common-controls must appear in the
    // loaded library's path.
    EXPECT_NE(loaded.find("\\winsxs\\"), std::string::npos) << run.output[0];
    EXPECT_NE(loaded.find("common-controls"), std::string::npos) << run.output[0];
}

}  // namespace
