#pragma once

// The typed state store: one value per type, alive until the process ends.

#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "host/diagnostics.h"

namespace host {

class StateStore {
  public:
    // Placing a second value of a type already present is a fatal stop.
    template <class T, class... Args>
    void place(Args&&... args) {
        std::lock_guard lock{mutex_};
        auto [slot, inserted] = values_.try_emplace(typeid(T), Value{nullptr, nullptr});
        if (!inserted) {
            fatal_stop(std::string{"state already placed for type "} + typeid(T).name());
        }
        slot->second =
            Value{new T(std::forward<Args>(args)...), [](void* p) { delete static_cast<T*>(p); }};
    }

    // Looking up a type never placed is a fatal stop.
    template <class T>
    T& get() const {
        std::lock_guard lock{mutex_};
        auto found = values_.find(typeid(T));
        if (found == values_.end()) {
            fatal_stop(std::string{"state not placed for type "} + typeid(T).name());
        }
        return *static_cast<T*>(found->second.get());
    }

  private:
    mutable std::mutex mutex_;
    // Values keep their address for their whole life. The program never
    // destroys its store: the process ends by a direct exit.
    using Value = std::unique_ptr<void, void (*)(void*)>;
    std::unordered_map<std::type_index, Value> values_;
};

}  // namespace host
