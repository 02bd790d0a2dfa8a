#pragma once

// The page access policy: which host operations pages may call. The program
// carries a permission catalogue and one access capability; the capability
// resolves, at start, into the grant table from which every call is decided.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/caller.h"
#include "host/error.h"
#include "host/label_pattern.h"
#include "url/pattern.h"
#include "url/url.h"

namespace host {

// A permission of a family names operations, by their bare names ("set_title"),
// in its allow list or its deny list.
struct Permission {
    std::string name;  // "allow-set-title"; outside its family, "core:window:allow-set-title"
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};

// What one family defines. A set names permissions of the family by their
// bare names, or permissions and sets of any family by their full names
// ("core:path:default").
struct FamilyPermissions {
    std::string key;  // "core:window", "shell"
    std::vector<Permission> permissions;
    std::vector<std::string> default_set;
};

using PermissionCatalogue = std::vector<FamilyPermissions>;

// The call family of a family key: the key without its "core:" prefix.
std::string_view call_family(std::string_view key);

// Which pages, in which windows, get which permissions.
struct Capability {
    std::vector<std::string> windows;   // label patterns
    std::vector<std::string> webviews;  // label patterns
    bool local_pages = false;
    std::vector<std::string> remote_origins;  // URL patterns
    std::vector<std::string> permissions;     // full names of permissions and sets
};

// The pages an entry of the grant table admits.
struct GrantEntry {
    std::optional<url::Pattern> remote;  // none: local pages
    std::vector<LabelPattern> windows;
    std::vector<LabelPattern> webviews;
};

// By full operation name ("plugin:window|title").
using GrantTable = std::map<std::string, std::vector<GrantEntry>, std::less<>>;

struct Policy {
    PermissionCatalogue catalogue;
    GrantTable grants;
};

// Reads a remote origin as a URL pattern, with the search and hash widened to
// "*" when absent or empty, and the path when absent, empty or "/".
std::expected<url::Pattern, Error> compile_remote_origin(std::string_view text);

// The grant table of the capability: every operation that one of its
// permissions allows and none denies, each with one entry for local pages
// (when allowed) and one per remote origin. Fails on a name the catalogue
// does not define and on a pattern that does not compile.
std::expected<GrantTable, Error> resolve(const PermissionCatalogue& catalogue,
                                         const Capability& capability);

enum class PageKind : std::uint8_t { local, remote };

// The page a call comes from, as the host established it.
struct CallingPage {
    PageKind kind;
    const url::Url& address;  // its current address
};

enum class Gate : std::uint8_t {
    channel_fetch,  // the host's own fetch of a page's channel data: exempt
    not_a_plugin,   // no "plugin:" prefix: the policy does not apply
    granted,
    refused,
};

// The host's internal call that fetches data from a page's script channel.
inline constexpr std::string_view channel_fetch_name = "__hote__:channel-fetch";

// Decides one call. Without a page (a frame of another document, or a
// document the window no longer shows), no entry admits the call.
Gate decide(const Policy& policy, std::string_view name, const Caller& caller,
            const CallingPage* page);

}  // namespace host
