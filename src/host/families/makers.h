#pragma once

// Internal to the families: each family's maker, and what several share.

#include <memory>
#include <string>
#include <string_view>

#include "host/args.h"
#include "host/command.h"
#include "host/detail/window_state.h"
#include "host/families/state.h"

namespace host::families {

CommandFamily app_family(std::shared_ptr<FamilyState> state);
CommandFamily event_family(std::shared_ptr<FamilyState> state);
CommandFamily image_family(std::shared_ptr<FamilyState> state);
CommandFamily menu_family(std::shared_ptr<FamilyState> state);
CommandFamily path_family();
CommandFamily resources_family(std::shared_ptr<FamilyState> state);
CommandFamily tray_family(std::shared_ptr<FamilyState> state);
CommandFamily webview_family();
CommandFamily window_family();

using StateRef = std::shared_ptr<FamilyState>;

// One call of a family whose resources belong to the calling page.
struct PageCall {
    PageCall(FamilyState& families, const Invocation& invocation)
        : state{families}, call{invocation}, page{page_of(invocation.caller)} {}

    // The page's resource of type T whose id is in the argument `name`; `what`
    // names the type in errors.
    template <class T>
    Result<std::shared_ptr<T>> resource(std::string_view name, std::string_view what) const {
        auto id = id_arg(call.args, name);
        if (!id) {
            return std::unexpected(id.error());
        }
        return state.resources.get<T>(page, *id, what);
    }

    FamilyState& state;
    const Invocation& call;
    PageKey page;
};

// Counts what the platform makes of the menu, which the caller is about to
// show as a window's menu bar or a tray icon's menu, against the page; what
// shows it holds what this gives for as long as it does. Refused when the
// page would keep too much.
Result<std::shared_ptr<ShownMenu>> show_menu(FamilyState& state, const PageKey& page,
                                             std::shared_ptr<MenuNode> menu);
// Counts anew each menu shown that holds the node, which has changed;
// refused, with every count as it was, when the page would keep too much.
Result<void> recount_shown(FamilyState& state, const MenuNode& changed);

// The window the call names in its argument `argument`, else the caller's own.
Result<std::shared_ptr<WindowState>> target_window(const Invocation& call,
                                                   std::string_view argument = "label");

}  // namespace host::families
