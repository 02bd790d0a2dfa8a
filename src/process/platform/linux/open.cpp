#include "process/open.h"

#include <gio/gio.h>

#include <string>
#include <utility>

namespace process {

std::expected<void, Error> open_default(std::string_view path) {
    // The file as a URI, so that GIO picks the application of its type; an
    // application that takes plain paths receives the path.
    GFile* file = g_file_new_for_path(std::string{path}.c_str());
    char* uri = g_file_get_uri(file);
    g_object_unref(file);
    GError* error = nullptr;
    const gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_free(uri);
    if (!launched) {
        Error failure{error != nullptr ? error->message : "the system did not open the file"};
        g_clear_error(&error);
        return std::unexpected(std::move(failure));
    }
    return {};
}

}  // namespace process
