#pragma once

// The built host: the application object handed to the setup step, and the
// application handle that callbacks receive and other threads may hold.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "host/browsing_data.h"
#include "host/context.h"
#include "host/error.h"
#include "host/hardware_acceleration.h"
#include "host/run_event.h"
#include "host/runtime.h"
#include "host/store.h"
#include "host/window.h"

namespace host {

struct AppCore;

// Copyable, and usable from any thread.
class AppHandle {
  public:
    explicit AppHandle(std::shared_ptr<AppCore> core);

    StateStore& store() const;
    template <class T>
    T& state() const {
        return store().template get<T>();
    }

    const AppContext& context() const;
    std::optional<Window> get_window(std::string_view label) const;
    // The folder of the program's own resources (on Linux, the executable's folder).
    std::expected<std::filesystem::path, Error> resource_dir() const;
    Runtime& runtime() const;
    // The machine's GL driver as the host found it at start, which decides
    // how pages are drawn (hardware_acceleration.h).
    const GlDriver& gl_driver() const;

    // Events shared with pages, by name (letters, digits and - / : _).
    // Emits to every listener of the event, the pages' and the host's, on the
    // main thread soon after; from any thread.
    std::expected<void, Error> emit(std::string_view event, nlohmann::json payload) const;
    // The handler hears, on the main thread, every event of that name emitted
    // to all, by a page or by the host. Returns the listener's id. Main thread only.
    std::expected<std::uint64_t, Error> listen(
        std::string_view event, std::function<void(const nlohmann::json& payload)> handler) const;
    // Letting go of a listener already gone is no fault. Main thread only.
    void unlisten(std::uint64_t id) const;

  private:
    // The host's own code reaches the core through core_of (detail/core.h).
    friend std::shared_ptr<AppCore> core_of(const AppHandle& app);

    std::shared_ptr<AppCore> core_;
};

class Application {
  public:
    explicit Application(std::shared_ptr<AppCore> core);

    AppHandle handle() const { return AppHandle{core_}; }
    StateStore& store() const { return handle().store(); }
    template <class T>
    T& state() const {
        return store().template get<T>();
    }

    // Nothing when the pages keep their data in the browser's folders.
    const std::optional<BrowsingDataInMemory>& browsing_data_in_memory() const;

    // Runs the loop on the calling (main) thread. When the last window has
    // closed and the handler has not prevented the exit, the process ends with
    // status 0 from in here; nothing the host or its store holds is destroyed.
    [[noreturn]] void run(RunHandler handler);

  private:
    std::shared_ptr<AppCore> core_;
};

}  // namespace host
