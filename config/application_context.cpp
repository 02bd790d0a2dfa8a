#include "config/application_context.h"

#include <string>
#include <utility>

#include "config/embedded.h"
#include "config/permissions.h"
#include "config/settings.h"
#include "host/script_api.h"
#include "host/semver.h"
#include "process/plugin/shell_scripts.h"

namespace config {

namespace {

host::Settings settings() {
    return host::Settings{
        .product_name = std::string(product_name),
        .version = std::string(version),
        .identifier = std::string(identifier),
        // The setup step makes the only window.
        .windows_at_start = {},
        .global_bridge = true,
    };
}

std::expected<host::PackageInfo, host::Error> package_info(const host::Settings& values) {
    auto parsed = host::parse_semver(values.version);
    if (!parsed) {
        return std::unexpected(parsed.error());
    }
    return host::PackageInfo{
        .name = values.product_name,
        .version = std::move(*parsed),
        .authors = std::string(authors),
        .description = std::string(description),
        .package_name = std::string(package_name),
    };
}

// The catalogue, and the grant table the capability resolves to. Fails when
// a pattern does not compile.
std::expected<host::Policy, host::Error> policy() {
    auto catalogue = permission_catalogue();
    auto grants = host::resolve(catalogue, capability());
    if (!grants) {
        return std::unexpected(grants.error());
    }
    return host::Policy{std::move(catalogue), std::move(*grants)};
}

}  // namespace

std::expected<host::AppContext, host::Error> application_context() {
    auto made_settings = settings();
    auto package = package_info(made_settings);
    if (!package) {
        return std::unexpected(package.error());
    }
    auto access = policy();
    if (!access) {
        return std::unexpected(access.error());
    }
    return host::AppContext{
        .settings = std::move(made_settings),
        .package = std::move(*package),
        .assets = embedded_assets(),
        .default_window_icon = default_window_icon(),
        .bridge_scripts = {host::script_api(), process::script_api()},
        .policy = std::move(*access),
    };
}

}  // namespace config
