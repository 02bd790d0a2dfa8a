/*
 * Builds the host's own families in a fixed order, handing the shared state to those that take it;
 * the path, webview and window families are built without it.
 */
#include "host/families/families.h"

#include <memory>

#include "host/families/makers.h"

namespace host {

std::vector<CommandFamily> builtin_families(std::shared_ptr<families::FamilyState> state) {
    std::vector<CommandFamily> all;
    all.push_back(families::app_family(state));
    all.push_back(families::event_family(state));
    all.push_back(families::image_family(state));
    all.push_back(families::menu_family(state));
    all.push_back(families::path_family());
    all.push_back(families::resources_family(state));
    all.push_back(families::tray_family(state));
    all.push_back(families::webview_family());
    all.push_back(families::window_family());
    return all;
}

}  // namespace host
