/*
 * Builds the application in a fixed order: check the identifier, make the shared core from the
 * context and the builder's store, start the browser engine, move the setup hook and plugins into
 * the core, initialise each plugin, then register the command families. A step that fails stops
 * the build with its error, and the later steps do not run.
 */
#include "host/builder.h"

#include <algorithm>
#include <utility>

#include "host/detail/core.h"
#include "host/detail/engine.h"
#include "host/families/families.h"

namespace host {

namespace {

// The identifier names folders of the user's: it must be one plain name.
std::expected<void, Error> check_identifier(std::string_view identifier) {
    // Only ASCII letters, digits, dots and dashes, with no leading dot: org.tavro.coquille passes,
    // while an empty name, .hidden or a/b fails, so the name can never be .. or hold a slash.
    auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-';
    };
    if (identifier.empty() || identifier.starts_with('.') ||
        !std::ranges::all_of(identifier, allowed)) {
        return std::unexpected(Error{"the application identifier \"" + std::string{identifier} +
                                     "\" is not a reverse-domain name"});
    }
    return {};
}

// The host's own families first, then each plugin's, in their order.
std::expected<void, Error> register_families(AppCore& core) {
    // Families are added in order, and the first one the command table refuses ends registration
    // with that error; a plugin whose commands() gives nothing adds no family.
    for (auto& family : builtin_families(core.families)) {
        if (auto added = core.commands.add(std::move(family)); !added) {
            return added;
        }
    }
    for (auto& plugin : core.plugins) {
        if (auto family = plugin->commands()) {
            if (auto added = core.commands.add(std::move(*family)); !added) {
                return added;
            }
        }
    }
    return {};
}

}  // namespace

Builder::Builder() : store_{std::make_unique<StateStore>()} {}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

std::expected<Application, Error> Builder::build(AppContext context) {
    if (auto valid = check_identifier(context.settings.identifier); !valid) {
        return std::unexpected(valid.error());
    }
    // The store, setup hook and plugins are moved into the core, so after build the builder no
    // longer holds them.
    auto core = std::make_shared<AppCore>(std::move(context), std::move(store_));
    auto engine = start_engine(core->context);
    if (!engine) {
        return std::unexpected(engine.error());
    }
    core->engine = std::move(engine->engine);
    core->browsing_data_in_memory = std::move(engine->in_memory);
    core->setup = std::move(setup_);
    core->plugins = std::move(plugins_);

    // The host's own facilities have nothing to set up yet; the registered
    // plugins come after them, in their order.
    Application app{core};
    // Plugins start in the order they were added, each given the built application; the first
    // failure, such as: the plugin "x" could not start: reason, stops the rest. Families register
    // only after every plugin has started.
    for (auto& plugin : core->plugins) {
        if (auto started = plugin->initialise(app); !started) {
            return std::unexpected(Error{"the plugin \"" + std::string{plugin->name()} +
                                         "\" could not start: " + started.error().message});
        }
    }
    if (auto registered = register_families(*core); !registered) {
        return std::unexpected(registered.error());
    }
    return app;
}

}  // namespace host
