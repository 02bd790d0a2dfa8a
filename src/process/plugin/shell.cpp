/*
 * Registers the child-process facility as a host plugin named "shell": initialising it places a
 * Shell in the application's store, and it offers the shell command family and has the
 * link-routing script run in pages.
 */
#include "process/plugin/shell.h"

#include "process/plugin/family.h"
#include "process/plugin/shell_scripts.h"

namespace process {
namespace {

class ShellPlugin final : public host::Plugin {
  public:
    std::string_view name() const override { return "shell"; }

    std::expected<void, host::Error> initialise(host::Application& app) override {
        app.store().place<Shell>();
        return {};
    }

    std::optional<host::CommandFamily> commands() override { return shell_family(); }

    std::string_view page_script() const override { return link_routing_script(); }
};

}  // namespace

std::unique_ptr<host::Plugin> plugin() {
    return std::make_unique<ShellPlugin>();
}

}  // namespace process
