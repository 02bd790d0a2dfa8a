// Image files read with POSIX calls; decoding through gdk-pixbuf, with only
// the PNG and ICO loaders: a page's bytes never reach the loaders of other
// formats.

#include "host/families/image.h"

#include <errno.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "host/platform/linux/families/pixbuf.h"

namespace host::families {

namespace {

std::string message_of(GError* error) {
    std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

std::string reason(int error) {
    return std::system_category().message(error);
}

// What the file is, if it is not one to read: a folder, or a device, a pipe
// or a socket, whose opening or reading may have effects, never end or block.
std::optional<std::string> not_a_file(const struct stat& facts) {
    if (S_ISREG(facts.st_mode)) {
        return std::nullopt;
    }
    return S_ISDIR(facts.st_mode) ? "it is a folder" : "it is not a regular file";
}

class OpenFile {
  public:
    explicit OpenFile(int descriptor) : descriptor_{descriptor} {}
    ~OpenFile() { ::close(descriptor_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int descriptor() const { return descriptor_; }

  private:
    int descriptor_;
};

}  // namespace

Result<std::vector<std::uint8_t>> read_image_file(const std::string& path) {
    auto refuse = [&](const std::string& why) {
        return std::unexpected("cannot read the image \"" + path + "\": " + why);
    };
    auto too_large = [&] {
        return std::unexpected("the image \"" + path + "\" is larger than 64 MiB");
    };
    // The system would read the path only up to the NUL, which names another file.
    if (path.find('\0') != std::string::npos) {
        return refuse("a path cannot hold a NUL character");
    }
    // The path is looked at before it is opened, so that no device is opened;
    // the file opened is looked at again, in case the path changed meanwhile.
    // Opening does not wait for a pipe's writer.
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0) {
        return refuse(reason(errno));
    }
    if (auto what = not_a_file(facts)) {
        return refuse(*what);
    }
    OpenFile file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.descriptor() < 0) {
        return refuse(reason(errno));
    }
    if (::fstat(file.descriptor(), &facts) != 0) {
        return refuse(reason(errno));
    }
    if (auto what = not_a_file(facts)) {
        return refuse(*what);
    }
    // The size a file says it has only shortens the refusal of a large one;
    // the bound is kept on what is read.
    if (static_cast<std::uintmax_t>(facts.st_size) > largest_image_file) {
        return too_large();
    }
    // Reserved whole, so that the bytes are never copied as they grow; only
    // what is read takes memory.
    constexpr std::size_t piece = 64 * 1024;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(largest_image_file + piece);
    while (true) {
        auto at = bytes.size();
        bytes.resize(at + piece);
        auto got = ::read(file.descriptor(), bytes.data() + at, piece);
        if (got < 0 && errno == EINTR) {
            bytes.resize(at);
            continue;
        }
        if (got < 0) {
            return refuse(reason(errno));
        }
        bytes.resize(at + static_cast<std::size_t>(got));
        if (got == 0) {
            return bytes;
        }
        if (bytes.size() > largest_image_file) {
            return too_large();
        }
    }
}

Result<ImageData> decode_file(std::span<const std::uint8_t> bytes, ImageFile file) {
    const std::string format = file == ImageFile::Png ? "png" : "ico";
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format.c_str(), &error);
    if (loader == nullptr) {
        return std::unexpected("cannot read " + format + " images: " + message_of(error));
    }
    bool read = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) != FALSE;
    // Closed even after a failed write, so that the loader lets go of its data.
    bool closed = gdk_pixbuf_loader_close(loader, read ? &error : nullptr) != FALSE;
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!read || !closed || pixbuf == nullptr) {
        g_object_unref(loader);
        return std::unexpected("the " + format + " image cannot be read: " + message_of(error));
    }
    auto image = image_of(pixbuf);
    g_object_unref(loader);
    return image;
}

}  // namespace host::families
