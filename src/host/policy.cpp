/*
 * Turns a capability's permission names into a grant table and checks each call against it.
 * resolve walks the names through Resolver, which expands default sets and collects allowed and
 * denied operation names. entries_of compiles the capability's window and webview labels and its
 * origins once, and every allowed, undenied operation gets its own copy of those entries. decide
 * then looks up the called name and grants it if any of its entries admits the caller and its
 * page.
 */
#include "host/policy.h"

#include <algorithm>
#include <set>
#include <utility>

namespace host {

namespace {

// Keys point into the catalogue, so the catalogue must outlive the resolver.
class Resolver {
  public:
    explicit Resolver(const PermissionCatalogue& catalogue) {
        for (const auto& family : catalogue) {
            families_.emplace(family.key, &family);
        }
    }

    // Adds the operations the permission or set allows and denies.
    std::expected<void, Error> add(const std::string& full_name) {
        // A name already seen succeeds at once, which also ends default sets that name each other
        // or themselves.
        if (!visited_.insert(full_name).second) {
            return {};
        }
        // The last colon splits the name, so "core:window:close" gives family "core:window" and
        // permission "close".
        auto colon = full_name.rfind(':');
        if (colon == std::string::npos) {
            return std::unexpected(
                Error{"the permission \"" + full_name + "\" does not name its family"});
        }
        auto key = std::string_view{full_name}.substr(0, colon);
        auto name = std::string_view{full_name}.substr(colon + 1);
        auto found = families_.find(key);
        if (found == families_.end()) {
            return std::unexpected(Error{"the permission \"" + full_name +
                                         "\" names a family the catalogue does not define"});
        }
        const FamilyPermissions& family = *found->second;
        if (name == "default") {
            for (const auto& member : family.default_set) {
                auto added =
                    add(member.find(':') == std::string::npos ? family.key + ":" + member : member);
                if (!added) {
                    return added;
                }
            }
            return {};
        }
        auto permission = std::ranges::find(family.permissions, name, &Permission::name);
        if (permission == family.permissions.end()) {
            return std::unexpected(
                Error{"the permission \"" + full_name + "\" is not in the catalogue"});
        }
        // Operations are stored under the name decide receives: family "core:window" and operation
        // "close" give "plugin:window|close".
        std::string prefix = "plugin:" + std::string{call_family(family.key)} + "|";
        for (const auto& operation : permission->allow) {
            allowed.insert(prefix + operation);
        }
        for (const auto& operation : permission->deny) {
            denied.insert(prefix + operation);
        }
        return {};
    }

    // Both sets gather from every permission added; resolve lets a denial win whichever permission
    // brought it.
    std::set<std::string> allowed;
    std::set<std::string> denied;

  private:
    std::map<std::string_view, const FamilyPermissions*, std::less<>> families_;
    std::set<std::string> visited_;
};

// The first label that fails to compile ends the whole list with its error.
std::expected<std::vector<LabelPattern>, Error> compile_labels(
    const std::vector<std::string>& texts) {
    std::vector<LabelPattern> patterns;
    for (const auto& text : texts) {
        auto pattern = LabelPattern::compile(text);
        if (!pattern) {
            return std::unexpected(pattern.error());
        }
        patterns.push_back(std::move(*pattern));
    }
    return patterns;
}

// The entries every granted operation gets, in the order the table keeps.
std::expected<std::vector<GrantEntry>, Error> entries_of(const Capability& capability) {
    auto windows = compile_labels(capability.windows);
    if (!windows) {
        return std::unexpected(windows.error());
    }
    auto webviews = compile_labels(capability.webviews);
    if (!webviews) {
        return std::unexpected(webviews.error());
    }
    std::vector<GrantEntry> entries;
    // The local entry has no remote pattern, which admits tells apart from remote entries.
    if (capability.local_pages) {
        entries.push_back(GrantEntry{std::nullopt, *windows, *webviews});
    }
    for (const auto& origin : capability.remote_origins) {
        auto pattern = compile_remote_origin(origin);
        if (!pattern) {
            return std::unexpected(pattern.error());
        }
        entries.push_back(GrantEntry{std::move(*pattern), *windows, *webviews});
    }
    return entries;
}

bool admits(const GrantEntry& entry, const Caller& caller, const CallingPage& page) {
    auto matches = [](const std::vector<LabelPattern>& patterns, std::string_view label) {
        return std::ranges::any_of(
            patterns, [label](const LabelPattern& pattern) { return pattern.matches(label); });
    };
    // A match on either the window label or the webview label is enough.
    if (!matches(entry.windows, caller.window) && !matches(entry.webviews, caller.webview)) {
        return false;
    }
    if (!entry.remote) {
        return page.kind == PageKind::local;
    }
    return page.kind == PageKind::remote && entry.remote->matches(page.address);
}

}  // namespace

std::string_view call_family(std::string_view key) {
    constexpr std::string_view core = "core:";
    return key.starts_with(core) ? key.substr(core.size()) : key;
}

std::expected<url::Pattern, Error> compile_remote_origin(std::string_view text) {
    url::PatternInit init = url::parse_constructor_string(text);
    auto widen = [](std::optional<std::string>& component, bool slash_too) {
        // A missing or empty search or hash, or a pathname that is missing, empty or just "/",
        // becomes "*", so a bare origin admits every path, query and fragment on it.
        if (!component || component->empty() || (slash_too && *component == "/")) {
            component = "*";
        }
    };
    widen(init.search, false);
    widen(init.hash, false);
    widen(init.pathname, true);
    auto pattern = url::Pattern::compile(init);
    if (!pattern) {
        return std::unexpected(
            Error{"the remote origin \"" + std::string{text} +
                  "\" is not a URL pattern this program can use: " + pattern.error().message});
    }
    return std::move(*pattern);
}

std::expected<GrantTable, Error> resolve(const PermissionCatalogue& catalogue,
                                         const Capability& capability) {
    Resolver resolver{catalogue};
    for (const auto& name : capability.permissions) {
        if (auto added = resolver.add(name); !added) {
            return std::unexpected(added.error());
        }
    }
    auto entries = entries_of(capability);
    if (!entries) {
        return std::unexpected(entries.error());
    }
    GrantTable table;
    // With neither local pages nor remote origins, each operation is still entered but with no
    // entries, so decide refuses it.
    for (const auto& name : resolver.allowed) {
        if (!resolver.denied.contains(name)) {
            table.emplace(name, *entries);
        }
    }
    return table;
}

Gate decide(const Policy& policy, std::string_view name, const Caller& caller,
            const CallingPage* page) {
    // The channel fetch is checked before the "plugin:" prefix, so the policy never gates it.
    if (name == channel_fetch_name) {
        return Gate::channel_fetch;
    }
    if (!name.starts_with("plugin:")) {
        return Gate::not_a_plugin;
    }
    // A plugin call without a known calling page is refused before the table is consulted.
    if (page == nullptr) {
        return Gate::refused;
    }
    auto found = policy.grants.find(name);
    if (found == policy.grants.end()) {
        return Gate::refused;
    }
    bool admitted = std::ranges::any_of(
        found->second, [&](const GrantEntry& entry) { return admits(entry, caller, *page); });
    return admitted ? Gate::granted : Gate::refused;
}

}  // namespace host
