// The program's own policy, as the configuration resolves it: the catalogue
// and the grant table against the lists of what pages may and may not call,
// and the calls pages of the main window make.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/application_context.h"
#include "config/permissions.h"
#include "url/url.h"

namespace {

// "family: a b c" for each family, as full operation names.
std::set<std::string> operations(const std::vector<std::string>& lines) {
    // Turns "family: a b" into "plugin:family|a" and "plugin:family|b". The first word of each
    // line is taken as the family, so every line must start with a non-empty word ending in a
    // colon.
    std::set<std::string> names;
    for (const auto& line : lines) {
        std::istringstream words{line};
        std::string family;
        words >> family;
        family.pop_back();  // the ':'
        for (std::string operation; words >> operation;) {
            names.insert("plugin:" + family + "|" + operation);
        }
    }
    return names;
}

// The operations that pages of the main window may call. Per family there are 8, 4, 5, 22, 8, 1,
// 12, 4 and 28 names, 92 in all, which the default-set sizes and the grant-table size below must
// match.
const std::set<std::string> granted = operations({
    "app: bundle_type identifier name register_listener remove_listener "
    "supports_multiple_windows host_version version",
    "event: emit emit_to listen unlisten",
    "image: from_bytes from_path new rgba size",
    "menu: append create_default get insert is_checked is_enabled items new popup prepend remove "
    "remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
    "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text",
    "path: basename dirname extname is_absolute join normalize resolve resolve_directory",
    "resources: close",
    "tray: get_by_id new remove_by_id set_icon set_icon_as_template set_icon_with_as_template "
    "set_menu set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible",
    "webview: get_all_webviews internal_toggle_devtools webview_position webview_size",
    "window: activity_name available_monitors current_monitor cursor_position get_all_windows "
    "inner_position inner_size internal_toggle_maximize is_always_on_top is_closable "
    "is_decorated is_enabled is_focused is_fullscreen is_maximizable is_maximized "
    "is_minimizable is_minimized is_resizable is_visible monitor_from_point outer_position "
    "outer_size primary_monitor scale_factor scene_identifier theme title",
});

// The operations no page may call: 7 of app, 14 of webview, 50 of window and 5 of shell, 76 in
// all. Together with the 92 granted they make the catalogue's 168 operations.
const std::set<std::string> refused = operations({
    "app: app_hide app_show default_window_icon fetch_data_store_identifiers remove_data_store "
    "set_app_theme set_dock_visibility",
    "webview: clear_all_browsing_data create_webview create_webview_window print reparent "
    "set_webview_auto_resize set_webview_background_color set_webview_focus "
    "set_webview_position set_webview_size set_webview_zoom webview_close webview_hide "
    "webview_show",
    "window: center close create destroy hide maximize minimize request_user_attention "
    "set_always_on_bottom set_always_on_top set_background_color set_badge_count "
    "set_badge_label set_closable set_content_protected set_cursor_grab set_cursor_icon "
    "set_cursor_position set_cursor_visible set_decorations set_effects set_enabled set_focus "
    "set_focusable set_fullscreen set_icon set_ignore_cursor_events set_max_size "
    "set_maximizable set_min_size set_minimizable set_overlay_icon set_position "
    "set_progress_bar set_resizable set_shadow set_simple_fullscreen set_size "
    "set_size_constraints set_skip_taskbar set_theme set_title set_title_bar_style "
    "set_visible_on_all_workspaces show start_dragging start_resize_dragging toggle_maximize "
    "unmaximize unminimize",
    "shell: execute kill open spawn stdin_write",
});

// Builds the policy once, on first use, and shares it across the tests. If the context fails to
// build, a non-fatal failure is recorded and an empty Policy is kept, so later checks fail on its
// contents. The policy is moved out of the local context, which is dropped afterwards.
const host::Policy& policy() {
    static const host::Policy made = [] {
        auto context = config::application_context();
        if (!context) {
            ADD_FAILURE() << context.error().message;
            return host::Policy{};
        }
        return std::move(context->policy);
    }();
    return made;
}

// The call family of a key, as names are written.
std::string call_family(const std::string& key) {
    // The lists above use the family "app" for the catalogue key "core:app", so the comparison in
    // the next test holds only if this call maps one onto the other.
    return std::string{host::call_family(key)};
}

// Walks every permission of every family. Each permission names exactly one operation: in allow
// for names starting "allow-", in deny otherwise, with the other list empty.
TEST(Policy, TheCatalogueDefinesEveryOperationWithItsTwoPermissions) {
    const auto& catalogue = policy().catalogue;
    std::vector<std::string> keys;
    std::size_t operation_count = 0;
    std::size_t permission_count = 0;
    std::set<std::string> all;
    for (const auto& family : catalogue) {
        keys.push_back(family.key);
        permission_count += family.permissions.size();
        for (const auto& permission : family.permissions) {
            bool allows = permission.name.starts_with("allow-");
            const auto& named = allows ? permission.allow : permission.deny;
            ASSERT_EQ(named.size(), 1U) << permission.name;
            EXPECT_TRUE((allows ? permission.deny : permission.allow).empty()) << permission.name;
            std::string dashed = named[0];
            std::ranges::replace(dashed, '_', '-');
            // The expected name is the prefix plus the operation with underscores turned to
            // dashes: set_always_on_top gives "allow-set-always-on-top" or
            // "deny-set-always-on-top".
            EXPECT_EQ(permission.name, (allows ? "allow-" : "deny-") + dashed);
            // Only allow permissions are counted and collected, so an operation that has both of
            // its permissions is counted once.
            if (allows) {
                ++operation_count;
                all.insert("plugin:" + call_family(family.key) + "|" + named[0]);
            }
        }
    }
    // These are vectors, so the catalogue's order is checked as well as its keys.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                        "core:resources", "core:tray", "core:webview", "core:window", "shell"}));
    // 92 granted plus 76 refused.
    EXPECT_EQ(operation_count, 168U);
    // Two per operation, allow and deny: 2 x 168.
    EXPECT_EQ(permission_count, 336U);
    std::set<std::string> expected = granted;
    expected.insert(refused.begin(), refused.end());
    // Every catalogued operation must be in one of the two lists, and every listed name must be in
    // the catalogue.
    EXPECT_EQ(all, expected);
}

// Maps each family key to its default set. A key missing from the catalogue reads as an empty
// vector through operator[], so it fails the size checks instead of throwing.
TEST(Policy, EachFamilyHasTheDefaultSetItShould) {
    std::map<std::string, std::vector<std::string>> defaults;
    for (const auto& family : policy().catalogue) {
        defaults[family.key] = family.default_set;
    }
    // The "core" default set lists the other families' default sets, in this order, not
    // operations.
    EXPECT_EQ(defaults["core"],
              (std::vector<std::string>{
                  "core:path:default", "core:event:default", "core:window:default",
                  "core:webview:default", "core:app:default", "core:image:default",
                  "core:resources:default", "core:menu:default", "core:tray:default"}));
    EXPECT_EQ(defaults["shell"], std::vector<std::string>{"allow-open"});
    // Each size equals the number of granted names of that family in `granted`, for example 22 for
    // menu.
    const std::map<std::string, std::size_t> sizes = {
        {"core:app", 8},   {"core:event", 4},   {"core:image", 5},
        {"core:menu", 22}, {"core:path", 8},    {"core:resources", 1},
        {"core:tray", 12}, {"core:webview", 4}, {"core:window", 28}};
    for (const auto& [key, size] : sizes) {
        EXPECT_EQ(defaults[key].size(), size) << key;
    }
}

// For each granted name there must be two entries, both for the window labelled "principale" and
// for no webview; the second one also admits remote pages.
TEST(Policy, TheGrantTableHoldsExactlyTheGrantedOperationsEachWithTheTwoEntries) {
    const auto& table = policy().grants;
    std::set<std::string> names;
    for (const auto& [name, entries] : table) {
        names.insert(name);
        ASSERT_EQ(entries.size(), 2U) << name;
        // Local pages first, then remote pages of the loopback address.
        EXPECT_FALSE(entries[0].remote) << name;
        // An ASSERT, since the loops below dereference remote.
        ASSERT_TRUE(entries[1].remote) << name;
        for (const auto& entry : entries) {
            ASSERT_EQ(entry.windows.size(), 1U) << name;
            EXPECT_EQ(entry.windows[0].text(), "principale") << name;
            EXPECT_TRUE(entry.webviews.empty()) << name;
        }
        for (std::string_view address : {"http://127.0.0.1:1/", "http://127.0.0.1:65535/x?y#z"}) {
            EXPECT_TRUE(entries[1].remote->matches(*url::parse(address))) << name;
        }
        for (std::string_view address : {"http://localhost:1/", "https://127.0.0.1:1/"}) {
            EXPECT_FALSE(entries[1].remote->matches(*url::parse(address))) << name;
        }
    }
    // 92, the sum of the per-family counts in `granted`.
    EXPECT_EQ(table.size(), 92U);
    EXPECT_EQ(names, granted);
    for (const auto& name : refused) {
        EXPECT_FALSE(table.contains(name)) << name;
    }
}

// The calls the main window's pages make, decided by the program's policy.
TEST(Policy, PagesOfTheMainWindowGetTheGrantedOperationsAndNoOther) {
    // Four pages: the app scheme's own index, the loopback server over http, and two near misses,
    // one by host name and one by scheme.
    const auto waiting = *url::parse("app://local/index.html");
    const auto server = *url::parse("http://127.0.0.1:8123/a/b?x=1#y");
    const auto localhost = *url::parse("http://localhost:8123/");
    const auto secure = *url::parse("https://127.0.0.1:8123/");
    const host::CallingPage pages[] = {{host::PageKind::local, waiting},
                                       {host::PageKind::remote, server},
                                       {host::PageKind::remote, localhost},
                                       {host::PageKind::remote, secure}};
    // The grants name only the window "principale", so the second caller is expected to be refused
    // every operation.
    const host::Caller main{"principale", "principale", 1};
    const host::Caller other{"autre", "autre", 2};
    for (const auto& page : pages) {
        // Only the first two pages are admitted; they are identified by their address within the
        // array.
        const bool admitted = &page == &pages[0] || &page == &pages[1];
        for (const auto& name : granted) {
            EXPECT_EQ(host::decide(policy(), name, main, &page),
                      admitted ? host::Gate::granted : host::Gate::refused)
                << name << " from " << page.address.href();
            EXPECT_EQ(host::decide(policy(), name, other, &page), host::Gate::refused) << name;
        }
        for (const auto& name : refused) {
            EXPECT_EQ(host::decide(policy(), name, main, &page), host::Gate::refused)
                << name << " from " << page.address.href();
        }
        // A name not of the "plugin:family|operation" form gets its own answer, distinct from a
        // refusal.
        EXPECT_EQ(host::decide(policy(), "version", main, &page), host::Gate::not_a_plugin);
    }
}

}  // namespace

namespace {

// Exactly two scripts are expected: the host's script API at index 0, then the shell facility's
// script, with global_bridge set.
TEST(BridgeScripts, TheHostScriptApiComesFirstThenTheFacilitys) {
    auto context = config::application_context();
    ASSERT_TRUE(context) << context.error().message;
    ASSERT_EQ(context->bridge_scripts.size(), 2U);
    EXPECT_NE(context->bridge_scripts[0].find("Object.defineProperty(window, \"__hote__\""),
              std::string_view::npos);
    EXPECT_NE(
        context->bridge_scripts[1].find("bridge.shell = {Child, Command, EventEmitter, open}"),
        std::string_view::npos);
    EXPECT_TRUE(context->settings.global_bridge);
}

}  // namespace
