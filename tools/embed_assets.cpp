// Build-time generator of the embedded assets: compresses every file of the
// front-end folder with Brotli, lays the files out in a perfect-hash table, and
// writes a C++ source that defines that table and the default window icon.
//
// Usage: embed_assets OUTPUT.cpp FRONT_END_FOLDER ICON.rgba

#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "perfect_hash.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// 16 x 16 pixels, four bytes each.
constexpr std::size_t icon_side = 16;
constexpr std::size_t icon_bytes = icon_side * icon_side * 4;

// Far more than any table of a few pages needs; a bound only so that a fault
// ends the build instead of hanging it.
constexpr std::uint64_t max_seed = 1'000'000;

struct Asset {
    std::string key;  // "/" and the path inside the front-end folder
    std::string_view content_type;
    Bytes brotli;
    std::size_t size = 0;
};

std::expected<Bytes, std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::unexpected("cannot open " + path.string());
    }
    Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::unexpected("cannot read " + path.string());
    }
    return bytes;
}

std::expected<std::string_view, std::string> content_type_for(const fs::path& path) {
    if (path.extension() == ".html") {
        return "text/html";
    }
    return std::unexpected("no content type known for " + path.string());
}

std::expected<Bytes, std::string> compress(const Bytes& input, const fs::path& path) {
    Bytes output(BrotliEncoderMaxCompressedSize(input.size()));
    std::size_t size = output.size();
    if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                              input.size(), input.data(), &size, output.data()) == BROTLI_FALSE) {
        return std::unexpected("cannot compress " + path.string());
    }
    output.resize(size);
    return output;
}

std::expected<Asset, std::string> load_asset(const fs::path& folder, const fs::path& path) {
    auto content_type = content_type_for(path);
    if (!content_type) {
        return std::unexpected(content_type.error());
    }
    auto bytes = read_file(path);
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    auto brotli = compress(*bytes, path);
    if (!brotli) {
        return std::unexpected(brotli.error());
    }
    return Asset{.key = "/" + path.lexically_relative(folder).generic_string(),
                 .content_type = *content_type,
                 .brotli = std::move(*brotli),
                 .size = bytes->size()};
}

// Every regular file under the folder, in the order of their keys, so that
// the same folder always gives the same source.
std::expected<std::vector<Asset>, std::string> load_assets(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> paths;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file()) {
            paths.push_back(it->path());
        }
    }
    if (error) {
        return std::unexpected("cannot list " + folder.string() + ": " + error.message());
    }
    if (paths.empty()) {
        return std::unexpected(folder.string() + " holds no file to embed");
    }
    std::ranges::sort(paths);
    std::vector<Asset> assets;
    for (const auto& path : paths) {
        auto asset = load_asset(folder, path);
        if (!asset) {
            return std::unexpected(asset.error());
        }
        assets.push_back(std::move(*asset));
    }
    return assets;
}

// A C++ string literal; octal escapes, unlike hexadecimal ones, never run on
// into the characters that follow them.
std::string literal(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\' || c == '?') {
            out += '\\';
            out += static_cast<char>('0' + (byte >> 6));
            out += static_cast<char>('0' + ((byte >> 3) & 7));
            out += static_cast<char>('0' + (byte & 7));
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string byte_array(const std::string& name, const Bytes& bytes) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string out = "constexpr std::uint8_t " + name + "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += (i % 16 == 0) ? "\n    0x" : " 0x";
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xf];
        out += ',';
    }
    return out + "\n};\n\n";
}

std::string source(const std::vector<Asset>& assets, const tools::PerfectHash& hash,
                   const Bytes& icon) {
    std::string out =
        "// Generated at build time from the front-end folder and the window icon.\n"
        "// Do not edit.\n\n"
        "#include <cstdint>\n\n"
        "#include \"config/embedded.h\"\n\n"
        "namespace config {\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < assets.size(); ++i) {
        out += byte_array("asset_" + std::to_string(i), assets[i].brotli);
    }
    out += "constexpr host::EmbeddedAsset entries[] = {\n";
    for (std::size_t i = 0; i < assets.size(); ++i) {
        out += "    {" + literal(assets[i].key) + ", " + literal(assets[i].content_type) +
               ", asset_" + std::to_string(i) + ", " + std::to_string(assets[i].size) + "},\n";
    }
    out += "};\n\nconstexpr std::int32_t slots[] = {";
    for (std::size_t i = 0; i < hash.slots.size(); ++i) {
        out += (i == 0 ? "" : ", ") + std::to_string(hash.slots[i]);
    }
    out += "};\n\n";
    out += byte_array("icon_rgba", icon);
    out += "}  // namespace\n\n";
    out +=
        "host::AssetTable embedded_assets() {\n"
        "    return {.entries = entries, .slots = slots, .seed = " +
        std::to_string(hash.seed) +
        "ULL};\n"
        "}\n\n"
        "host::Icon default_window_icon() {\n"
        "    return {.width = " +
        std::to_string(icon_side) + ", .height = " + std::to_string(icon_side) +
        ", .rgba = icon_rgba};\n"
        "}\n\n"
        "}  // namespace config\n";
    return out;
}

std::expected<void, std::string> write_file(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        return std::unexpected("cannot write " + path.string());
    }
    return {};
}

std::expected<void, std::string> generate(const fs::path& output, const fs::path& folder,
                                          const fs::path& icon_path) {
    auto assets = load_assets(folder);
    if (!assets) {
        return std::unexpected(assets.error());
    }
    std::vector<std::string> keys;
    for (const auto& asset : *assets) {
        keys.push_back(asset.key);
    }
    auto hash = tools::find_perfect_hash(keys, max_seed);
    if (!hash) {
        return std::unexpected("no collision-free seed up to " + std::to_string(max_seed));
    }
    auto icon = read_file(icon_path);
    if (!icon) {
        return std::unexpected(icon.error());
    }
    if (icon->size() != icon_bytes) {
        return std::unexpected(icon_path.string() + " holds " + std::to_string(icon->size()) +
                               " bytes, not the " + std::to_string(icon_bytes) +
                               " of a 16x16 RGBA image");
    }
    return write_file(output, source(*assets, *hash, *icon));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: embed_assets OUTPUT.cpp FRONT_END_FOLDER ICON.rgba\n", stderr);
        return 2;
    }
    if (auto done = generate(argv[1], argv[2], argv[3]); !done) {
        std::fprintf(stderr, "embed_assets: %s\n", done.error().c_str());
        return 1;
    }
    return 0;
}
