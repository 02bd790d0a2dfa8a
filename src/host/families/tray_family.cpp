// The tray family: icons in the desktop's notification area, with a tooltip, a
// title, a menu and a visibility, each a resource of the page that made it.

#include <filesystem>
#include <functional>
#include <utility>

#include "host/families/makers.h"
#include "host/families/tray.h"

namespace host::families {

namespace {

using TrayRef = std::shared_ptr<Tray>;

struct TrayCall : PageCall {
    using PageCall::PageCall;

    // The icon named by the call's rid argument; "a tray icon" names the expected type if the rid
    // leads to something else.
    Result<TrayRef> tray() const { return resource<Tray>("rid", "a tray icon"); }

    // The resource id of the page's tray icon of that id, if any.
    std::optional<ResourceId> by_id(const std::string& wanted) const {
        // A linear scan over the page's icons in the order they were made, so the first match
        // wins. Other pages' icons are never seen, so two pages may each use the same id.
        for (const auto& [rid, tray] : state.resources.all_of<Tray>(page)) {
            if (tray->id == wanted) {
                return rid;
            }
        }
        return std::nullopt;
    }
};

// An image id in `name`, or null for none.
Result<std::shared_ptr<const Image>> image_in(const TrayCall& tray, const Json& args,
                                              std::string_view name) {
    auto id = optional_id_arg(args, name);
    if (!id) {
        return std::unexpected(id.error());
    }
    // An absent or null argument means no image, not an error.
    if (!*id) {
        return std::shared_ptr<const Image>{};
    }
    auto image = tray.state.resources.get<Image>(tray.page, **id, "an image");
    if (!image) {
        return std::unexpected(image.error());
    }
    // The image is handed out as const; the tray only shows it.
    return std::shared_ptr<const Image>{std::move(*image)};
}

Result<std::shared_ptr<MenuNode>> menu_in(const TrayCall& tray, const Json& args) {
    auto id = optional_id_arg(args, "menu");
    if (!id) {
        return std::unexpected(id.error());
    }
    if (!*id) {
        return std::shared_ptr<MenuNode>{};
    }
    auto menu = tray.state.resources.get<MenuNode>(tray.page, **id, "a menu");
    // A menu node that cannot hold items is refused, and the error names the node's own kind. A
    // failed lookup passes both checks untouched and its error is returned as menu at the end.
    if (menu && !(*menu)->holds_items()) {
        return std::unexpected(std::string{(*menu)->kind()} + " cannot be a tray icon's menu");
    }
    // The size check runs only on a menu that was found.
    if (auto fits = menu ? (*menu)->check_size() : Result<void>{}; !fits) {
        return std::unexpected(fits.error());
    }
    return menu;
}

Result<std::optional<std::string>> folder_in(const Json& args, std::string_view name) {
    auto path = optional_string_arg(args, name);
    // A failed read or an absent path is returned as it is; only a path that was given is checked.
    if (!path || !*path) {
        return path;
    }
    std::error_code error;
    // With an error_code, is_directory reports false instead of throwing. A missing folder and one
    // that cannot be examined therefore get the same message.
    if (!std::filesystem::path{**path}.is_absolute() ||
        !std::filesystem::is_directory(**path, error)) {
        return std::unexpected("\"" + **path + "\" is not the absolute path of a folder");
    }
    return path;
}

Result<Json> make_tray(const TrayCall& call) {
    // The session is checked before any argument is read, so without a notification area every
    // call fails the same way.
    if (auto available = tray_available(); !available) {
        return std::unexpected(available.error());
    }
    auto options = member_of(call.call.args, "options");
    // A null options value is allowed and read as no options.
    if (!options.is_null() && !options.is_object()) {
        return std::unexpected(bad_argument("options", "an object"));
    }
    // Each option is read only if the one before it succeeded, and any failure is carried down the
    // chain. The first bad option is the one reported, and folder holds it at the end.
    auto id = optional_string_arg(options, "id");
    auto icon = id ? image_in(call, options, "icon") : std::unexpected(id.error());
    auto menu = icon ? menu_in(call, options) : std::unexpected(icon.error());
    auto tooltip = menu ? optional_string_arg(options, "tooltip") : std::unexpected(menu.error());
    auto title = tooltip ? optional_string_arg(options, "title") : std::unexpected(tooltip.error());
    auto on_left =
        title ? optional_bool_arg(options, "showMenuOnLeftClick") : std::unexpected(title.error());
    auto folder = on_left ? folder_in(options, "tempDirPath") : std::unexpected(on_left.error());
    if (!folder) {
        return std::unexpected(folder.error());
    }
    auto handler = optional_integer_arg(options, "handler", 0, largest_id);
    if (!handler) {
        return std::unexpected(handler.error());
    }
    // A duplicate id is checked only once all options are valid, and only this page's icons can
    // clash.
    if (*id && call.by_id(**id)) {
        return std::unexpected("there is already a tray icon with id \"" + **id + "\"");
    }
    auto tray = std::make_shared<Tray>();
    if (*menu) {
        // The menu is shown, and so counted, before the tray is filed; a refusal here leaves the
        // page with nothing new.
        auto shown = show_menu(call.state, call.page, *menu);
        if (!shown) {
            return std::unexpected(shown.error());
        }
        tray->shown_menu = std::move(*shown);
    }
    // An absent id stays empty until add hands out the rid, which then becomes the id as text. For
    // example, rid 7 gives id "7".
    tray->id = id->value_or("");
    tray->icon = std::move(*icon);
    tray->menu = std::move(*menu);
    tray->tooltip = std::move(*tooltip);
    tray->title = std::move(*title);
    tray->menu_on_left_click = on_left->value_or(true);
    tray->temp_dir = std::move(*folder);
    if (*handler) {
        // Each event from the icon is sent to the page through the callback that the handler
        // number names.
        tray->on_event = [page = call.call.callback(static_cast<std::uint64_t>(**handler))](
                             Json event) { page.send(std::move(event)); };
    }
    // The allowance is charged only now. If it is refused, the tray is dropped and never shown.
    auto rid = call.state.resources.add(call.page, tray);
    if (!rid) {
        return std::unexpected(rid.error());
    }
    if (!*id) {
        tray->id = std::to_string(*rid);
    }
    // The icon is shown only once it is filed and has its final id.
    show_tray(*tray);
    return Json{{"rid", *rid}, {"id", tray->id}};
}

// A tray icon's menu, or none: shown, and so counted, as the icon's.
Result<void> set_menu(const TrayCall& call, Tray& tray) {
    // The new menu is shown and counted before the old one is replaced. A refusal keeps the old
    // menu, and an absent or null menu clears both members.
    auto menu = menu_in(call, call.call.args);
    if (!menu) {
        return std::unexpected(menu.error());
    }
    std::shared_ptr<ShownMenu> shown;
    if (*menu) {
        auto counted = show_menu(call.state, call.page, *menu);
        if (!counted) {
            return std::unexpected(counted.error());
        }
        shown = std::move(*counted);
    }
    tray.menu = std::move(*menu);
    tray.shown_menu = std::move(shown);
    return {};
}

// Changes one thing of a tray icon, then shows it as it now is.
using Change = std::function<Result<void>(const TrayCall&, Tray&)>;

// Every change command finds the icon by rid and applies the change. It shows the icon again only
// when the change succeeded, so a refused change leaves the visible icon alone.
CommandHandler changing(StateRef state, Change change) {
    return immediate([state, change = std::move(change)](const Invocation& call) -> Result<Json> {
        TrayCall tray_call{*state, call};
        auto tray = tray_call.tray();
        if (!tray) {
            return std::unexpected(tray.error());
        }
        if (auto changed = change(tray_call, **tray); !changed) {
            return std::unexpected(changed.error());
        }
        show_tray(**tray);
        return nullptr;
    });
}

// The change that puts what `read` makes of the call in one member of the icon.
template <typename Value, typename Read>
Change setting(Value Tray::*member, Read read) {
    return [member, read](const TrayCall& call, Tray& tray) -> Result<void> {
        Result<Value> value = read(call);
        if (!value) {
            return std::unexpected(value.error());
        }
        // Swapping puts the new value in and keeps the old one in value, so a refused recount can
        // swap back exactly.
        std::swap(tray.*member, *value);
        // A longer text counts more; refused, the icon stays as it was.
        if (auto counted = call.state.resources.recount(tray); !counted) {
            std::swap(tray.*member, *value);
            return counted;
        }
        return {};
    };
}

// The change that puts one argument of the call, read by `read`, in one
// member of the icon.
template <typename Value>
Change setting(Value Tray::*member, Result<Value> (*read)(const Json&, std::string_view),
               std::string_view argument) {
    // The argument name is kept as a string_view, so it must refer to text that outlives the
    // change, as the string literals in the table below do.
    return setting(
        member, [read, argument](const TrayCall& call) { return read(call.call.args, argument); });
}

// This change always fails, so changing neither alters nor reshows the icon.
Result<void> no_template_icons(const TrayCall&, Tray&) {
    return std::unexpected(std::string{"template icons are only available on macOS"});
}

Result<std::shared_ptr<const Image>> icon_in(const TrayCall& call) {
    return image_in(call, call.call.args, "icon");
}

}  // namespace

CommandFamily tray_family(std::shared_ptr<FamilyState> state) {
    CommandFamily family{"tray"};
    // The rid handed to the page comes with the id it will find the icon by, whether given or made
    // from the rid.
    family.add("new", immediate([state](const Invocation& call) {
                   return make_tray(TrayCall{*state, call});
               }));
    family.add("get_by_id", immediate([state](const Invocation& call) -> Result<Json> {
                   TrayCall tray_call{*state, call};
                   auto id = string_arg(call.args, "id");
                   if (!id) {
                       return std::unexpected(id.error());
                   }
                   auto rid = tray_call.by_id(*id);
                   return rid ? Json(*rid) : Json(nullptr);
               }));
    family.add("remove_by_id", immediate([state](const Invocation& call) -> Result<Json> {
                   TrayCall tray_call{*state, call};
                   auto id = string_arg(call.args, "id");
                   if (!id) {
                       return std::unexpected(id.error());
                   }
                   auto rid = tray_call.by_id(*id);
                   if (!rid) {
                       return std::unexpected("there is no tray icon with id \"" + *id + "\"");
                   }
                   // close checks ownership again; by_id already returned only this page's rid.
                   auto closed = state->resources.close(tray_call.page, *rid);
                   if (!closed) {
                       return std::unexpected(closed.error());
                   }
                   return nullptr;
               }));
    // Each entry becomes a command through changing, with the same lookup and reshow.
    // set_icon_as_template is refused on every call.
    const std::pair<const char*, Change> changes[] = {
        {"set_icon", setting(&Tray::icon, icon_in)},
        {"set_icon_as_template", no_template_icons},
        {"set_menu", set_menu},
        {"set_show_menu_on_left_click",
         setting(&Tray::menu_on_left_click, bool_arg, "onLeftClick")},
        // The notification area of this platform reads the icon from memory,
        // so the folder is kept for the icon but never written to.
        {"set_temp_dir_path", setting(&Tray::temp_dir, folder_in, "path")},
        {"set_title", setting(&Tray::title, optional_string_arg, "title")},
        {"set_tooltip", setting(&Tray::tooltip, optional_string_arg, "tooltip")},
        {"set_visible", setting(&Tray::visible, bool_arg, "visible")},
    };
    // Command names come from the table, so adding a setting needs only a new entry.
    for (const auto& [name, change] : changes) {
        family.add(name, changing(state, change));
    }
    family.add("set_icon_with_as_template",
               changing(state, [](const TrayCall& call, Tray& tray) -> Result<void> {
                   auto as_template = bool_arg(call.call.args, "asTemplate");
                   if (!as_template) {
                       return std::unexpected(as_template.error());
                   }
                   // A true asTemplate is refused as a whole and the icon is untouched; false acts
                   // exactly as set_icon.
                   if (*as_template) {
                       return no_template_icons(call, tray);
                   }
                   return setting(&Tray::icon, icon_in)(call, tray);
               }));
    return family;
}

}  // namespace host::families
