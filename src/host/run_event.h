#pragma once

// Events of the run loop, passed one at a time to the run-event handler on the
// main thread.

#include <functional>
#include <optional>
#include <variant>

namespace host {

class AppHandle;

// The loop reports it is running; the setup step has already run.
struct Ready {};

// The last window has closed. Unless the handler prevents it, the loop ends.
class ExitRequested {
  public:
    explicit ExitRequested(std::optional<int> code) : code_{code} {}
    std::optional<int> code() const { return code_; }
    void prevent_exit() { prevented_ = true; }
    bool prevented() const { return prevented_; }

  private:
    std::optional<int> code_;
    bool prevented_ = false;
};

// The loop is ending; the host tears its windows down once the handler returns.
struct Exit {};

using RunEvent = std::variant<Ready, ExitRequested, Exit>;
using RunHandler = std::function<void(const AppHandle&, RunEvent&)>;

}  // namespace host
