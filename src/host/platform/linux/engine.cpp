#include "host/platform/linux/engine.h"

#include <errno.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "host/detail/engine.h"
#include "host/detail/main_thread_check.h"
#include "host/platform/linux/app_scheme.h"
#include "host/platform/linux/downloads.h"
#include "host/platform/linux/gl_driver.h"
#include "host/platform/linux/gl_driver_memo.h"
#include "host/platform/linux/memory.h"
#include "host/platform/linux/real_time.h"
#include "host/platform/linux/stderr_platform.h"

namespace host {

namespace {

std::unexpected<Error> no_display() {
    const char* name = g_getenv("DISPLAY");
    return std::unexpected(Error{name != nullptr && *name != '\0'
                                     ? "cannot open display " + std::string{name}
                                     : std::string{"cannot open display (DISPLAY is not set)"}});
}

// The engine stops the whole process when it cannot use one of its folders:
// each is made, if need be, and checked first.
std::expected<void, std::error_code> make_usable_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error && error != std::errc::file_exists) {
        return std::unexpected(error);
    }
    if (!std::filesystem::is_directory(folder, error)) {
        return std::unexpected(std::make_error_code(std::errc::not_a_directory));
    }
    if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
        return std::unexpected(std::error_code{errno, std::generic_category()});
    }
    return {};
}

// Something that is no folder has the folder's name: a file, or a link to
// nothing. That is no home the user cannot write but a fault to mend.
bool taken_by_something_else(const std::filesystem::path& folder) {
    std::error_code ignored;
    const auto type = std::filesystem::symlink_status(folder, ignored).type();
    return type != std::filesystem::file_type::none &&
           type != std::filesystem::file_type::not_found &&
           !std::filesystem::is_directory(folder, ignored);
}

struct WebContext {
    WebKitWebContext* context = nullptr;
    std::optional<BrowsingDataInMemory> in_memory;
};

WebContext context_with(WebKitWebsiteDataManager* manager,
                        std::optional<BrowsingDataInMemory> in_memory) {
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    // A window may show any page a local server sends it: keep the web
    // process confined.
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    return {context, std::move(in_memory)};
}

std::filesystem::path cache_folder(const std::string& identifier) {
    return std::filesystem::path{g_get_user_cache_dir()} / identifier;
}

// Pages' cookies, storage and cache live in folders named after the
// application, so two applications (or two identifiers) never share them.
// When the user's home cannot be written (read-only, or missing), they live
// in memory for the run alone, rather than the program not starting.
std::expected<WebContext, Error> make_web_context(const std::string& identifier) {
    auto data = std::filesystem::path{g_get_user_data_dir()} / identifier;
    auto cache = cache_folder(identifier);
    for (const auto& [folder, role] : {std::pair{data, "data"}, std::pair{cache, "cache"}}) {
        auto usable = make_usable_folder(folder);
        if (usable) {
            continue;
        }
        if (taken_by_something_else(folder)) {
            return std::unexpected(Error{"the browser " + std::string{role} + " folder " +
                                         folder.string() +
                                         " cannot be created: " + usable.error().message()});
        }
        return context_with(webkit_website_data_manager_new_ephemeral(),
                            BrowsingDataInMemory{folder, Error{usable.error().message()}});
    }
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    // Without a persistent store the engine keeps cookies in memory only.
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager), (data / "cookies.sqlite").c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return context_with(manager, std::nullopt);
}

// When its first view settings are made, the engine decides once and for all
// whether it can render into GPU buffers, and loads the GL driver to know: a
// good part of the start. Told by its variable that this renderer is off, it
// skips that and never accelerates. The variable is set for that moment alone.
void forgo_acceleration(EngineVariables& variables) {
    variables.set("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
    g_object_unref(webkit_settings_new());
    variables.give_back();
}

// Tells the engine, before GTK starts and while no other thread reads the
// environment, what it reads only as it starts (measured on WebKitGTK 2.50).
// Whether this process can show accelerated pages at all is decided once, at
// the first view settings. A web process reads from its environment, once,
// as it starts and before it loads any extension, whether the processor
// paints its layers: the window's web process, which the window's first load
// starts, finds the variable there; one started later, for another window or
// after that one ended, paints them through GL. A view's policy is read again
// whenever it changes (page_acceleration.h).
void prepare_acceleration(Engine& engine, GlDriver driver) {
    switch (acceleration_for(driver)) {
        case HardwareAcceleration::off:
            forgo_acceleration(engine.variables);
            engine.other_pages = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
            break;
        case HardwareAcceleration::compositing:
            engine.variables.set("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1");
            engine.other_pages = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
            break;
        case HardwareAcceleration::full:
            engine.other_pages = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
            break;
    }
    engine.gl_driver = std::move(driver);
}

std::expected<void, Error> set_default_icon(const Icon& icon) {
    if (icon.rgba.empty()) {
        return {};
    }
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
        return std::unexpected(Error{
            "the default window icon's " + std::to_string(icon.rgba.size()) + " bytes are not a " +
            std::to_string(icon.width) + " x " + std::to_string(icon.height) + " RGBA image"});
    }
    GBytes* pixels = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                  icon.height, icon.width * 4);
    gtk_window_set_default_icon(pixbuf);
    g_object_unref(pixbuf);
    g_bytes_unref(pixels);
    return {};
}

}  // namespace

std::expected<StartedEngine, Error> start_engine(const AppContext& context) {
    assert_main_thread();
    // A write to a pipe whose reader has gone then fails with EPIPE, which the
    // writer handles, instead of ending the program.
    signal(SIGPIPE, SIG_IGN);
    // Before GTK starts, which may already have something to say (a module
    // the desktop names that is not installed): a standard error that nobody
    // reads must not hold the main thread back even then.
    take_over_stderr();
    bound_real_time_work();
    // The window class and the name the desktop shows come from the
    // application, not from the executable's file name. Both parts of the
    // class are the identifier, which also names the desktop entry, so that
    // docks and task bars group the window with its launcher.
    g_set_prgname(context.settings.identifier.c_str());
    g_set_application_name(context.settings.product_name.c_str());
    // The engine's cache folder, checked below, also keeps what the start
    // found of the GL driver.
    const auto memo = cache_folder(context.settings.identifier) / "gl-driver.json";
    auto driver = find_gl_driver(memo);
    auto engine = std::make_shared<Engine>();
    prepare_acceleration(*engine, std::move(driver.driver));
    // No command line is handed to GTK: the program reads none.
    if (!gtk_init_check(nullptr, nullptr)) {
        return no_display();
    }
    gdk_set_program_class(context.settings.identifier.c_str());
    map_large_allocations_apart();

    if (auto icon = set_default_icon(context.default_window_icon); !icon) {
        return std::unexpected(icon.error());
    }
    auto web_context = make_web_context(context.settings.identifier);
    if (!web_context) {
        return std::unexpected(web_context.error());
    }
    engine->web_context = web_context->context;
    if (driver.identity) {
        remember_gl_driver(memo, *driver.identity, engine->gl_driver);
    }
    register_app_scheme(engine->web_context, context.assets);
    watch_downloads(engine->web_context);
    return StartedEngine{std::move(engine), std::move(web_context->in_memory)};
}

}  // namespace host
