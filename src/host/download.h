#pragma once

// Download events of a window, delivered on the main thread.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "host/error.h"

namespace host {

class Webview;

struct DownloadRequested {
    std::string url;
    std::filesystem::path destination;  // absolute; the handler may replace it
};

// Every requested download ends with one finished event, a failed or
// cancelled one with success false. A download whose final name is taken
// by another file by the time its data is complete takes the next free
// name: its request's destination and the path where the file lies then
// differ. A download the host could not save before it could even be
// requested ends with a finished event alone.
struct DownloadFinished {
    std::string url;
    // The destination as the download's request left it, once the handler
    // had its say: among the downloads under way, only this one has it.
    // Nothing for a download that was never requested.
    std::optional<std::filesystem::path> requested;
    std::optional<std::filesystem::path> path;  // where the file lies, when known
    bool success = false;
    // Why the host could not save the data (a name or folder it could not
    // use, a full disk); nothing when it succeeded, or when the download
    // failed on its way or was cancelled.
    std::optional<Error> save_error;
};

using DownloadEvent = std::variant<DownloadRequested, DownloadFinished>;

// Answers yes to let a requested download proceed to the destination as it
// then stands, no to cancel it. The answer to a finished download is ignored.
using DownloadHandler = std::function<bool(const Webview&, DownloadEvent&)>;

}  // namespace host
