#include <gio/gio.h>

#include <algorithm>
#include <string>

#include "code_extensions.h"
#include "open.h"

namespace process {
namespace {

// Types of the shared MIME database whose files run code when opened, or are
// handed to something that runs or installs them. A name's guessed type is
// checked against each with is_a, so the types the database derives from
// them count too (a Python script is_a application/x-executable). The three
// names of a Windows program are unrelated in the database: all three are
// listed.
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

// JSON is data, though the database derives it from JavaScript.
constexpr const char* data_type = "application/json";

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

bool has_code_type(const std::string& name) {
    gboolean uncertain = FALSE;
    char* guessed = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
    // An uncertain guess still counts: it is the type the desktop would
    // most likely open the file as.
    const bool code = !g_content_type_is_a(guessed, data_type) &&
                      std::ranges::any_of(code_types, [guessed](const char* type) {
                          return g_content_type_is_a(guessed, type) != FALSE;
                      });
    g_free(guessed);
    return code;
}

}  // namespace

bool runs_code(const std::filesystem::path& file) {
    const std::string name = normalised_name(file);
    if (name.empty()) {
        return false;
    }
    return has_code_extension(name) || has_code_type(name);
}

}  // namespace process
