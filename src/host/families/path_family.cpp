// The path family: lexical operations on paths by the platform's rules, and
// the user's and the application's folders by name.

#include <filesystem>
#include <utility>

#include "host/families/base_directories.h"
#include "host/families/makers.h"
#include "host/families/path_rules.h"

namespace host::families {

namespace {

// Names the page passes for each base folder, matched exactly and case-sensitively; this order is
// also the order in which directory_named lists them when it refuses a name.
const std::pair<const char*, BaseDirectory> directory_names[] = {
    {"audio", BaseDirectory::Audio},
    {"cache", BaseDirectory::Cache},
    {"config", BaseDirectory::Config},
    {"data", BaseDirectory::Data},
    {"localData", BaseDirectory::LocalData},
    {"desktop", BaseDirectory::Desktop},
    {"document", BaseDirectory::Document},
    {"download", BaseDirectory::Download},
    {"font", BaseDirectory::Font},
    {"home", BaseDirectory::Home},
    {"picture", BaseDirectory::Picture},
    {"public", BaseDirectory::Public},
    {"runtime", BaseDirectory::Runtime},
    {"state", BaseDirectory::State},
    {"template", BaseDirectory::Template},
    {"video", BaseDirectory::Video},
    {"resource", BaseDirectory::Resource},
    {"temp", BaseDirectory::Temp},
    {"appConfig", BaseDirectory::AppConfig},
    {"appData", BaseDirectory::AppData},
    {"appLocalData", BaseDirectory::AppLocalData},
    {"appCache", BaseDirectory::AppCache},
    {"appLog", BaseDirectory::AppLog},
};

// Scans the table once, returning on the first exact match; as it goes it builds the
// comma-separated list of the names passed over, which only the refusal uses, so "Home" is refused
// and the message names all the directories.
Result<BaseDirectory> directory_named(const std::string& name) {
    std::string known;
    for (const auto& [text, directory] : directory_names) {
        if (name == text) {
            return directory;
        }
        known += (known.empty() ? "" : ", ") + std::string{text};
    }
    return std::unexpected("\"" + name + "\" is not a base directory; the base directories are " +
                           known);
}

// The base folder, or a path inside it: a relative path that stays within it.
Result<Json> resolve_directory(const Invocation& call) {
    auto name = string_arg(call.args, "directory");
    auto inside = optional_string_arg(call.args, "path");
    // Both arguments are read before either is checked; when both are bad, the error about
    // "directory" is the one returned.
    if (!name || !inside) {
        return std::unexpected(!name ? name.error() : inside.error());
    }
    auto directory = directory_named(*name);
    if (!directory) {
        return std::unexpected(directory.error());
    }
    // The folder may depend on the calling application, and finding it can fail, for instance when
    // the platform gives no such folder.
    auto base = base_directory(*directory, call.app);
    if (!base) {
        return std::unexpected(base.error());
    }
    // An absent or empty "path" yields the base folder itself, returned as base_directory gave it,
    // without normalizing.
    if (!*inside || (*inside)->empty()) {
        return *base;
    }
    // The check runs on the normalized form so that inner ".." steps count: if normalizing gives
    // ".." or "../b", the path is refused, while one that normalizes to "b" stays inside. Absolute
    // paths are refused before any joining.
    auto relative = path_normalize(**inside);
    if (path_is_absolute(**inside) || relative == ".." || relative.starts_with("../")) {
        return std::unexpected("the path \"" + **inside + "\" leads out of the " + *name +
                               " directory");
    }
    // Joined and normalized again, so the answer has the same form whatever separators the
    // relative part used.
    return path_normalize(path_join(std::vector<std::string>{*base, relative}));
}

// An operation of one string argument "path".
CommandHandler on_path(std::string (*operation)(std::string_view)) {
    // The captured function pointer turns the "path" argument into a string, which becomes the
    // call's JSON result.
    return immediate([operation](const Invocation& call) -> Result<Json> {
        auto path = string_arg(call.args, "path");
        if (!path) {
            return std::unexpected(path.error());
        }
        return operation(*path);
    });
}

}  // namespace

// Each command reads its arguments by name and answers with the first argument error, or with the
// operation's result as JSON.
CommandFamily path_family() {
    CommandFamily family{"path"};
    family.add("basename", immediate([](const Invocation& call) -> Result<Json> {
                   auto path = string_arg(call.args, "path");
                   auto suffix = optional_string_arg(call.args, "ext");
                   if (!path || !suffix) {
                       return std::unexpected(!path ? path.error() : suffix.error());
                   }
                   // Without "ext", an empty suffix is passed.
                   return path_basename(*path, suffix->value_or(""));
               }));
    family.add("dirname", on_path(path_dirname));
    family.add("extname", on_path(path_extname));
    family.add("normalize", on_path(path_normalize));
    family.add("is_absolute", immediate([](const Invocation& call) -> Result<Json> {
                   auto path = string_arg(call.args, "path");
                   if (!path) {
                       return std::unexpected(path.error());
                   }
                   return path_is_absolute(*path);
               }));
    family.add("join", immediate([](const Invocation& call) -> Result<Json> {
                   auto paths = string_list_arg(call.args, "paths");
                   if (!paths) {
                       return std::unexpected(paths.error());
                   }
                   return path_join(*paths);
               }));
    // Relative to the program's working folder.
    family.add("resolve", immediate([](const Invocation& call) -> Result<Json> {
                   auto paths = string_list_arg(call.args, "paths");
                   if (!paths) {
                       return std::unexpected(paths.error());
                   }
                   std::error_code error;
                   // The error_code form reports a failure as a refusal instead of throwing; the
                   // folder is read on each call, so changing it between calls changes the answer.
                   auto here = std::filesystem::current_path(error);
                   if (error) {
                       return std::unexpected("the working folder is unknown: " + error.message());
                   }
                   return path_resolve(here.string(), *paths);
               }));
    // Runs the same checks as resolve_directory above: a known directory name and a relative path
    // that stays within it.
    family.add("resolve_directory", immediate(resolve_directory));
    return family;
}

}  // namespace host::families
