// The XDG base directories and the user's special folders, as GLib reads them
// from the environment and from the user's user-dirs.dirs.

#include "host/families/base_directories.h"

#include <glib.h>

#include <filesystem>

#include "host/app.h"

namespace host::families {

namespace {

// The what argument names the folder in the error, so an unset pictures folder reads "the user has
// no pictures folder (none is set in user-dirs.dirs)".
Result<std::string> special(GUserDirectory which, const char* what) {
    const char* folder = g_get_user_special_dir(which);
    if (folder == nullptr) {
        return std::unexpected(std::string{"the user has no "} + what +
                               " folder (none is set in user-dirs.dirs)");
    }
    return std::string{folder};
}

// Appends the app's settings identifier to base; for example a base of "/home/u/.config" and an
// identifier of "org.example" give "/home/u/.config/org.example". The folder is only named here,
// not created.
std::string of_app(const char* base, const AppHandle& app) {
    return (std::filesystem::path{base} / app.context().settings.identifier).string();
}

}  // namespace

// Maps each kind to one GLib lookup. The per-user folders come back as copies of GLib's strings,
// the special folders can fail when unset, and Resource passes on the app's own error.
Result<std::string> base_directory(BaseDirectory directory, const AppHandle& app) {
    switch (directory) {
        case BaseDirectory::Audio:
            return special(G_USER_DIRECTORY_MUSIC, "music");
        case BaseDirectory::Cache:
            return std::string{g_get_user_cache_dir()};
        case BaseDirectory::Config:
            return std::string{g_get_user_config_dir()};
        // Linux keeps no separate roaming data: local data is the same folder.
        case BaseDirectory::Data:
        case BaseDirectory::LocalData:
            return std::string{g_get_user_data_dir()};
        case BaseDirectory::Desktop:
            return special(G_USER_DIRECTORY_DESKTOP, "desktop");
        case BaseDirectory::Document:
            return special(G_USER_DIRECTORY_DOCUMENTS, "documents");
        case BaseDirectory::Download:
            return special(G_USER_DIRECTORY_DOWNLOAD, "downloads");
        case BaseDirectory::Font:
            // Fonts have no lookup of their own and sit under the data folder.
            return (std::filesystem::path{g_get_user_data_dir()} / "fonts").string();
        case BaseDirectory::Home:
            return std::string{g_get_home_dir()};
        case BaseDirectory::Picture:
            return special(G_USER_DIRECTORY_PICTURES, "pictures");
        case BaseDirectory::Public:
            return special(G_USER_DIRECTORY_PUBLIC_SHARE, "public share");
        case BaseDirectory::Runtime:
            return std::string{g_get_user_runtime_dir()};
        case BaseDirectory::State:
            return std::string{g_get_user_state_dir()};
        case BaseDirectory::Template:
            return special(G_USER_DIRECTORY_TEMPLATES, "templates");
        case BaseDirectory::Video:
            return special(G_USER_DIRECTORY_VIDEOS, "videos");
        // The resource folder comes from the app, and a failure is passed on as its message text
        // alone.
        case BaseDirectory::Resource: {
            auto folder = app.resource_dir();
            if (!folder) {
                return std::unexpected(folder.error().message);
            }
            return folder->string();
        }
        case BaseDirectory::Temp:
            return std::string{g_get_tmp_dir()};
        // The App kinds are per-user folders with the app's identifier appended, so that two apps
        // do not share them.
        case BaseDirectory::AppConfig:
            return of_app(g_get_user_config_dir(), app);
        case BaseDirectory::AppData:
        case BaseDirectory::AppLocalData:
            return of_app(g_get_user_data_dir(), app);
        case BaseDirectory::AppCache:
            return of_app(g_get_user_cache_dir(), app);
        // Logs are state that outlives a run, which XDG keeps in its own folder.
        case BaseDirectory::AppLog:
            return of_app(g_get_user_state_dir(), app);
    }
    // Reached only when directory holds a value outside the listed cases, such as one cast from an
    // integer.
    return std::unexpected(std::string{"unknown base directory"});
}

}  // namespace host::families
