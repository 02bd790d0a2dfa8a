// The image family: images made from RGBA pixels, from the bytes of a PNG or
// ICO file, or from such a file; their size and pixels. Each is a resource of
// the page that made it.

#include "families/image.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "families/makers.h"

namespace host::families {

namespace {

// Files larger than this are not read: no icon comes near it.
constexpr std::uintmax_t largest_file = 64 * 1024 * 1024;

Result<std::vector<std::uint8_t>> read_file(const std::string& path) {
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (error) {
        return std::unexpected("cannot read the image \"" + path + "\": " + error.message());
    }
    if (size > largest_file) {
        return std::unexpected("the image \"" + path + "\" is larger than 64 MiB");
    }
    std::ifstream file{path, std::ios::binary};
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>{file}, {}};
    if (file.bad()) {
        return std::unexpected("cannot read the image \"" + path + "\"");
    }
    return bytes;
}

Result<ImageData> from_rgba(const Json& args) {
    auto width = integer_arg(args, "width", 1, largest_image_side);
    auto height = integer_arg(args, "height", 1, largest_image_side);
    if (!width || !height) {
        return std::unexpected(!width ? width.error() : height.error());
    }
    auto rgba = bytes_arg(args, "rgba");
    if (!rgba) {
        return std::unexpected(rgba.error());
    }
    auto expected = static_cast<std::size_t>(*width * *height * 4);
    if (rgba->size() != expected) {
        return std::unexpected("a " + std::to_string(*width) + " x " + std::to_string(*height) +
                               " image has " + std::to_string(expected) + " bytes of RGBA, not " +
                               std::to_string(rgba->size()));
    }
    return ImageData{static_cast<int>(*width), static_cast<int>(*height), std::move(*rgba)};
}

Result<ImageData> from_bytes(const Json& args) {
    auto bytes = bytes_arg(args, "bytes");
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    return decode_image(*bytes);
}

Result<ImageData> from_path(const Json& args) {
    auto path = string_arg(args, "path");
    if (!path) {
        return std::unexpected(path.error());
    }
    auto bytes = read_file(*path);
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    auto image = decode_image(*bytes);
    if (!image) {
        return std::unexpected("the image \"" + *path + "\": " + image.error());
    }
    return image;
}

using Maker = Result<ImageData> (*)(const Json&);

CommandHandler making(std::shared_ptr<FamilyState> state, Maker make) {
    return immediate([state, make](const Invocation& call) -> Result<Json> {
        auto image = make(call.args);
        if (!image) {
            return std::unexpected(image.error());
        }
        return state->resources.add(page_of(call.caller),
                                    std::make_shared<Image>(std::move(*image)));
    });
}

using Reading = Json (*)(const ImageData&);

CommandHandler reading(std::shared_ptr<FamilyState> state, Reading read) {
    return immediate([state, read](const Invocation& call) -> Result<Json> {
        auto id = id_arg(call.args, "rid");
        if (!id) {
            return std::unexpected(id.error());
        }
        auto image = state->resources.get<Image>(page_of(call.caller), *id, "an image");
        if (!image) {
            return std::unexpected(image.error());
        }
        return read((*image)->data);
    });
}

}  // namespace

CommandFamily image_family(std::shared_ptr<FamilyState> state) {
    CommandFamily family{"image"};
    family.add("new", making(state, from_rgba));
    family.add("from_bytes", making(state, from_bytes));
    family.add("from_path", making(state, from_path));
    family.add("size", reading(state, [](const ImageData& image) {
                   return Json{{"width", image.width}, {"height", image.height}};
               }));
    family.add("rgba", reading(state, [](const ImageData& image) { return Json(image.rgba); }));
    return family;
}

}  // namespace host::families
