// The app family: what the application is, from its compiled-in context.

#include <string>

#include "host/families/events.h"
#include "host/families/makers.h"
#include "host/families/native.h"

namespace host::families {

namespace {

// The version of the host itself, whatever application it carries.
constexpr const char* host_version = "1.0.0";

std::string version_text(const SemVer& version) {
    auto text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                std::to_string(version.patch);
    if (!version.pre_release.empty()) {
        text += "-" + version.pre_release;
    }
    if (!version.build.empty()) {
        text += "+" + version.build;
    }
    return text;
}

// The one event of the application's own that pages may listen to: the
// desktop went from a light theme to a dark one or back. Its payload is
// {"theme": "light"} or {"theme": "dark"}.
constexpr const char* theme_changed = "themeChanged";

void watch_theme_once(const std::shared_ptr<FamilyState>& state) {
    if (state->watching_theme) {
        return;
    }
    state->watching_theme = true;
    // The state outlives every watch: the families live as long as the process.
    watch_theme([raw = state.get()](Theme theme) {
        deliver(raw->app_listeners, theme_changed,
                {{"theme", theme == Theme::Dark ? "dark" : "light"}});
    });
}

CommandHandler answer(Json (*value)(const AppContext&)) {
    return immediate(
        [value](const Invocation& call) -> Result<Json> { return value(call.app.context()); });
}

}  // namespace

CommandFamily app_family(std::shared_ptr<FamilyState> state) {
    CommandFamily family{"app"};
    family.add("name",
               answer([](const AppContext& context) { return Json(context.package.name); }));
    family.add("version", answer([](const AppContext& context) {
                   return Json(version_text(context.package.version));
               }));
    family.add("identifier",
               answer([](const AppContext& context) { return Json(context.settings.identifier); }));
    family.add("host_version", answer([](const AppContext&) { return Json(host_version); }));
    // The program runs from wherever it was put; the host knows of no package
    // format it was installed from.
    family.add("bundle_type", answer([](const AppContext&) { return Json(nullptr); }));
    family.add("supports_multiple_windows", answer([](const AppContext&) { return Json(true); }));
    family.add("register_listener", immediate([state](const Invocation& call) -> Result<Json> {
                   auto event = string_arg(call.args, "event");
                   auto handler = event ? integer_arg(call.args, "handler", 0, largest_id)
                                        : std::unexpected(event.error());
                   if (!handler) {
                       return std::unexpected(handler.error());
                   }
                   if (*event != theme_changed) {
                       return std::unexpected("the application sends no event \"" + *event +
                                              "\"; it sends \"" + theme_changed + "\"");
                   }
                   watch_theme_once(state);
                   auto id = state->app_listeners.add(
                       std::move(*event), page_of(call.caller), call.caller.window,
                       call.callback(static_cast<std::uint64_t>(*handler)));
                   if (!id) {
                       return std::unexpected(id.error());
                   }
                   return *id;
               }));
    family.add("remove_listener", immediate([state](const Invocation& call) -> Result<Json> {
                   auto event = string_arg(call.args, "event");
                   auto id = event ? integer_arg(call.args, "id", 0, largest_id)
                                   : std::unexpected(event.error());
                   if (!id) {
                       return std::unexpected(id.error());
                   }
                   if (!state->app_listeners.remove(page_of(call.caller), *event,
                                                    static_cast<std::uint64_t>(*id))) {
                       return std::unexpected("this page has no listener " + std::to_string(*id) +
                                              " of \"" + *event + "\"");
                   }
                   return nullptr;
               }));
    family.on_page_gone(
        [state](const Caller& page) { state->app_listeners.remove_page(page_of(page)); });
    return family;
}

}  // namespace host::families
