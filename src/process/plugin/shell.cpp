#include "shell.h"

namespace process {
namespace {

class ShellPlugin final : public host::Plugin {
  public:
    std::string_view name() const override { return "shell"; }

    std::expected<void, host::Error> initialise(host::Application& app) override {
        app.store().place<Shell>();
        return {};
    }
};

}  // namespace

std::unique_ptr<host::Plugin> plugin() {
    return std::make_unique<ShellPlugin>();
}

}  // namespace process
