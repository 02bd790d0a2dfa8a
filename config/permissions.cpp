#include "config/permissions.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"

namespace config {

namespace {

using Names = std::vector<std::string_view>;

// A family as its operations and the operations its default set allows.
struct FamilyData {
    std::string_view key;
    Names operations;
    Names defaults;
};

// A family whose default set allows every one of its operations.
FamilyData whole(std::string_view key, Names operations) {
    return {key, operations, std::move(operations)};
}

const std::vector<FamilyData>& families() {
    static const std::vector<FamilyData> data = {
        {"core:app",
         {"app_hide", "app_show", "bundle_type", "default_window_icon",
          "fetch_data_store_identifiers", "host_version", "identifier", "name", "register_listener",
          "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
          "supports_multiple_windows", "version"},
         {"bundle_type", "host_version", "identifier", "name", "register_listener",
          "remove_listener", "supports_multiple_windows", "version"}},
        whole("core:event", {"emit", "emit_to", "listen", "unlisten"}),
        whole("core:image", {"from_bytes", "from_path", "new", "rgba", "size"}),
        whole("core:menu", {"append",
                            "create_default",
                            "get",
                            "insert",
                            "is_checked",
                            "is_enabled",
                            "items",
                            "new",
                            "popup",
                            "prepend",
                            "remove",
                            "remove_at",
                            "set_accelerator",
                            "set_as_app_menu",
                            "set_as_help_menu_for_nsapp",
                            "set_as_window_menu",
                            "set_as_windows_menu_for_nsapp",
                            "set_checked",
                            "set_enabled",
                            "set_icon",
                            "set_text",
                            "text"}),
        whole("core:path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize",
                            "resolve", "resolve_directory"}),
        whole("core:resources", {"close"}),
        whole("core:tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                            "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                            "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}),
        {"core:webview",
         {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
          "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
          "set_webview_background_color", "set_webview_focus", "set_webview_position",
          "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide",
          "webview_position", "webview_show", "webview_size"},
         {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"core:window",
         {"activity_name",
          "available_monitors",
          "center",
          "close",
          "create",
          "current_monitor",
          "cursor_position",
          "destroy",
          "get_all_windows",
          "hide",
          "inner_position",
          "inner_size",
          "internal_toggle_maximize",
          "is_always_on_top",
          "is_closable",
          "is_decorated",
          "is_enabled",
          "is_focused",
          "is_fullscreen",
          "is_maximizable",
          "is_maximized",
          "is_minimizable",
          "is_minimized",
          "is_resizable",
          "is_visible",
          "maximize",
          "minimize",
          "monitor_from_point",
          "outer_position",
          "outer_size",
          "primary_monitor",
          "request_user_attention",
          "scale_factor",
          "scene_identifier",
          "set_always_on_bottom",
          "set_always_on_top",
          "set_background_color",
          "set_badge_count",
          "set_badge_label",
          "set_closable",
          "set_content_protected",
          "set_cursor_grab",
          "set_cursor_icon",
          "set_cursor_position",
          "set_cursor_visible",
          "set_decorations",
          "set_effects",
          "set_enabled",
          "set_focus",
          "set_focusable",
          "set_fullscreen",
          "set_icon",
          "set_ignore_cursor_events",
          "set_max_size",
          "set_maximizable",
          "set_min_size",
          "set_minimizable",
          "set_overlay_icon",
          "set_position",
          "set_progress_bar",
          "set_resizable",
          "set_shadow",
          "set_simple_fullscreen",
          "set_size",
          "set_size_constraints",
          "set_skip_taskbar",
          "set_theme",
          "set_title",
          "set_title_bar_style",
          "set_visible_on_all_workspaces",
          "show",
          "start_dragging",
          "start_resize_dragging",
          "theme",
          "title",
          "toggle_maximize",
          "unmaximize",
          "unminimize"},
         {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
          "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
          "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
          "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
          "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
          "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
          "scale_factor",       "scene_identifier",   "theme",           "title"}},
        {"shell", {"execute", "kill", "open", "spawn", "stdin_write"}, {"open"}},
    };
    return data;
}

// The default sets of the nine core families, in the capability's order;
// together they are the default set of the family `core`.
const Names core_defaults = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default",
};

// "set_title" gives "set-title".
std::string dashed(std::string_view operation) {
    std::string name{operation};
    std::ranges::replace(name, '_', '-');
    return name;
}

host::FamilyPermissions family_permissions(const FamilyData& family) {
    host::FamilyPermissions permissions{std::string{family.key}, {}, {}};
    for (auto operation : family.operations) {
        permissions.permissions.push_back(
            {"allow-" + dashed(operation), {std::string{operation}}, {}});
        permissions.permissions.push_back(
            {"deny-" + dashed(operation), {}, {std::string{operation}}});
    }
    for (auto operation : family.defaults) {
        permissions.default_set.push_back("allow-" + dashed(operation));
    }
    return permissions;
}

}  // namespace

host::PermissionCatalogue permission_catalogue() {
    host::PermissionCatalogue catalogue;
    catalogue.push_back({"core", {}, {core_defaults.begin(), core_defaults.end()}});
    for (const auto& family : families()) {
        catalogue.push_back(family_permissions(family));
    }
    return catalogue;
}

host::Capability capability() {
    return host::Capability{
        .windows = {std::string(main_window_label)},
        .webviews = {},
        .local_pages = true,
        .remote_origins = {"http://127.0.0.1:*"},
        .permissions = {core_defaults.begin(), core_defaults.end()},
    };
}

}  // namespace config
