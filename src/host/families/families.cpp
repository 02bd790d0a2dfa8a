#include "families/families.h"

namespace host {

std::vector<CommandFamily> builtin_families() {
    std::vector<CommandFamily> families;
    for (const char* name :
         {"app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"}) {
        families.emplace_back(name);
    }
    return families;
}

}  // namespace host
