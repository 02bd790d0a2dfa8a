/*
 * Gives the driver remembered in the memo file when the identity stored there matches the one read
 * now, and probes the driver otherwise. Only an answered probe carries the identity, telling the
 * caller to remember it.
 */
#include "host/platform/linux/gl_driver.h"

#include <utility>

#include "host/platform/linux/gl_driver_identity.h"
#include "host/platform/linux/gl_driver_memo.h"
#include "host/platform/linux/gl_probe.h"

namespace host {

FoundGlDriver find_gl_driver(const std::filesystem::path& memo) {
    auto identity = gl_driver_identity("/");
    if (auto remembered = recall_gl_driver(memo, identity)) {
        return FoundGlDriver{std::move(*remembered), std::nullopt};
    }
    auto probed = probe_gl_driver();
    if (!probed) {
        // A failed probe becomes a failing driver carrying the error's message. It has no
        // identity, so it is not remembered.
        return FoundGlDriver{GlDriver{GlDriver::State::failing, probed.error().message},
                             std::nullopt};
    }
    return FoundGlDriver{std::move(*probed), std::move(identity)};
}

}  // namespace host
