// The window family: what a window is like now, as the display sees it, and
// one toggle. The window is the caller's unless the call names another.

#include <functional>
#include <utility>

#include "host/args.h"
#include "host/detail/core.h"
#include "host/families/json_forms.h"
#include "host/families/makers.h"
#include "host/families/native.h"

namespace host::families {

namespace {

using Query = std::function<Result<Json>(const WindowState&)>;

// A query of one of the facts the toolkit already holds.
template <typename Fact>
Query fact(Fact WindowFacts::*member) {
    // Reads the whole facts snapshot and returns one member as JSON, so each simple query needs
    // only a pointer to that member.
    return [member](const WindowState& window) { return Json(window_facts(window).*member); };
}

// A position on the screen, where the display server tells it.
Result<Json> on_screen(const std::function<Position()>& position) {
    // When the display server does not tell positions, the query is refused before position is
    // ever called.
    if (auto known = screen_positions_known(); !known) {
        return std::unexpected(known.error());
    }
    return to_json(position());
}

// Each pair becomes one command. Sizes skip on_screen because they are answered whether or not
// screen positions are known.
const std::pair<const char*, Query> window_queries[] = {
    {"title", fact(&WindowFacts::title)},
    {"inner_position",
     [](const WindowState& w) { return on_screen([&] { return inner_position(w); }); }},
    {"inner_size", [](const WindowState& w) { return to_json(window_facts(w).inner_size); }},
    {"outer_position",
     [](const WindowState& w) { return on_screen([&] { return outer_area(w).position; }); }},
    {"outer_size", [](const WindowState& w) { return to_json(outer_area(w).size); }},
    {"scale_factor", fact(&WindowFacts::scale_factor)},
    {"is_focused", fact(&WindowFacts::focused)},
    {"is_maximized", fact(&WindowFacts::maximized)},
    {"is_minimized", fact(&WindowFacts::minimized)},
    {"is_visible", fact(&WindowFacts::visible)},
    {"is_decorated", fact(&WindowFacts::decorated)},
    {"is_resizable", fact(&WindowFacts::resizable)},
    {"is_closable", fact(&WindowFacts::closable)},
    {"is_minimizable", fact(&WindowFacts::minimizable)},
    {"is_maximizable", fact(&WindowFacts::maximizable)},
    {"is_enabled", fact(&WindowFacts::enabled)},
    {"is_always_on_top", fact(&WindowFacts::always_on_top)},
    {"is_fullscreen", fact(&WindowFacts::fullscreen)},
    {"theme",
     [](const WindowState& w) { return Json(window_theme(w) == Theme::Dark ? "dark" : "light"); }},
};

// No monitor becomes JSON null instead of an error.
Json monitor_or_null(const std::optional<MonitorFacts>& monitor) {
    return monitor ? to_json(*monitor) : Json(nullptr);
}

// Operations that exist only where windows are mobile activities and scenes.
CommandHandler mobile_only(std::string operation, std::string platform) {
    // The call's arguments are ignored; every call fails with the same message.
    return immediate([operation = std::move(operation),
                      platform = std::move(platform)](const Invocation&) -> Result<Json> {
        return std::unexpected(operation + " is only available on " + platform);
    });
}

}  // namespace

Result<std::shared_ptr<WindowState>> target_window(const Invocation& call,
                                                   std::string_view argument) {
    // The argument holding the label is chosen by the caller of this function.
    auto label = optional_string_arg(call.args, argument);
    if (!label) {
        return std::unexpected(label.error());
    }
    // An absent or null label means the caller's own window, and a window without a native part is
    // treated as missing.
    const auto& name = label->value_or(call.caller.window);
    auto window = core_of(call.app)->windows.find(name);
    if (!window || !window->native) {
        return std::unexpected("there is no window labelled \"" + name + "\"");
    }
    return window;
}

CommandFamily window_family() {
    CommandFamily family{"window"};
    for (const auto& [name, query] : window_queries) {
        // Every query first resolves its target window, so a bad label fails the same way across
        // all of them.
        family.add(name, immediate([query](const Invocation& call) -> Result<Json> {
                       auto window = target_window(call);
                       if (!window) {
                           return std::unexpected(window.error());
                       }
                       return query(**window);
                   }));
    }
    family.add("get_all_windows", immediate([](const Invocation& call) -> Result<Json> {
                   auto labels = Json::array();
                   for (const auto& window : core_of(call.app)->windows.all()) {
                       // Only labels are listed; the window's state is not read.
                       labels.push_back(window->label);
                   }
                   return labels;
               }));
    family.add("available_monitors", immediate([](const Invocation&) -> Result<Json> {
                   auto monitors = Json::array();
                   for (const auto& monitor : all_monitors()) {
                       monitors.push_back(to_json(monitor));
                   }
                   return monitors;
               }));
    family.add("primary_monitor", immediate([](const Invocation&) -> Result<Json> {
                   // With no primary monitor the answer is null.
                   return monitor_or_null(primary_monitor());
               }));
    family.add("current_monitor", immediate([](const Invocation& call) -> Result<Json> {
                   auto window = target_window(call);
                   if (!window) {
                       return std::unexpected(window.error());
                   }
                   return monitor_or_null(window_monitor(**window));
               }));
    family.add("monitor_from_point", immediate([](const Invocation& call) -> Result<Json> {
                   auto x = number_arg(call.args, "x");
                   auto y = number_arg(call.args, "y");
                   if (!x || !y) {
                       // When both coordinates are bad, x's error is the one reported.
                       return std::unexpected(!x ? x.error() : y.error());
                   }
                   // rounded(*x, *y) makes the point that monitor_at looks up; a point on no
                   // monitor gives null.
                   return monitor_or_null(monitor_at(rounded(*x, *y)));
               }));
    family.add("cursor_position", immediate([](const Invocation&) -> Result<Json> {
                   // The cursor is a screen position too, so it is refused where the display
                   // server does not tell positions.
                   return on_screen(cursor_position);
               }));
    family.add("internal_toggle_maximize", immediate([](const Invocation& call) -> Result<Json> {
                   auto window = target_window(call);
                   if (!window) {
                       return std::unexpected(window.error());
                   }
                   // A window that cannot be maximised is refused up front, so toggle_maximize
                   // never runs on it.
                   if (!window_facts(**window).maximizable) {
                       return std::unexpected("the window \"" + (*window)->label +
                                              "\" cannot be maximised");
                   }
                   toggle_maximize(**window);
                   return nullptr;
               }));
    // These commands exist only to fail with a message naming the one platform where each applies.
    family.add("activity_name", mobile_only("activity_name", "Android"));
    family.add("scene_identifier", mobile_only("scene_identifier", "iOS"));
    return family;
}

}  // namespace host::families
