#pragma once

// The folders of the user and of the application that the path family
// resolves by name.

#include <string>

#include "host/args.h"

namespace host {
class AppHandle;
}

namespace host::families {

enum class BaseDirectory {
    Audio,
    Cache,
    Config,
    Data,
    LocalData,
    Desktop,
    Document,
    Download,
    Font,
    Home,
    Picture,
    Public,
    Runtime,
    State,
    Template,
    Video,
    Resource,  // the program's own resources
    Temp,
    // The application's own, named after its identifier.
    AppConfig,
    AppData,
    AppLocalData,
    AppCache,
    AppLog,
};

// The folder's absolute path; an error when the user has no such folder.
Result<std::string> base_directory(BaseDirectory directory, const AppHandle& app);

}  // namespace host::families
