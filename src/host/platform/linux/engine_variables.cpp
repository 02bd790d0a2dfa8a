/*
 * Sets environment variables while recording each one's earlier value or its absence, then
 * restores them newest first and forgets the record.
 */
#include "host/platform/linux/engine_variables.h"

#include <glib.h>

#include <ranges>

namespace host {

void EngineVariables::set(const char* name, const char* value) {
    const char* former = g_getenv(name);
    former_.emplace_back(name,
                         former != nullptr ? std::optional<std::string>{former} : std::nullopt);
    g_setenv(name, value, TRUE);
}

void EngineVariables::give_back() {
    // Newest first, so a name set twice ends with the value it had before the first set.
    for (const auto& [name, former] : former_ | std::views::reverse) {
        if (former) {
            g_setenv(name.c_str(), former->c_str(), TRUE);
        } else {
            g_unsetenv(name.c_str());
        }
    }
    former_.clear();
}

}  // namespace host
