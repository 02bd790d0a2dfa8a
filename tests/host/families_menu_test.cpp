// The menu family: menus built, read back and changed, then shown as the
// window's menu bar and as a pop-up, as GTK widgets.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "families_harness.h"
#include "host/detail/core.h"
#include "host/detail/window_state.h"
#include "host/platform/linux/native_window.h"

namespace {

// Wraps a value as a successful answer of Families::call.
Json ok(Json value) {
    return {{"ok", std::move(value)}};
}

// Wraps a text as a refused answer of Families::call.
Json error(const std::string& text) {
    return {{"error", text}};
}

// Searches depth first for the first widget of `type`: the widget itself, then each container's
// children in order, and answers null when nothing matches. g_list_free frees only the list that
// gtk_container_get_children made, not the children in it.
GtkWidget* find_widget(GtkWidget* widget, GType type) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) {
        return widget;
    }
    if (!GTK_IS_CONTAINER(widget)) {
        return nullptr;
    }
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
        found = find_widget(GTK_WIDGET(child->data), type);
    }
    g_list_free(children);
    return found;
}

// The labels of a menu shell's items, submenus as {label: [...]}; a
// separator is "-"; a check item's label is followed by " [x]" or " [ ]",
// and an insensitive item's by " (off)".
Json labels_of(GtkWidget* shell) {
    Json labels = Json::array();
    GList* items = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* item = items; item != nullptr; item = item->next) {
        GtkWidget* widget = GTK_WIDGET(item->data);
        if (GTK_IS_SEPARATOR_MENU_ITEM(widget)) {
            labels.push_back("-");
            continue;
        }
        // gtk_menu_item_get_label can answer null. It is read twice so that a null never reaches
        // the std::string.
        std::string label = gtk_menu_item_get_label(GTK_MENU_ITEM(widget)) != nullptr
                                ? gtk_menu_item_get_label(GTK_MENU_ITEM(widget))
                                : "";
        if (label.empty()) {  // an icon item: the label sits in a box beside the image
            // find_widget answers the first label below the item, which for an icon item is the
            // one in the box beside its image.
            auto* inner = GTK_LABEL(find_widget(widget, GTK_TYPE_LABEL));
            label = std::string{gtk_label_get_text(inner)} + " (icon)";
        }
        if (GTK_IS_CHECK_MENU_ITEM(widget)) {
            label += gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)) ? " [x]" : " [ ]";
        }
        if (!gtk_widget_get_sensitive(widget)) {
            label += " (off)";
        }
        // A submenu becomes an object whose one key is the item's label and whose value is the
        // submenu's own labels, so nesting shows as nested arrays.
        if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget))) {
            labels.push_back({{label, labels_of(submenu)}});
        } else {
            labels.push_back(label);
        }
    }
    g_list_free(items);
    return labels;
}

Json menu_bar(Families& families) {
    // Runs every pending main-loop event without blocking, so changes the calls queued reach the
    // widgets before the bar is read. It answers null when the window "principale" has no menu
    // bar.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    auto window = host::core_of(families.app())->windows.find("principale");
    GtkWidget* bar = find_widget(window->native->window, GTK_TYPE_MENU_BAR);
    return bar != nullptr ? labels_of(bar) : Json(nullptr);
}

// Makes an item and answers its id.
Json make(Families& families, const char* kind, Json options) {
    // Answers the new item's rid, or null when the call is refused, since a missing "ok" reads as
    // null.
    return families.call("menu", "new",
                         {{"kind", kind}, {"options", std::move(options)}})["ok"]["rid"];
}

TEST(MenuFamily, BuildsMenusAndReadsThemBack) {
    // Builds one submenu in a menu and changes it call by call. The expected table below follows
    // the same order of changes.
    auto run = with_window([](Families& families) {
        Json a;
        auto menu = make(families, "Menu", {{"id", "barre"}});
        auto open = make(families, "MenuItem",
                         {{"id", "ouvrir"}, {"text", "Ouvrir"}, {"accelerator", "CmdOrCtrl+O"}});
        auto automatic = make(families, "Check", {{"text", "Auto"}, {"checked", true}});
        auto line = make(families, "Predefined", {{"item", "Separator"}});
        auto quit = make(families, "Predefined", {{"item", "Quit"}, {"text", "Quitter"}});
        // `file` holds open, line and quit. The insert at position 1 below puts automatic after
        // open, so `file` reads open, auto, line, quit.
        auto file = make(families, "Submenu",
                         {{"id", "fichier"}, {"text", "Fichier"}, {"items", {open, line, quit}}});
        a["append"] = families.call("menu", "append", {{"rid", menu}, {"items", {file}}});
        a["insert"] = families.call("menu", "insert",
                                    {{"rid", file}, {"items", {automatic}}, {"position", 1}});
        a["menu items"] = families.call("menu", "items", {{"rid", menu}});
        a["file items"] = families.call("menu", "items", {{"rid", file}});
        // get looks through submenus too: "ouvrir" lies in `file`, one level below `menu`.
        a["get nested"] = families.call("menu", "get", {{"rid", menu}, {"id", "ouvrir"}});
        a["get missing"] = families.call("menu", "get", {{"rid", menu}, {"id", "rien"}});
        a["text"] = families.call("menu", "text", {{"rid", quit}});
        families.call("menu", "set_text", {{"rid", open}, {"text", "Ouvrir…"}});
        a["text after"] = families.call("menu", "text", {{"rid", open}});
        a["checked"] = families.call("menu", "is_checked", {{"rid", automatic}});
        families.call("menu", "set_checked", {{"rid", automatic}, {"checked", false}});
        a["checked after"] = families.call("menu", "is_checked", {{"rid", automatic}});
        families.call("menu", "set_enabled", {{"rid", open}, {"enabled", false}});
        a["enabled after"] = families.call("menu", "is_enabled", {{"rid", open}});
        // Position 2 of open, auto, line, quit is the separator, whose description is the answer.
        // A position past the end answers null, not an error.
        a["remove_at"] = families.call("menu", "remove_at", {{"rid", file}, {"position", 2}});
        a["remove_at past the end"] =
            families.call("menu", "remove_at", {{"rid", file}, {"position", 9}});
        // The second remove of the same item is refused, since the first has taken it out.
        a["remove"] = families.call("menu", "remove", {{"rid", file}, {"item", automatic}});
        a["remove again"] = families.call("menu", "remove", {{"rid", file}, {"item", automatic}});
        // After the prepend, `file` reads auto, open, quit.
        families.call("menu", "prepend", {{"rid", file}, {"items", {automatic}}});
        a["final"] = families.call("menu", "items", {{"rid", file}});
        a["ids"] = {{"menu", menu}, {"open", open}, {"auto", automatic},
                    {"line", line}, {"quit", quit}, {"file", file}};
        return a;
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    const auto& id = a["ids"];
    // The answer expected for one item. Items made without an "id" are listed under their rid as
    // text, which own_id gives.
    auto item = [&](const char* name, const char* item_id, const char* kind) {
        return Json{{"rid", id[name]}, {"id", item_id}, {"kind", kind}};
    };
    auto own_id = [&](const char* name) { return id[name].dump(); };
    struct Case {
        const char* what;
        Json answer;
    };
    const Case cases[] = {
        {"append", ok(nullptr)},
        {"insert", ok(nullptr)},
        {"menu items", ok({item("file", "fichier", "Submenu")})},
        {"file items",
         ok({item("open", "ouvrir", "MenuItem"), item("auto", own_id("auto").c_str(), "Check"),
             item("line", own_id("line").c_str(), "Predefined"),
             item("quit", own_id("quit").c_str(), "Predefined")})},
        {"get nested", ok(item("open", "ouvrir", "MenuItem"))},
        {"get missing", ok(nullptr)},
        {"text", ok("Quitter")},
        {"text after", ok("Ouvrir…")},
        {"checked", ok(true)},
        {"checked after", ok(false)},
        {"enabled after", ok(false)},
        {"remove_at", ok(item("line", own_id("line").c_str(), "Predefined"))},
        {"remove_at past the end", ok(nullptr)},
        {"remove", ok(nullptr)},
        {"remove again", error("the item is not in this menu")},
        {"final",
         ok({item("auto", own_id("auto").c_str(), "Check"), item("open", "ouvrir", "MenuItem"),
             item("quit", own_id("quit").c_str(), "Predefined")})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a[c.what], c.answer) << c.what;
    }
}

TEST(MenuFamily, RefusesWhatAMenuCannotBe) {
    auto run = with_window([](Families& families) {
        auto menu = make(families, "Menu", Json::object());
        auto other = make(families, "Menu", Json::object());
        auto outer = make(families, "Submenu", {{"text", "A"}});
        // `inner` holds `outer`, so appending `inner` to `outer` below would make `outer` hold
        // itself through `inner`.
        auto inner = make(families, "Submenu", {{"text", "B"}, {"items", {outer}}});
        auto plain = make(families, "MenuItem", {{"text", "C"}});
        Json a = Json::array();
        // Each call pushes its answer, so `a` lines up with `expected` below.
        auto call = [&](const char* operation, Json args) {
            a.push_back(families.call("menu", operation, std::move(args)));
        };
        call("append", {{"rid", menu}, {"items", {other}}});
        call("append", {{"rid", outer}, {"items", {inner}}});
        call("append", {{"rid", plain}, {"items", {menu}}});
        // An empty menu has only position 0, hence "from 0 to 0".
        call("insert", {{"rid", menu}, {"items", {plain}}, {"position", 1}});
        call("set_checked", {{"rid", plain}, {"checked", true}});
        call("set_accelerator", {{"rid", plain}, {"accelerator", "Ctrl+Hyper+K"}});
        call("set_accelerator", {{"rid", plain}, {"accelerator", "Ctrl+"}});
        call("set_icon", {{"rid", plain}, {"icon", 1}});
        call("text", {{"rid", menu}});
        call("new", {{"kind", "Predefined"}, {"options", {{"item", "Services"}}}});
        call("new", {{"kind", "Toggle"}});
        call("new", {{"kind", "MenuItem"}, {"options", Json::object()}});
        call("set_as_window_menu", {{"rid", outer}});
        call("set_as_help_menu_for_nsapp", {{"rid", outer}});
        call("set_as_windows_menu_for_nsapp", {{"rid", outer}});
        call("items", {{"rid", 99999}});
        call("popup", {{"rid", menu}});
        return a;
    });
    ASSERT_TRUE(run.answers.is_array()) << run.log;
    // Each text is the error expected of the call in the same place above. The third names `plain`
    // by its rid, which the test expects to be 5.
    const std::string expected[] = {
        "a menu cannot be an item of another; make it a submenu",
        "a submenu cannot hold itself, even through its own submenus",
        "the resource 5 is a menu item, which holds no items",
        "the argument \"position\" must be a whole number from 0 to 0",
        "a menu item has no checked state",
        "\"Ctrl+Hyper+K\" is not an accelerator: \"Hyper\" is not a modifier",
        "\"Ctrl+\" is not an accelerator: it names no key",
        "a menu item has no icon",
        "a menu has no text",
        "the predefined item \"Services\" exists only on macOS",
        "\"Toggle\" is not a kind of menu item; the kinds are Menu, Submenu, MenuItem, Check, Icon "
        "and Predefined",
        "a menu item needs a \"text\"",
        "a submenu cannot be a window's menu; only a menu can",
        "set_as_help_menu_for_nsapp is only available on macOS",
        "set_as_windows_menu_for_nsapp is only available on macOS",
        "there is no resource with id 99999",
        "the menu has no items to show",
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(run.answers[i], error(expected[i])) << i;
    }
}

TEST(MenuFamily, ShowsTheWindowMenuAboveThePageAndFollowsItsChanges) {
    auto run = with_window([](Families& families) {
        Json a;
        auto red = Json::array();
        // 16 x 16 opaque red pixels, 1024 bytes, as the icon of the "Rouge" item.
        for (int i = 0; i < 16 * 16; ++i) {
            red.insert(red.end(), {255, 0, 0, 255});
        }
        auto image =
            families.call("image", "new", {{"rgba", red}, {"width", 16}, {"height", 16}})["ok"];
        // Handler 21 is the callback id that activating this item sends to the page.
        auto open =
            make(families, "MenuItem", {{"id", "ouvrir"}, {"text", "Ouvrir"}, {"handler", 21}});
        auto automatic = make(families, "Check", {{"text", "Auto"}, {"checked", true}});
        auto painted = make(families, "Icon", {{"text", "Rouge"}, {"icon", image}});
        auto file =
            make(families, "Submenu", {{"text", "Fichier"}, {"items", {open, automatic, painted}}});
        auto menu = make(families, "Menu", {{"items", {file}}});
        a["set"] = families.call("menu", "set_as_window_menu", {{"rid", menu}});
        a["bar"] = menu_bar(families);
        // Laid out: before its first layout the view sits at (1, 1), 1 x 1.
        wait_until([&] {
            auto y = families.call("webview", "webview_position")["ok"]["y"].get<int>();
            auto height = families.call("webview", "webview_size")["ok"]["height"].get<int>();
            // The bar has its height once the view starts below the top and ends at the window's
            // bottom edge, 800.
            return y > 1 && y + height == 800;
        });
        a["view position"] = families.call("webview", "webview_position");
        a["view size"] = families.call("webview", "webview_size");
        a["window size"] = families.call("window", "inner_size");
        // Renaming `file` and turning `open` off must show in the bar without it being set again.
        families.call("menu", "set_text", {{"rid", file}, {"text", "Dossier"}});
        families.call("menu", "set_enabled", {{"rid", open}, {"enabled", false}});
        a["bar after changes"] = menu_bar(families);
        // The user chooses "Ouvrir" once it is enabled again.
        families.call("menu", "set_enabled", {{"rid", open}, {"enabled", true}});
        // Finds the bar's widgets directly: the first top-level item is the submenu, and its first
        // two items are open, enabled again, and automatic.
        auto window = host::core_of(families.app())->windows.find("principale");
        GtkWidget* bar = find_widget(window->native->window, GTK_TYPE_MENU_BAR);
        GList* top = gtk_container_get_children(GTK_CONTAINER(bar));
        GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top->data));
        GList* items = gtk_container_get_children(GTK_CONTAINER(submenu));
        // Only `open` has a handler, so sent_to_page then holds the one entry [21, {"id":
        // "ouvrir"}].
        gtk_menu_item_activate(GTK_MENU_ITEM(items->data));
        // Activating the check item flips it from checked to unchecked and sends the page nothing.
        gtk_menu_item_activate(GTK_MENU_ITEM(items->next->data));
        g_list_free(items);
        g_list_free(top);
        a["sent"] = families.sent_to_page();
        a["check after the click"] = families.call("menu", "is_checked", {{"rid", automatic}});
        // Closing the menu that is the window's menu takes the bar away, so menu_bar then answers
        // null.
        a["close"] = families.call("resources", "close", {{"rid", menu}});
        a["bar after close"] = menu_bar(families);
        // The submenu can still pop up at (10, 20) after the menu that held it is closed.
        a["popup"] =
            families.call("menu", "popup", {{"rid", file}, {"at", {{"x", 10}, {"y", 20}}}});
        return a;
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    EXPECT_EQ(a["set"], ok(nullptr));
    EXPECT_EQ(a["bar"], Json({{{"Fichier", {"Ouvrir", "Auto [x]", "Rouge (icon)"}}}}));
    // The bar takes its height from the top of the client area; the page the rest.
    auto bar_height = a["view position"]["ok"]["y"].get<int>();
    EXPECT_GT(bar_height, 10);
    EXPECT_EQ(a["view position"], ok({{"x", 0}, {"y", bar_height}}));
    EXPECT_EQ(a["view size"], ok({{"width", 1280}, {"height", 800 - bar_height}}));
    EXPECT_EQ(a["window size"], ok({{"width", 1280}, {"height", 800}}));
    EXPECT_EQ(a["bar after changes"],
              Json({{{"Dossier", {"Ouvrir (off)", "Auto [x]", "Rouge (icon)"}}}}));
    EXPECT_EQ(a["sent"], Json({{21, {{"id", "ouvrir"}}}}));
    EXPECT_EQ(a["check after the click"], ok(false));
    EXPECT_EQ(a["close"], ok(nullptr));
    EXPECT_EQ(a["bar after close"], nullptr);
    EXPECT_EQ(a["popup"], ok(nullptr));
}

// A submenu may appear in several places, even twice in one menu: each level
// below that doubles the entries shown, and a few calls could ask for millions.
TEST(MenuFamily, BoundsTheEntriesAMenuShowsWhenSubmenusRepeat) {
    auto run = with_window([](Families& families) {
        Json a;
        // `bottom` holds one item and sits at the foot of every level built below.
        auto bottom =
            make(families, "Submenu",
                 {{"text", "0"}, {"items", {make(families, "MenuItem", {{"text", "x"}})}}});
        // Each level holds the one below twice: 4, 10, 22, ... 3070 entries, then 6142.
        Json level = bottom;
        // Each place counts one entry plus what it holds: 2 x (1 + 1) = 4, 2 x (1 + 4) = 10, and
        // so on. Level 10 holds 3070 and level 11 would hold 6142, past 4096, so depth 11 is
        // refused and `level` stays at depth 10.
        for (int depth = 1; depth <= 11; ++depth) {
            auto made = families.call(
                "menu", "new",
                {{"kind", "Submenu"}, {"options", {{"text", "s"}, {"items", {level, level}}}}});
            if (!made.contains("ok")) {
                a["refused at"] = depth;
                a["refusal"] = made;
                break;
            }
            level = made["ok"]["rid"];
        }
        // Looking through the repeated submenus visits each once.
        a["get"] = families.call("menu", "get", {{"rid", level}, {"id", "absent"}});
        // The bar holds level 10 once: 1 + 3070 = 3071 entries, within 4096.
        auto bar = make(families, "Menu", {{"items", {level}}});
        a["set"] = families.call("menu", "set_as_window_menu", {{"rid", bar}});
        // Three more items at the bottom would show 3072 times more in the bar.
        Json more = Json::array();
        // `bottom` appears 2^10 = 1024 times under level 10, so three more items add 3 x 1024 =
        // 3072 entries. The append is refused, and `bottom` keeps its one item.
        for (int i = 0; i < 3; ++i) {
            more.push_back(make(families, "MenuItem", {{"text", "y"}}));
        }
        a["grow"] = families.call("menu", "append", {{"rid", bottom}, {"items", more}});
        a["bottom after"] = families.call("menu", "items", {{"rid", bottom}})["ok"].size();
        return a;
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    const auto too_many = error(
        "the menu would have more than 4096 entries, counting a submenu's every place it "
        "appears");
    EXPECT_EQ(a["refused at"], 11);
    EXPECT_EQ(a["refusal"], too_many);
    EXPECT_EQ(a["get"], ok(nullptr));
    EXPECT_EQ(a["set"], ok(nullptr));
    EXPECT_EQ(a["grow"], too_many);
    EXPECT_EQ(a["bottom after"], 1);
}

// However a page builds them, bottom up or top down, menus whose submenus
// nest deeper than 16 levels are never shown, and looking through them does
// not take the host's stack: the toolkit's widgets, made and destroyed
// recursively, would overflow it long before 4096 levels.
TEST(MenuFamily, BoundsHowDeepSubmenusNestHoweverTheyAreBuilt) {
    auto run = with_window([](Families& families) {
        Json a;
        Json level = make(families, "MenuItem", {{"text", "x"}});
        Json below = level;
        // Bottom up, each submenu holds the one made before it. The loop makes 17 and is refused
        // at the 18th, with `below` then the 16th and `level` the 17th.
        for (int depth = 1; depth <= 20; ++depth) {
            auto made = families.call(
                "menu", "new",
                {{"kind", "Submenu"}, {"options", {{"text", "s"}, {"items", {level}}}}});
            if (!made.contains("ok")) {
                a["refused at"] = depth;
                a["refusal"] = made;
                break;
            }
            below = level;
            level = made["ok"]["rid"];
        }
        auto menu_of = [&](const Json& item) {
            return families.call("menu", "new",
                                 {{"kind", "Menu"}, {"options", {{"items", {item}}}}});
        };
        // A menu over the 16th submenu is shown, while the one over the 17th, built next, is
        // refused as too deep.
        a["deepest shown"] =
            families.call("menu", "set_as_window_menu", {{"rid", menu_of(below)["ok"]["rid"]}});
        a["one level deeper"] = menu_of(level);
        // Top down, each submenu put into the one before once it exists.
        auto top = make(families, "Submenu", {{"text", "haut"}});
        Json last = top;
        // Top down, 20000 empty submenus are appended each into the one before. Those answers are
        // not checked; the chain's depth shows in the last three calls, made without the host
        // overflowing its stack.
        for (int depth = 0; depth < 20000; ++depth) {
            auto next = make(families, "Submenu", {{"text", "s"}});
            families.call("menu", "append", {{"rid", last}, {"items", {next}}});
            last = next;
        }
        a["append at the top"] =
            families.call("menu", "append",
                          {{"rid", top}, {"items", {make(families, "MenuItem", {{"text", "y"}})}}});
        a["get"] = families.call("menu", "get", {{"rid", top}, {"id", "absent"}});
        a["a menu of it"] = menu_of(top);
        return a;
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    const auto too_deep = error("the menu would nest submenus more than 16 deep");
    EXPECT_EQ(a["refused at"], 18);
    EXPECT_EQ(a["refusal"], too_deep);
    EXPECT_EQ(a["deepest shown"], ok(nullptr));
    EXPECT_EQ(a["one level deeper"], too_deep);
    EXPECT_EQ(a["append at the top"], too_deep);
    EXPECT_EQ(a["get"], ok(nullptr));
    EXPECT_EQ(a["a menu of it"], too_deep);
}

// A page that pops menus up faster than anyone closes them has one open at
// a time: each closes the one before.
TEST(MenuFamily, OpensOnePopUpAtATime) {
    auto run = with_window([](Families& families) {
        auto menu =
            make(families, "Menu", {{"items", {make(families, "MenuItem", {{"text", "x"}})}}});
        Json answers = Json::array();
        // Twenty pop-ups in a row, none closed in between.
        for (int i = 0; i < 20; ++i) {
            answers.push_back(families.call("menu", "popup", {{"rid", menu}}));
        }
        // The condition never holds, so the main loop runs for the whole 200 ms and the pop-ups
        // have time to open and close.
        wait_until([] { return false; }, std::chrono::milliseconds{200});
        int open = 0;
        // Counts the toplevel windows whose child is a GtkMenu, which is where GTK places a menu
        // it pops up.
        GList* windows = gtk_window_list_toplevels();
        for (GList* window = windows; window != nullptr; window = window->next) {
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(window->data));
            open += child != nullptr && GTK_IS_MENU(child) ? 1 : 0;
        }
        g_list_free(windows);
        return Json{{"answers", answers}, {"open", open}};
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    EXPECT_EQ(a["answers"], Json(std::vector<Json>(20, ok(nullptr))));
    EXPECT_EQ(a["open"], 1);
}

}  // namespace
