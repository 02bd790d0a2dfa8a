// The image family: images made from RGBA pixels, from the bytes of a PNG or
// ICO file, or from such a file; their size and pixels. Each is a resource of
// the page that made it.

#include <cstdint>

#include "host/detail/bridge_request.h"
#include "host/detail/main_thread.h"
#include "host/families/image.h"
#include "host/families/makers.h"

namespace host::families {

namespace {

// The pixels of the largest image, four characters a byte at most in JSON,
// fit in one call each way: as the arguments of `new`, as the answer of `rgba`.
static_assert(std::size_t{largest_image_side} * largest_image_side * 4 * 4 < largest_request);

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
    auto bytes = read_image_file(*path);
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

// Reading a large image's pixels from the arguments, or its file, and letting
// go of the arguments take long: that is done on a worker, and the window's
// main thread only files the image under the page that made it, if the
// page may keep it.
CommandHandler making(std::shared_ptr<FamilyState> state, Maker make) {
    return [state, make](Invocation call, Reply reply) {
        call.app.runtime().spawn(
            [state, make, owner = page_of(call.caller), args = std::move(call.args),
             reply = std::move(reply)]() mutable {
                reply.guard([&] {
                    auto image = make(args);
                    args = Json{};
                    post_to_main([state = std::move(state), owner = std::move(owner),
                                  image = std::move(image), reply = std::move(reply)]() mutable {
                        reply.guard([&] {
                            auto filed =
                                image ? state->resources.add(
                                            owner, std::make_shared<Image>(std::move(*image)))
                                      : std::unexpected(std::move(image.error()));
                            if (!filed) {
                                std::move(reply).reject(std::move(filed.error()));
                                return;
                            }
                            std::move(reply).resolve(*filed);
                        });
                    });
                });
            },
            TaskLength::brief);
    };
}

Result<std::shared_ptr<Image>> image_of(const FamilyState& state, const Invocation& call) {
    auto id = id_arg(call.args, "rid");
    if (!id) {
        return std::unexpected(id.error());
    }
    return state.resources.get<Image>(page_of(call.caller), *id, "an image");
}

}  // namespace

CommandFamily image_family(std::shared_ptr<FamilyState> state) {
    CommandFamily family{"image"};
    family.add("new", making(state, from_rgba));
    family.add("from_bytes", making(state, from_bytes));
    family.add("from_path", making(state, from_path));
    family.add("size", immediate([state](const Invocation& call) -> Result<Json> {
                   auto image = image_of(*state, call);
                   if (!image) {
                       return std::unexpected(image.error());
                   }
                   return Json{{"width", (*image)->data.width}, {"height", (*image)->data.height}};
               }));
    // A large image's pixels, as JSON, are written on a worker.
    family.add("rgba", [state](Invocation call, Reply reply) {
        auto image = image_of(*state, call);
        if (!image) {
            std::move(reply).reject(std::move(image.error()));
            return;
        }
        call.app.runtime().spawn(
            [image = std::move(*image), reply = std::move(reply)]() mutable {
                reply.guard([&] { std::move(reply).resolve(Json(image->data.rgba)); });
            },
            TaskLength::brief);
    });
    return family;
}

}  // namespace host::families
