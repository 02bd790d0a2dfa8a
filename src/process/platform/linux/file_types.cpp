#include <errno.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "process/code_extensions.h"
#include "process/open.h"

namespace process {
namespace {

// Types of the shared MIME database whose files run code when opened, or are
// handed to something that runs or installs them. A file's type is checked
// against each with is_a, so the types the database derives from them count
// too (a Python script is_a application/x-executable). The three names of a
// Windows program are unrelated in the database: all three are listed.
constexpr const char* code_types[] = {
    // Programs and libraries.
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/vnd.microsoft.portable-executable",
    // Scripts.
    "application/x-shellscript",
    "application/x-csh",
    "application/x-shar",
    "application/javascript",
    "application/ecmascript",
    "text/javascript",
    "text/x-python",
    "application/x-python-bytecode",
    "application/x-perl",
    "application/x-ruby",
    "application/x-php",
    "application/x-awk",
    "text/x-lua",
    "text/tcl",
    "text/vbscript",
    "text/x-ms-regedit",
    // Help files, which may carry scripts.
    "application/vnd.ms-htmlhelp",
    "application/winhlp",
    // Installers and packages.
    "application/x-msi",
    "application/x-java-archive",
    "application/java-archive",
    "application/x-java-jnlp-file",
    "application/vnd.appimage",
    "application/x-iso9660-appimage",
    "application/vnd.debian.binary-package",
    "application/x-rpm",
    "application/vnd.flatpak",
    "application/vnd.flatpak.ref",
    "application/vnd.snap",
    "application/x-xpinstall",
    // Shortcuts and launchers.
    "application/x-desktop",
    "application/x-ms-shortcut",
    "application/x-mswinurl",
};

// Web documents: a browser opens them as local pages and runs their scripts
// (or, for XML, the stylesheet that transforms it into a page).
constexpr const char* web_types[] = {
    "text/html",
    "application/xhtml+xml",
    "image/svg+xml",
    "image/svg+xml-compressed",
    "application/xslt+xml",
    "application/x-mimearchive",
    "multipart/related",
};

// Plain XML, which desktops hand to a browser; the many formats derived from
// it (maps, feeds, flat office documents) go to their own applications,
// unless they call for a stylesheet.
constexpr const char* plain_xml_types[] = {"application/xml", "text/xml"};
constexpr std::string_view stylesheet_instruction = "<?xml-stylesheet";

// JSON is data, though the database derives it from JavaScript.
constexpr const char* data_type = "application/json";

// As many first bytes as GIO itself reads to tell a file's type.
constexpr std::size_t sniffed_bytes = 4096;

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The name as Windows would open it, in lower case: it ignores dots and
// spaces at the end, so "setup.EXE. " is "setup.exe".
std::string normalised_name(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
    }
    std::ranges::transform(name, name.begin(), ascii_lower);
    return name;
}

bool is_a_listed(const char* type, std::span<const char* const> listed) {
    return std::ranges::any_of(
        listed, [type](const char* wanted) { return g_content_type_is_a(type, wanted) != FALSE; });
}

// Where a type comes from. The bytes alone tell only that a file is XML, not
// which of the formats made of XML it is.
enum class Source { name_or_opener, bytes_alone };

bool is_web_document(const char* type, std::string_view head, Source source) {
    if (is_a_listed(type, web_types)) {
        return true;
    }
    if (source == Source::name_or_opener &&
        std::ranges::any_of(plain_xml_types, [type](const char* plain) {
            return g_content_type_equals(type, plain) != FALSE;
        })) {
        return true;
    }
    return g_content_type_is_a(type, "application/xml") &&
           head.find(stylesheet_instruction) != std::string_view::npos;
}

// An uncertain guess still counts: it is the type the desktop would most
// likely open the file as.
bool is_code_type(const char* type, std::string_view head, Source source) {
    if (g_content_type_is_a(type, data_type)) {
        return false;
    }
    return is_a_listed(type, code_types) || is_web_document(type, head, source);
}

// The type guessed from the name alone, or from the bytes alone.
bool guessed_type_is_code(const char* name, std::string_view head) {
    const auto* data = head.empty() ? nullptr : reinterpret_cast<const guchar*>(head.data());
    char* guessed = g_content_type_guess(name, data, head.size(), nullptr);
    const bool code =
        is_code_type(guessed, head, name != nullptr ? Source::name_or_opener : Source::bytes_alone);
    g_free(guessed);
    return code;
}

// The file's first bytes; nothing when it cannot be read.
std::optional<std::string> first_bytes(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd == -1) {
        return std::nullopt;
    }
    std::string head(sniffed_bytes, '\0');
    std::size_t filled = 0;
    while (filled < head.size()) {
        const ssize_t got = ::read(fd, head.data() + filled, head.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    head.resize(filled);
    return head;
}

// The type the default-application open will take: GIO's content type of
// the real file, from its name and, when the name leaves it uncertain, its
// first bytes.
bool type_as_opened_is_code(const std::filesystem::path& file, std::string_view head) {
    GFile* handle = g_file_new_for_path(file.c_str());
    GFileInfo* info = g_file_query_info(handle, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                        G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    g_object_unref(handle);
    if (info == nullptr) {
        return false;
    }
    const char* type = g_file_info_get_content_type(info);
    const bool code = type != nullptr && is_code_type(type, head, Source::name_or_opener);
    g_object_unref(info);
    return code;
}

}  // namespace

bool runs_code(const std::filesystem::path& file) {
    const std::string name = normalised_name(file);
    if (!name.empty() &&
        (has_code_extension(name) || guessed_type_is_code(name.c_str(), std::string_view{}))) {
        return true;
    }
    const auto head = first_bytes(file);
    if (!head) {
        return false;
    }
    return guessed_type_is_code(nullptr, *head) || type_as_opened_is_code(file, *head);
}

}  // namespace process
