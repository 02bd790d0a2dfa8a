#pragma once

// The host's families called directly, the way the bridge calls them, in a
// host with a real window on the test program's own display.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/app.h"
#include "host/command.h"

using Json = nlohmann::json;

class Families {
  public:
    explicit Families(host::AppHandle app);

    // Calls the operation as the page numbered `page` of the window
    // "principale", by default the page it shows; answers {"ok": value} or
    // {"error": text}.
    Json call(std::string_view family, std::string_view operation, Json args = Json::object(),
              std::uint64_t page = 0);
    // The page the window shows.
    std::uint64_t page() const;
    // What the host has sent the page's callbacks and the page has not
    // taken: [[callback id, value], ...].
    Json sent_to_page();
    // Tells every family that the page has gone.
    void page_gone(std::uint64_t page);

    host::AppHandle& app() { return app_; }

  private:
    host::AppHandle app_;
    std::vector<host::CommandFamily> families_;
};

// Runs the main loop until the condition holds or the bound has passed;
// returns whether it holds.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds bound = std::chrono::seconds{10});

struct FamiliesRun {
    Json answers;     // what the body returned
    std::string log;  // the child's standard error
};

// In a child process: builds a host whose setup makes the window
// "principale" ("TAVRO", 1280 x 800, centred) on `page`, waits until it is on
// screen with its page loaded, runs the body on the main thread and hands
// back what it returns.
FamiliesRun with_window(const std::function<Json(Families&)>& body,
                        const std::string& page = "<!doctype html><title>t</title><p>page</p>");
