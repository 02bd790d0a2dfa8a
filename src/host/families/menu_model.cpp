#include "host/families/menu_model.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "host/families/menu_view.h"

namespace host::families {

namespace {

std::string lower(std::string_view text) {
    std::string folded{text};
    std::ranges::transform(folded, folded.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return folded;
}

// Accepted under every name that desktop programs commonly write them with;
// "CmdOrCtrl" is Ctrl on this platform.
std::optional<Modifier> modifier_named(std::string_view name) {
    const std::pair<const char*, Modifier> names[] = {
        {"ctrl", Ctrl},   {"control", Ctrl},  {"cmdorctrl", Ctrl}, {"commandorcontrol", Ctrl},
        {"shift", Shift}, {"alt", Alt},       {"option", Alt},     {"super", Super},
        {"cmd", Super},   {"command", Super}, {"meta", Super},
    };
    auto folded = lower(name);
    for (const auto& [text, modifier] : names) {
        if (folded == text) {
            return modifier;
        }
    }
    return std::nullopt;
}

const char* const key_names[] = {
    "Space",  "Enter",    "Tab", "Escape", "Backspace", "Delete", "Insert", "Home",  "End",
    "PageUp", "PageDown", "Up",  "Down",   "Left",      "Right",  "Plus",   "Minus",
};

std::optional<std::string> key_named(std::string_view name) {
    if (name.size() == 1 && std::isgraph(static_cast<unsigned char>(name[0]))) {
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
    }
    auto folded = lower(name);
    const std::pair<const char*, const char*> aliases[] = {
        {"return", "Enter"},   {"esc", "Escape"},     {"arrowup", "Up"},
        {"arrowdown", "Down"}, {"arrowleft", "Left"}, {"arrowright", "Right"},
    };
    for (const auto& [alias, key] : aliases) {
        if (folded == alias) {
            return key;
        }
    }
    for (const char* key : key_names) {
        if (folded == lower(key)) {
            return key;
        }
    }
    if (folded.size() >= 2 && folded.size() <= 3 && folded[0] == 'f') {
        auto number = folded.substr(1);
        bool digits = std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; });
        if (digits && number[0] != '0' && std::stoi(number) <= 24) {
            return "F" + number;
        }
    }
    return std::nullopt;
}

struct Named {
    const char* name;
    ItemKind kind;
};

const Named kind_names[] = {
    {"Menu", ItemKind::Menu},     {"Submenu", ItemKind::Submenu},
    {"MenuItem", ItemKind::Text}, {"Check", ItemKind::Check},
    {"Icon", ItemKind::Icon},     {"Predefined", ItemKind::Predefined},
};

const std::pair<const char*, PredefinedItem> predefined_names[] = {
    {"Separator", PredefinedItem::Separator},
    {"Copy", PredefinedItem::Copy},
    {"Cut", PredefinedItem::Cut},
    {"Paste", PredefinedItem::Paste},
    {"SelectAll", PredefinedItem::SelectAll},
    {"Undo", PredefinedItem::Undo},
    {"Redo", PredefinedItem::Redo},
    {"Minimize", PredefinedItem::Minimize},
    {"Maximize", PredefinedItem::Maximize},
    {"Fullscreen", PredefinedItem::Fullscreen},
    {"CloseWindow", PredefinedItem::CloseWindow},
    {"Quit", PredefinedItem::Quit},
    {"About", PredefinedItem::About},
};

// Predefined items of other platforms' menus, which have nothing to act on here.
const char* const elsewhere[] = {"Hide", "HideOthers", "ShowAll", "Services", "BringAllToFront"};

}  // namespace

std::string too_many_entries() {
    return "the menu would have more than " + std::to_string(largest_menu) +
           " entries, counting a submenu's every place it appears";
}

Result<Accelerator> parse_accelerator(std::string_view text) {
    auto refuse = [&](std::string_view why) {
        return std::unexpected("\"" + std::string{text} +
                               "\" is not an accelerator: " + std::string{why});
    };
    Accelerator accelerator;
    std::string_view rest = text;
    while (true) {
        // A "+" right at the end is the key itself, as in "Ctrl++".
        auto plus = rest.size() > 1 ? rest.find('+') : std::string_view::npos;
        if (plus == std::string_view::npos) {
            break;
        }
        auto modifier = modifier_named(rest.substr(0, plus));
        if (!modifier) {
            return refuse("\"" + std::string{rest.substr(0, plus)} + "\" is not a modifier");
        }
        accelerator.modifiers |= *modifier;
        rest.remove_prefix(plus + 1);
    }
    if (rest.empty()) {
        return refuse("it names no key");
    }
    auto key = key_named(rest);
    if (!key) {
        return refuse("\"" + std::string{rest} + "\" is not a key");
    }
    accelerator.key = std::move(*key);
    return accelerator;
}

Result<ItemKind> item_kind_named(std::string_view name) {
    for (const auto& named : kind_names) {
        if (name == named.name) {
            return named.kind;
        }
    }
    return std::unexpected("\"" + std::string{name} +
                           "\" is not a kind of menu item; the kinds are Menu, Submenu, MenuItem, "
                           "Check, Icon and Predefined");
}

std::string_view name_of(ItemKind kind) {
    for (const auto& named : kind_names) {
        if (named.kind == kind) {
            return named.name;
        }
    }
    return {};
}

Result<PredefinedItem> predefined_named(std::string_view name) {
    for (const auto& [text, item] : predefined_names) {
        if (name == text) {
            return item;
        }
    }
    for (const char* other : elsewhere) {
        if (name == other) {
            return std::unexpected("the predefined item \"" + std::string{name} +
                                   "\" exists only on macOS");
        }
    }
    return std::unexpected("\"" + std::string{name} + "\" is not a predefined menu item");
}

std::string_view default_text(PredefinedItem item, std::string_view product_name) {
    switch (item) {
        case PredefinedItem::Separator:
            return "";
        case PredefinedItem::Copy:
            return "Copy";
        case PredefinedItem::Cut:
            return "Cut";
        case PredefinedItem::Paste:
            return "Paste";
        case PredefinedItem::SelectAll:
            return "Select All";
        case PredefinedItem::Undo:
            return "Undo";
        case PredefinedItem::Redo:
            return "Redo";
        case PredefinedItem::Minimize:
            return "Minimize";
        case PredefinedItem::Maximize:
            return "Maximize";
        case PredefinedItem::Fullscreen:
            return "Fullscreen";
        case PredefinedItem::CloseWindow:
            return "Close Window";
        case PredefinedItem::Quit:
            return "Quit";
        case PredefinedItem::About:
            return product_name;
    }
    return "";
}

std::string_view MenuNode::kind() const {
    switch (kind_of) {
        case ItemKind::Menu:
            return "a menu";
        case ItemKind::Submenu:
            return "a submenu";
        case ItemKind::Text:
            return "a menu item";
        case ItemKind::Check:
            return "a check menu item";
        case ItemKind::Icon:
            return "an icon menu item";
        case ItemKind::Predefined:
            return "a predefined menu item";
    }
    return "a menu item";
}

std::size_t MenuNode::kept_bytes() const {
    // A handler is a callback of the page's, kept by the function.
    constexpr std::size_t handler_bytes = 64;
    return sizeof(MenuNode) + text.capacity() + id.capacity() +
           items.capacity() * sizeof(items[0]) + (on_activate ? handler_bytes : 0);
}

// A menu that leaves its page's hands leaves the windows that show it, and
// its pop-up closes.
void MenuNode::release() {
    if (kind_of == ItemKind::Menu) {
        remove_window_menu(*this);
    }
    if (holds_items()) {
        close_popup_menu(*this);
    }
}

namespace {

// An item may sit in several menus, and a submenu several times in one: each
// walk visits every node once. A page may nest submenus as deep as it likes
// before it shows them: the walks that follow every path go no deeper than
// a menu that can be shown, and the others keep their own stack.
using Visited = std::unordered_set<const MenuNode*>;

// What the platform makes of one entry where it is shown, as measured with
// GTK's menu items: about 3.6 KiB of widgets each, and, once the entry is on
// screen, about 73 bytes for each byte of its text (the label's copy and its
// layout); an icon is copied at 16 x 16 pixels with its image widget.
constexpr std::size_t shown_entry_bytes = 4 * 1024;
constexpr std::size_t shown_text_factor = 80;
constexpr std::size_t shown_icon_bytes = 2 * 1024;

// Past any bound, so that a menu of menus of menus does not overflow.
constexpr std::size_t huge = std::size_t{1} << 62;

// The menu below a node, as shown: its entries, each submenu's counted every
// place it appears, up to just past `largest_menu`; how deep its submenus
// nest, up to just past `deepest_menu`; what the platform makes of it.
struct Measure {
    std::size_t entries = 0;
    std::size_t depth = 0;
    std::size_t bytes = 0;
};

using Measured = std::unordered_map<const MenuNode*, Measure>;

// `level` is how deep the node lies. Past the deepest level a menu may nest,
// nothing is looked at: the menu is too deep to be shown whatever lies there.
Measure measure_below(const MenuNode& node, std::size_t level, Measured& measured) {
    if (auto known = measured.find(&node); known != measured.end()) {
        return known->second;
    }
    if (level > deepest_menu) {
        return {.depth = deepest_menu + 1};
    }
    Measure measure;
    for (const auto& item : node.items) {
        auto below = measure_below(*item, level + 1, measured);
        measure.entries = std::min(measure.entries + 1 + below.entries, largest_menu + 1);
        if (item->holds_items()) {
            measure.depth = std::min(std::max(measure.depth, below.depth + 1), deepest_menu + 1);
        }
        std::size_t entry = shown_entry_bytes + item->text.size() * shown_text_factor +
                            (item->icon ? shown_icon_bytes : 0);
        measure.bytes = std::min(measure.bytes + entry + below.bytes, huge);
    }
    measured.emplace(&node, measure);
    return measure;
}

Measure measure(const MenuNode& menu) {
    Measured measured;
    return measure_below(menu, 0, measured);
}

}  // namespace

bool MenuNode::contains(const MenuNode& node) const {
    Visited visited;
    std::vector<const MenuNode*> to_visit{this};
    while (!to_visit.empty()) {
        const MenuNode* at = to_visit.back();
        to_visit.pop_back();
        if (at == &node) {
            return true;
        }
        if (visited.insert(at).second) {
            for (const auto& item : at->items) {
                to_visit.push_back(item.get());
            }
        }
    }
    return false;
}

std::shared_ptr<MenuNode> MenuNode::find(std::string_view wanted) const {
    Visited visited{this};
    // The nodes on the way down, each with the index of its next item.
    std::vector<std::pair<const MenuNode*, std::size_t>> path{{this, 0}};
    while (!path.empty()) {
        auto& [at, next] = path.back();
        if (next == at->items.size()) {
            path.pop_back();
            continue;
        }
        const auto& item = at->items[next++];
        if (item->id == wanted) {
            return item;
        }
        if (visited.insert(item.get()).second) {
            path.emplace_back(item.get(), 0);
        }
    }
    return nullptr;
}

Result<void> MenuNode::check_size() const {
    if (auto shown = shown_bytes(); !shown) {
        return std::unexpected(shown.error());
    }
    return {};
}

Result<std::size_t> MenuNode::shown_bytes() const {
    auto shown = measure(*this);
    if (shown.entries > largest_menu) {
        return std::unexpected(too_many_entries());
    }
    if (shown.depth > deepest_menu) {
        return std::unexpected("the menu would nest submenus more than " +
                               std::to_string(deepest_menu) + " deep");
    }
    return shown.bytes;
}

}  // namespace host::families
