#pragma once

// Download events of a window, delivered on the main thread.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace host {

class Webview;

struct DownloadRequested {
    std::string url;
    std::filesystem::path destination;  // absolute; the handler may replace it
};

// Every requested download ends with one finished event, a failed or
// cancelled one with success false.
struct DownloadFinished {
    std::string url;
    std::optional<std::filesystem::path> path;  // where the file lies, when known
    bool success = false;
};

using DownloadEvent = std::variant<DownloadRequested, DownloadFinished>;

// Answers yes to let a requested download proceed to the destination as it
// then stands, no to cancel it. The answer to a finished download is ignored.
using DownloadHandler = std::function<bool(const Webview&, DownloadEvent&)>;

}  // namespace host
