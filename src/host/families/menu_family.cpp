// The menu family: menus, submenus and items that pages build, read back and
// change, then show as a window's menu bar or as a pop-up. Every menu and item
// is a resource of the page that made it.

#include <algorithm>
#include <functional>
#include <iterator>
#include <span>
#include <type_traits>
#include <utility>

#include "host/detail/core.h"
#include "host/families/json_forms.h"
#include "host/families/makers.h"
#include "host/families/menu_model.h"
#include "host/families/menu_view.h"

namespace host::families {

namespace {

using NodeRef = std::shared_ptr<MenuNode>;

// One call of the family, with what every operation needs.
struct MenuCall : PageCall {
    using PageCall::PageCall;

    // Any kind of node, menus and items alike, from the argument `name`, which is "rid" unless a
    // caller names another.
    Result<NodeRef> node(std::string_view name = "rid") const {
        return resource<MenuNode>(name, "a menu or a menu item");
    }

    // The menu or submenu in "rid".
    Result<NodeRef> container() const {
        // The error quotes the "rid" argument as the page sent it, dumped as JSON.
        auto node = this->node();
        if (node && !(*node)->holds_items()) {
            return std::unexpected("the resource " + member_of(call.args, "rid").dump() + " is " +
                                   std::string{(*node)->kind()} + ", which holds no items");
        }
        return node;
    }

    Json descriptor(const MenuNode& node) const {
        // "rid" is null when `id_of` finds no id for this node under the calling page.
        auto id = state.resources.id_of(page, node);
        return {{"rid", id ? Json(*id) : Json(nullptr)},
                {"id", node.id},
                {"kind", name_of(node.kind_of)}};
    }

    // The items a list of ids names, each fit to go into `menu`.
    Result<std::vector<NodeRef>> items_for(const Json& list, const MenuNode& menu) const {
        // Stops at the first bad entry, so either every id is usable or none is added. An id that
        // the list gives twice is not refused here.
        auto must = bad_argument("items", "an array of resource ids");
        if (!list.is_array()) {
            return std::unexpected(must);
        }
        // So many items can never be shown: refused before each is looked at.
        if (list.size() > largest_menu) {
            return std::unexpected(too_many_entries());
        }
        std::vector<NodeRef> items;
        for (const auto& entry : list) {
            if (!entry.is_number_integer()) {
                return std::unexpected(must);
            }
            auto item =
                state.resources.get<MenuNode>(page, entry.get<std::int64_t>(), "a menu item");
            if (!item) {
                return std::unexpected(item.error());
            }
            // Only submenus and items can go into a menu; a top-level menu never can.
            if ((*item)->kind_of == ItemKind::Menu) {
                return std::unexpected(
                    std::string{"a menu cannot be an item of another; make it "
                                "a submenu"});
            }
            // Refuses any item that is `menu` itself or holds it at any depth: adding submenu B to
            // menu A when B already holds A would make a loop.
            if ((*item)->contains(menu)) {
                return std::unexpected(
                    std::string{"a submenu cannot hold itself, even through "
                                "its own submenus"});
            }
            items.push_back(std::move(*item));
        }
        return items;
    }

    // The window named by the argument "window", else the caller's.
    Result<std::shared_ptr<WindowState>> window() const { return target_window(call, "window"); }
};

// The node counted anew once it has changed, with the menus shown that hold
// it; refused, with the counts as they were, when the page would keep too
// much.
Result<void> counted_anew(FamilyState& state, MenuNode& node) {
    // The node's own resource count is redone first; when that is refused the shown menus are not
    // touched. Callers that are refused undo their change and call this again, so every count
    // matches the node as it is again.
    if (auto counted = state.resources.recount(node); !counted) {
        return counted;
    }
    return recount_shown(state, node);
}

using Operation = std::function<Result<Json>(const MenuCall&)>;

// Each call builds a fresh MenuCall over the shared family state and answers at once.
CommandHandler menu_operation(StateRef state, Operation operation) {
    return immediate(
        [state, operation = std::move(operation)](const Invocation& call) -> Result<Json> {
            return operation(MenuCall{*state, call});
        });
}

// Whether a kind of node carries the property; `what` names it in the error.
Result<NodeRef> node_with(const MenuCall& menu, std::span<const ItemKind> kinds,
                          std::string_view what) {
    // Refuses a node whose kind is not in `kinds`; for example, a top-level menu asked for its
    // checked state answers "… has no checked state".
    auto node = menu.node();
    if (node && std::ranges::find(kinds, (*node)->kind_of) == kinds.end()) {
        return std::unexpected(std::string{(*node)->kind()} + " has no " + std::string{what});
    }
    return node;
}

// Which kinds carry each property; `node_with` and `configure` look kinds up in these lists. A
// top-level menu is in none of them.
constexpr ItemKind with_text[] = {ItemKind::Submenu, ItemKind::Text, ItemKind::Check,
                                  ItemKind::Icon, ItemKind::Predefined};
constexpr ItemKind with_keys[] = {ItemKind::Text, ItemKind::Check, ItemKind::Icon};
constexpr ItemKind with_check[] = {ItemKind::Check};
constexpr ItemKind with_icon[] = {ItemKind::Icon};

// The options of a new node, by its kind.
Result<void> configure(const MenuCall& menu, MenuNode& node, const Json& options) {
    // Every option is parsed before any is used, and the first bad one is reported, in the order
    // text, enabled, checked, accelerator, icon, so a bad option leaves the node unchanged.
    auto text = optional_string_arg(options, "text");
    auto enabled = optional_bool_arg(options, "enabled");
    auto checked = optional_bool_arg(options, "checked");
    auto keys = optional_string_arg(options, "accelerator");
    auto icon = optional_id_arg(options, "icon");
    for (const std::string* error :
         {text ? nullptr : &text.error(), enabled ? nullptr : &enabled.error(),
          checked ? nullptr : &checked.error(), keys ? nullptr : &keys.error(),
          icon ? nullptr : &icon.error()}) {
        if (error != nullptr) {
            return std::unexpected(*error);
        }
    }
    // A predefined item takes its default text from its kind and the package name; a "text"
    // option, if given, replaces it below.
    if (node.kind_of == ItemKind::Predefined) {
        auto item = string_arg(options, "item");
        auto predefined = item ? predefined_named(*item) : std::unexpected(item.error());
        if (!predefined) {
            return std::unexpected(predefined.error());
        }
        node.predefined = *predefined;
        node.text = default_text(*predefined, menu.call.app.context().package.name);
    }
    // Only a top-level menu and a predefined item may be made without a "text".
    bool needs_text = node.kind_of != ItemKind::Menu && node.kind_of != ItemKind::Predefined;
    if (needs_text && !*text) {
        return std::unexpected(std::string{node.kind()} + " needs a \"text\"");
    }
    node.text = text->value_or(node.text);
    node.enabled = enabled->value_or(true);
    // Only a check item can be checked; for any other kind the option is ignored and the state is
    // false.
    node.checked = node.kind_of == ItemKind::Check && checked->value_or(false);
    // An accelerator given to a kind without keys, or an icon given to a kind that is not an icon
    // item, is ignored rather than refused.
    if (*keys && std::ranges::find(with_keys, node.kind_of) != std::end(with_keys)) {
        auto accelerator = parse_accelerator(**keys);
        if (!accelerator) {
            return std::unexpected(accelerator.error());
        }
        node.accelerator = std::move(*accelerator);
    }
    if (*icon && node.kind_of == ItemKind::Icon) {
        auto image = menu.state.resources.get<Image>(menu.page, **icon, "an image");
        if (!image) {
            return std::unexpected(image.error());
        }
        node.icon = std::move(*image);
    }
    return {};
}

// The node is built and checked fully (options, id, items, size, handler) before `resources.add`
// files it, so a refusal at any step leaves nothing in the page's table.
Result<Json> make_node(const MenuCall& menu) {
    auto kind_name = string_arg(menu.call.args, "kind");
    auto kind = kind_name ? item_kind_named(*kind_name) : std::unexpected(kind_name.error());
    if (!kind) {
        return std::unexpected(kind.error());
    }
    // An absent or null "options" is taken as an empty object.
    Json options = member_of(menu.call.args, "options");
    if (options.is_null()) {
        options = Json::object();
    } else if (!options.is_object()) {
        return std::unexpected(bad_argument("options", "an object"));
    }
    auto node = std::make_shared<MenuNode>(*kind);
    if (auto made = configure(menu, *node, options); !made) {
        return std::unexpected(made.error());
    }
    auto id = optional_string_arg(options, "id");
    if (!id) {
        return std::unexpected(id.error());
    }
    node->id = id->value_or("");
    // Only containers get items; an absent "items" gives an empty container. The size check runs
    // after the items are set, so it sees the whole menu.
    if (node->holds_items()) {
        auto items = menu.items_for(
            member_of(options, "items").is_null() ? Json::array() : member_of(options, "items"),
            *node);
        if (!items) {
            return std::unexpected(items.error());
        }
        node->items = std::move(*items);
        if (auto fits = node->check_size(); !fits) {
            return std::unexpected(fits.error());
        }
    }
    // The handler is a callback id from 0 to `largest_id`; when it is given, the item reports
    // every choice to it.
    auto handler = optional_integer_arg(options, "handler", 0, largest_id);
    if (!handler) {
        return std::unexpected(handler.error());
    }
    if (*handler) {
        // The page hears of each choice of the item: {"id": its id}.
        node->on_activate = [page = menu.call.callback(static_cast<std::uint64_t>(**handler))](
                                const MenuNode& chosen) {
            page.send({{"id", chosen.id}});
        };
    }
    auto rid = menu.state.resources.add(menu.page, node);
    if (!rid) {
        return std::unexpected(rid.error());
    }
    // With no "id" option the node's id becomes its rid as text: a node filed as rid 7 gets id
    // "7".
    if (!*id) {
        node->id = std::to_string(*rid);
    }
    return Json{{"rid", *rid}, {"id", node->id}};
}

// The menu within bounds, and every menu bar that shows it.
Result<void> fits_everywhere(const MenuNode& changed) {
    // The changed node and every window menu bar that holds it must still fit within the size
    // limits; menus shown in other ways are not checked here.
    if (auto fits = changed.check_size(); !fits) {
        return fits;
    }
    for (const auto& shown : window_menus()) {
        if (shown->contains(changed)) {
            if (auto fits = shown->check_size(); !fits) {
                return fits;
            }
        }
    }
    return {};
}

// Adds the items at `position` (the end when absent).
Result<Json> add_items(const MenuCall& menu, std::optional<std::size_t> position) {
    // The items are inserted first and then checked; on refusal exactly the inserted range is
    // erased and counted anew. For example, [a, b] with [x, y] at position 1 becomes [a, x, y, b],
    // and undoing erases positions 1 and 2.
    auto container = menu.container();
    if (!container) {
        return std::unexpected(container.error());
    }
    auto items = menu.items_for(member_of(menu.call.args, "items"), **container);
    if (!items) {
        return std::unexpected(items.error());
    }
    auto& list = (*container)->items;
    auto at = position ? static_cast<std::ptrdiff_t>(*position)
                       : static_cast<std::ptrdiff_t>(list.size());
    list.insert(list.begin() + at, items->begin(), items->end());
    auto fits = fits_everywhere(**container);
    if (fits) {
        fits = counted_anew(menu.state, **container);
    }
    if (!fits) {
        list.erase(list.begin() + at,
                   list.begin() + at + static_cast<std::ptrdiff_t>(items->size()));
        (void)counted_anew(menu.state, **container);
        return std::unexpected(fits.error());
    }
    // Menu bars are refreshed only once the change has been kept.
    refresh_window_menus(**container);
    return nullptr;
}

Result<Json> insert(const MenuCall& menu) {
    auto container = menu.container();
    if (!container) {
        return std::unexpected(container.error());
    }
    // The position may run from 0 to the item count inclusive; the count itself means the end, as
    // in append.
    auto position = integer_arg(menu.call.args, "position", 0,
                                static_cast<std::int64_t>((*container)->items.size()));
    if (!position) {
        return std::unexpected(position.error());
    }
    return add_items(menu, static_cast<std::size_t>(*position));
}

Result<Json> remove(const MenuCall& menu) {
    auto container = menu.container();
    // Each step runs only when the one before it succeeded; otherwise its error is passed along to
    // the single check below.
    auto item = container ? menu.node("item") : std::unexpected(container.error());
    if (!item) {
        return std::unexpected(item.error());
    }
    auto& list = (*container)->items;
    // Only the first place where the item appears is removed.
    auto found = std::ranges::find(list, *item);
    if (found == list.end()) {
        return std::unexpected(std::string{"the item is not in this menu"});
    }
    list.erase(found);
    (void)counted_anew(menu.state, **container);
    refresh_window_menus(**container);
    return nullptr;
}

// Answers the item taken out, or null when there is none at that position.
Result<Json> remove_at(const MenuCall& menu) {
    auto container = menu.container();
    if (!container) {
        return std::unexpected(container.error());
    }
    // A position past the end is not an error here, unlike in insert: it answers null and leaves
    // the menu unchanged.
    auto position = integer_arg(menu.call.args, "position", 0, INT32_MAX);
    if (!position) {
        return std::unexpected(position.error());
    }
    auto& list = (*container)->items;
    if (static_cast<std::size_t>(*position) >= list.size()) {
        return nullptr;
    }
    // The item is held before erasing, so the answer can still describe it.
    auto taken = list[static_cast<std::size_t>(*position)];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*position));
    (void)counted_anew(menu.state, **container);
    refresh_window_menus(**container);
    return menu.descriptor(*taken);
}

Result<Json> items(const MenuCall& menu) {
    auto container = menu.container();
    if (!container) {
        return std::unexpected(container.error());
    }
    auto list = Json::array();
    for (const auto& item : (*container)->items) {
        list.push_back(menu.descriptor(*item));
    }
    return list;
}

Result<Json> get(const MenuCall& menu) {
    auto container = menu.container();
    auto id = container ? string_arg(menu.call.args, "id") : std::unexpected(container.error());
    if (!id) {
        return std::unexpected(id.error());
    }
    // Looks for the node by the page's own string id, not by rid; answers null when none has that
    // id.
    auto found = (*container)->find(*id);
    return found ? menu.descriptor(*found) : Json(nullptr);
}

// A property of some kinds of node that a page reads and sets, each with an
// operation of its own for either.
template <typename Value>
struct Property {
    // The names of the two operations registered for this property, such as "is_enabled" and
    // "set_enabled".
    const char* getter;
    const char* setter;
    const char* argument;  // of the setter
    std::string_view what;
    std::span<const ItemKind> kinds;
    // The MenuNode field that both operations read and write.
    Value MenuNode::*member;
};

// Only bool and string properties are read; every other type is parsed as a string.
template <typename Value>
Result<Value> value_arg(const Json& args, std::string_view name) {
    if constexpr (std::is_same_v<Value, bool>) {
        return bool_arg(args, name);
    } else {
        return string_arg(args, name);
    }
}

template <typename Value>
void add_property(CommandFamily& family, const StateRef& state, const Property<Value>& property) {
    family.add(property.getter,
               menu_operation(state, [property](const MenuCall& menu) -> Result<Json> {
                   auto node = node_with(menu, property.kinds, property.what);
                   if (!node) {
                       return std::unexpected(node.error());
                   }
                   // The field is answered as JSON.
                   return Json((**node).*property.member);
               }));
    family.add(property.setter,
               menu_operation(state, [property](const MenuCall& menu) -> Result<Json> {
                   auto node = node_with(menu, property.kinds, property.what);
                   auto value = node ? value_arg<Value>(menu.call.args, property.argument)
                                     : std::unexpected(node.error());
                   if (!value) {
                       return std::unexpected(value.error());
                   }
                   // Swapping leaves the old value in `value`, so a refused count can be undone by
                   // swapping back and counting again.
                   std::swap((**node).*property.member, *value);
                   if (auto counted = counted_anew(menu.state, **node); !counted) {
                       std::swap((**node).*property.member, *value);
                       (void)counted_anew(menu.state, **node);
                       return std::unexpected(counted.error());
                   }
                   refresh_window_menus(**node);
                   return nullptr;
               }));
}

// null takes the accelerator away.
Result<Json> set_accelerator(const MenuCall& menu) {
    // An absent or null "accelerator" clears it; the new value replaces the old only after it
    // parses.
    auto node = node_with(menu, with_keys, "accelerator");
    auto text =
        node ? optional_string_arg(menu.call.args, "accelerator") : std::unexpected(node.error());
    if (!text) {
        return std::unexpected(text.error());
    }
    std::optional<Accelerator> accelerator;
    if (*text) {
        auto parsed = parse_accelerator(**text);
        if (!parsed) {
            return std::unexpected(parsed.error());
        }
        accelerator = std::move(*parsed);
    }
    (*node)->accelerator = std::move(accelerator);
    refresh_window_menus(**node);
    return nullptr;
}

// null takes the icon away.
Result<Json> set_icon(const MenuCall& menu) {
    auto node = node_with(menu, with_icon, "icon");
    auto id = node ? optional_id_arg(menu.call.args, "icon") : std::unexpected(node.error());
    if (!id) {
        return std::unexpected(id.error());
    }
    std::shared_ptr<const Image> icon;
    if (*id) {
        auto image = menu.state.resources.get<Image>(menu.page, **id, "an image");
        if (!image) {
            return std::unexpected(image.error());
        }
        icon = std::move(*image);
    }
    // The swap keeps the old icon in `icon`, so a refusal restores it and its count.
    std::swap((*node)->icon, icon);
    if (auto counted = counted_anew(menu.state, **node); !counted) {
        std::swap((*node)->icon, icon);
        (void)counted_anew(menu.state, **node);
        return std::unexpected(counted.error());
    }
    refresh_window_menus(**node);
    return nullptr;
}

// Pops up the container over the window named by "window", else over the caller's window.
Result<Json> popup(const MenuCall& menu) {
    auto container = menu.container();
    auto window = container ? menu.window() : std::unexpected(container.error());
    if (!window) {
        return std::unexpected(window.error());
    }
    std::optional<Position> at;
    // Without "at", `popup_menu` gets no position. A given point is rounded and clamped: x 10.6
    // becomes 11.
    if (!member_of(menu.call.args, "at").is_null()) {
        auto point = object_arg(menu.call.args, "at");
        auto x = point ? number_arg(**point, "x") : std::unexpected(point.error());
        auto y = x ? number_arg(**point, "y") : std::unexpected(x.error());
        if (!y) {
            return std::unexpected(y.error());
        }
        at = rounded(*x, *y);
    }
    // Refused when it is too large to show, or the page would keep too much.
    auto shown = show_menu(menu.state, menu.page, *container);
    auto popped =
        shown ? popup_menu(std::move(*shown), **window, at) : std::unexpected(shown.error());
    if (!popped) {
        return std::unexpected(popped.error());
    }
    return nullptr;
}

// Only a top-level menu, already within the size limits, may be a menu bar.
Result<NodeRef> top_menu(const MenuCall& menu) {
    auto node = menu.node();
    if (node && (*node)->kind_of != ItemKind::Menu) {
        return std::unexpected(std::string{(*node)->kind()} +
                               " cannot be a window's menu; only a menu can");
    }
    // The size check runs only when a node was found; otherwise the lookup error is passed on.
    if (auto fits = node ? (*node)->check_size() : Result<void>{}; !fits) {
        return std::unexpected(fits.error());
    }
    return node;
}

Result<Json> set_as_window_menu(const MenuCall& menu) {
    auto node = top_menu(menu);
    auto window = node ? menu.window() : std::unexpected(node.error());
    // Each showing is charged against the page on its own, through `show_menu`.
    auto shown = window ? show_menu(menu.state, menu.page, *node) : std::unexpected(window.error());
    if (!shown) {
        return std::unexpected(shown.error());
    }
    set_window_menu(**window, std::move(*shown));
    return nullptr;
}

// Without an application-wide menu bar, the application's menu is the menu
// bar of every window open.
Result<Json> set_as_app_menu(const MenuCall& menu) {
    // Each open window with a native window gets its own showing, and so its own charge. When a
    // charge is refused partway, the windows already given the menu keep it.
    auto node = top_menu(menu);
    if (!node) {
        return std::unexpected(node.error());
    }
    for (const auto& window : core_of(menu.call.app)->windows.all()) {
        if (window->native) {
            auto shown = show_menu(menu.state, menu.page, *node);
            if (!shown) {
                return std::unexpected(shown.error());
            }
            set_window_menu(*window, std::move(*shown));
        }
    }
    return nullptr;
}

// The usual menus of a desktop program, made of predefined items: the
// application's, Edit, View and Window. The nodes are made first, and filed
// once the page is known to have room for them all.
Result<Json> create_default(const MenuCall& menu) {
    using enum PredefinedItem;
    // Every node made goes into `made`, in the order it is made, so all of them can be counted and
    // filed together.
    std::vector<NodeRef> made;
    auto node = [&](ItemKind kind, std::string text, std::vector<NodeRef> items = {}) {
        auto made_node = std::make_shared<MenuNode>(kind);
        made_node->text = std::move(text);
        made_node->items = std::move(items);
        made.push_back(made_node);
        return made_node;
    };
    const auto& product = menu.call.app.context().package.name;
    auto item = [&](PredefinedItem which) {
        auto predefined = node(ItemKind::Predefined, std::string{default_text(which, product)});
        predefined->predefined = which;
        return predefined;
    };
    auto bar = node(ItemKind::Menu, "",
                    {node(ItemKind::Submenu, product, {item(About), item(Separator), item(Quit)}),
                     node(ItemKind::Submenu, "Edit",
                          {item(Undo), item(Redo), item(Separator), item(Cut), item(Copy),
                           item(Paste), item(SelectAll)}),
                     node(ItemKind::Submenu, "View", {item(Fullscreen)}),
                     node(ItemKind::Submenu, "Window",
                          {item(Minimize), item(Maximize), item(Separator), item(CloseWindow)})});
    // The total adds, for each node, its own bytes and its table entry. `check` only asks whether
    // there is room, and the adds below take the charges.
    std::size_t bytes = 0;
    for (const auto& each : made) {
        bytes += each->kept_bytes() + ResourceTable::entry_bytes;
    }
    if (auto room = menu.state.allowances.check(menu.page, bytes, "the default menu"); !room) {
        return std::unexpected(room.error());
    }
    // Each node's id becomes its rid as text, as in `new` when no id is given.
    for (const auto& each : made) {
        auto rid = menu.state.resources.add(menu.page, each);
        if (!rid) {
            return std::unexpected(rid.error());
        }
        each->id = std::to_string(*rid);
    }
    // The bar was filed in the loop above, so its id is found.
    return Json{{"rid", *menu.state.resources.id_of(menu.page, *bar)}, {"id", bar->id}};
}

}  // namespace

// Refused when the menu is too large to show (`shown_bytes` fails) or the charge is refused.
// Expired entries are pruned before each push, so the list holds only weak references that may
// still be live.
Result<std::shared_ptr<ShownMenu>> show_menu(FamilyState& state, const PageKey& page,
                                             std::shared_ptr<MenuNode> menu) {
    auto bytes = menu->shown_bytes();
    auto charge = bytes ? state.allowances.charge(page, *bytes, "the menu shown")
                        : std::unexpected(bytes.error());
    if (!charge) {
        return std::unexpected(charge.error());
    }
    auto shown = std::make_shared<ShownMenu>(std::move(menu), std::move(*charge));
    std::erase_if(state.shown_menus, [](const auto& listed) { return listed.expired(); });
    state.shown_menus.push_back(shown);
    return shown;
}

// Recharges every live showing that holds the changed node. On the first refusal, each showing
// already resized gets back the size it had before, and the refusal is returned.
Result<void> recount_shown(FamilyState& state, const MenuNode& changed) {
    std::vector<std::pair<std::shared_ptr<ShownMenu>, std::size_t>> counted;
    for (const auto& listed : state.shown_menus) {
        auto shown = listed.lock();
        if (!shown || !shown->menu->contains(changed)) {
            continue;
        }
        auto before = shown->charge.bytes();
        auto bytes = shown->menu->shown_bytes();
        auto fits =
            bytes ? shown->charge.resize(*bytes, "the menu shown") : std::unexpected(bytes.error());
        if (!fits) {
            for (auto& [undone, was] : counted) {
                (void)undone->charge.resize(was, "the menu shown");
            }
            return fits;
        }
        // Holding the showing keeps it alive, so the undo above can still reach it.
        counted.emplace_back(std::move(shown), before);
    }
    return {};
}

CommandFamily menu_family(std::shared_ptr<FamilyState> state) {
    CommandFamily family{"menu"};
    // Append adds at the end and prepend at position 0; both share `add_items` with insert.
    const std::pair<const char*, Operation> operations[] = {
        {"new", make_node},
        {"append", [](const MenuCall& menu) { return add_items(menu, std::nullopt); }},
        {"prepend", [](const MenuCall& menu) { return add_items(menu, 0); }},
        {"insert", insert},
        {"remove", remove},
        {"remove_at", remove_at},
        {"items", items},
        {"get", get},
        {"set_accelerator", set_accelerator},
        {"set_icon", set_icon},
        {"popup", popup},
        {"set_as_window_menu", set_as_window_menu},
        {"set_as_app_menu", set_as_app_menu},
        {"create_default", create_default},
    };
    for (const auto& [name, operation] : operations) {
        family.add(name, menu_operation(state, operation));
    }
    // Text is a string property and is registered apart; the enabled and checked states are bool
    // properties.
    add_property(
        family, state,
        Property<std::string>{"text", "set_text", "text", "text", with_text, &MenuNode::text});
    for (const auto& property : {
             Property<bool>{"is_enabled", "set_enabled", "enabled", "enabled state", with_text,
                            &MenuNode::enabled},
             Property<bool>{"is_checked", "set_checked", "checked", "checked state", with_check,
                            &MenuNode::checked},
         }) {
        add_property(family, state, property);
    }
    // These two names are registered only so that a page calling them gets a clear refusal.
    for (const char* name : {"set_as_help_menu_for_nsapp", "set_as_windows_menu_for_nsapp"}) {
        family.add(name, immediate([name](const Invocation&) -> Result<Json> {
                       return std::unexpected(std::string{name} + " is only available on macOS");
                   }));
    }
    return family;
}

}  // namespace host::families
