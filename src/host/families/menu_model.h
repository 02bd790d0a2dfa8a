#pragma once

// Menus as pages build them: a tree of menus, submenus and items, kept apart
// from the toolkit's widgets, which are made from it whenever a menu is shown.
// An item may sit in several menus at once. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/args.h"
#include "host/families/image.h"
#include "host/families/resource_table.h"

namespace host::families {

enum class ItemKind { Menu, Submenu, Text, Check, Icon, Predefined };

// The most entries a menu may show, each submenu's counted every place it
// appears: a few calls that put a submenu twice into the next, over and
// over, would otherwise ask for millions of widgets.
inline constexpr std::size_t largest_menu = 4096;

// The refusal of a menu of more entries.
std::string too_many_entries();

// The deepest submenus may nest in a menu shown: far deeper than anyone
// finds their way through, and shallow enough for the toolkit (which makes
// and destroys a menu's submenus recursively) and for the status-notifier
// protocol (whose messages nest 32 levels at most).
inline constexpr std::size_t deepest_menu = 16;

// Items whose action the host carries out itself.
enum class PredefinedItem {
    Separator,
    Copy,
    Cut,
    Paste,
    SelectAll,
    Undo,
    Redo,
    Minimize,
    Maximize,
    Fullscreen,
    CloseWindow,
    Quit,
    About,
};

enum Modifier : unsigned { Ctrl = 1, Shift = 2, Alt = 4, Super = 8 };

// A key with modifiers, such as "Ctrl+Shift+Q".
struct Accelerator {
    unsigned modifiers = 0;
    // One printable character ("Q", "5", ","), or the name of another key
    // ("F5", "Space", "Enter", "PageUp", ...).
    std::string key;
};

Result<Accelerator> parse_accelerator(std::string_view text);

Result<ItemKind> item_kind_named(std::string_view name);
std::string_view name_of(ItemKind kind);
Result<PredefinedItem> predefined_named(std::string_view name);
std::string_view default_text(PredefinedItem item, std::string_view product_name);

class MenuNode : public Resource {
  public:
    explicit MenuNode(ItemKind node_kind) : kind_of{node_kind} {}
    std::string_view kind() const override;
    void release() override;
    // The node itself; what the platform makes of it where it is shown is
    // counted with the menu shown (shown_bytes).
    std::size_t kept_bytes() const override;

    bool holds_items() const { return kind_of == ItemKind::Menu || kind_of == ItemKind::Submenu; }
    // Whether `node` is this one or lies anywhere below it.
    bool contains(const MenuNode& node) const;
    // The first item with that id, depth first.
    std::shared_ptr<MenuNode> find(std::string_view wanted) const;
    // An error when the menu, shown, would have more than `largest_menu`
    // entries, or nest its submenus more than `deepest_menu` deep.
    Result<void> check_size() const;
    // What the platform makes of the menu where it shows it (a window's menu
    // bar, a tray icon's menu, a pop-up): for each entry, every place it
    // appears counted, its widgets, its text laid out and its icon's copy.
    // The error of check_size when it cannot be shown.
    Result<std::size_t> shown_bytes() const;

    const ItemKind kind_of;
    std::string id;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<Accelerator> accelerator;
    std::shared_ptr<const Image> icon;
    PredefinedItem predefined = PredefinedItem::Separator;
    std::vector<std::shared_ptr<MenuNode>> items;
    // Called when the user chooses the item (after a check item has toggled).
    std::function<void(const MenuNode&)> on_activate;
};

// A menu that the platform shows, as a window's menu bar or as a tray icon's
// menu, with what that counts against its page: held by what shows it, for
// as long as it does.
struct ShownMenu {
    std::shared_ptr<MenuNode> menu;
    Charge charge;
};

}  // namespace host::families
