#include "platform/linux/downloads.h"

#include <glib/gstdio.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "detail/download_names.h"
#include "detail/window_state.h"
#include "platform/linux/download_files.h"
#include "window.h"

namespace host {
namespace {

constexpr char window_key[] = "coquille-window";
constexpr char transfer_key[] = "coquille-transfer";

// One download from its start to its end; it lives as long as the engine's
// download object.
struct Transfer {
    // The window whose handler hears of the download; none for a download
    // that no window with a handler started.
    std::shared_ptr<WindowState> window;
    std::string url;
    std::optional<ReservedFile> destination;
    std::filesystem::path temporary;
    bool announced = false;  // the handler has heard of the request
    bool failed = false;
};

Transfer& transfer_of(WebKitDownload* download) {
    return *static_cast<Transfer*>(g_object_get_data(G_OBJECT(download), transfer_key));
}

std::shared_ptr<WindowState> window_of(WebKitDownload* download) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    if (view == nullptr) {
        return nullptr;
    }
    auto* window =
        static_cast<std::weak_ptr<WindowState>*>(g_object_get_data(G_OBJECT(view), window_key));
    auto state = window != nullptr ? window->lock() : nullptr;
    return state != nullptr && state->on_download ? state : nullptr;
}

// Where downloads go, as the engine itself would put them: the user's
// download folder, or else the home folder.
std::filesystem::path download_folder() {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    std::filesystem::path path = folder != nullptr ? folder : g_get_home_dir();
    // A download folder that the user's settings name but nobody has made yet.
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    return path;
}

// Asks the window's handler whether the download goes ahead, and reserves
// where it then goes: the handler's choice, or the name reserved for it.
std::optional<ReservedFile> ask_for_destination(Transfer& transfer, ReservedFile proposed) {
    DownloadEvent event = DownloadRequested{transfer.url, proposed.path()};
    transfer.announced = true;
    const bool proceed = transfer.window->on_download(Webview{transfer.window}, event);
    const auto chosen = std::get<DownloadRequested>(event).destination.lexically_normal();
    if (!proceed) {
        release(proposed);
        return std::nullopt;
    }
    if (chosen == proposed.path().lexically_normal()) {
        return proposed;
    }
    // The handler's path is taken the same safe way: its own name if free,
    // else the next numbered one.
    release(proposed);
    if (!chosen.is_absolute() || !chosen.has_filename()) {
        return std::nullopt;
    }
    auto reserved = reserve_free_name(chosen);
    return reserved ? std::optional{std::move(*reserved)} : std::nullopt;
}

// Reserves the final name, lets the handler have its say, and sends the data
// to a temporary file beside the final name. False to cancel the download.
bool choose_destination(WebKitDownload* download, Transfer& transfer, const char* suggested) {
    auto reserved =
        reserve_free_name(download_folder() / download_name(suggested != nullptr ? suggested : ""));
    if (!reserved) {
        return false;
    }
    auto destination = transfer.window != nullptr
                           ? ask_for_destination(transfer, std::move(*reserved))
                           : std::optional{std::move(*reserved)};
    if (!destination) {
        return false;
    }
    auto temporary = create_temporary(destination->path().parent_path());
    if (!temporary) {
        release(*destination);
        return false;
    }
    transfer.destination = std::move(*destination);
    transfer.temporary = std::move(*temporary);
    // The temporary file is the host's own, just made: the engine writes
    // over it rather than refusing it, and it never sees the final name.
    webkit_download_set_allow_overwrite(download, TRUE);
    char* uri = g_filename_to_uri(transfer.temporary.c_str(), nullptr, nullptr);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return true;
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
    if (!choose_destination(download, transfer_of(download), suggested)) {
        // The engine then reports the download failed, and finished.
        webkit_download_cancel(download);
    }
    return TRUE;
}

void on_failed(WebKitDownload* download, GError*, gpointer) {
    transfer_of(download).failed = true;
}

// The engine reports a body cut short by the server's closing the connection
// as finished when the response came over HTTP/1.0: the length the response
// announced tells. An encoded body arrives decoded, at another length.
bool cut_short(WebKitDownload* download) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (response == nullptr) {
        return false;
    }
    const guint64 announced = webkit_uri_response_get_content_length(response);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* encoding =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    const bool encoded = encoding != nullptr && g_ascii_strcasecmp(encoding, "identity") != 0;
    return announced > 0 && !encoded &&
           webkit_download_get_received_data_length(download) != announced;
}

// Where the complete file lies, or nothing when the download came to nothing;
// then neither the temporary file nor the reservation is left behind.
std::optional<std::filesystem::path> settle(WebKitDownload* download, Transfer& transfer) {
    if (!transfer.destination) {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> placed;
    if (!transfer.failed && !cut_short(download)) {
        if (auto moved = move_into_place(transfer.temporary, *transfer.destination)) {
            placed = std::move(*moved);
        }
    }
    if (!placed) {
        g_remove(transfer.temporary.c_str());
        release(*transfer.destination);
    }
    transfer.destination.reset();
    return placed;
}

// Comes once for every download, after `failed` when it failed.
void on_finished(WebKitDownload* download, gpointer) {
    Transfer& transfer = transfer_of(download);
    auto placed = settle(download, transfer);
    if (!transfer.announced) {
        return;
    }
    transfer.announced = false;
    const bool success = placed.has_value();
    DownloadEvent event = DownloadFinished{transfer.url, std::move(placed), success};
    transfer.window->on_download(Webview{transfer.window}, event);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* url = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    auto* transfer = new Transfer;
    transfer->window = window_of(download);
    transfer->url = url != nullptr ? url : "";
    g_object_set_data_full(G_OBJECT(download), transfer_key, transfer,
                           [](gpointer data) { delete static_cast<Transfer*>(data); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

// A response the view cannot show is saved, as a browser does, even without
// an attachment header.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE ||
        webkit_response_policy_decision_is_mime_type_supported(
            WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        return FALSE;
    }
    webkit_policy_decision_download(decision);
    return TRUE;
}

}  // namespace

void watch_downloads(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

void attach_downloads(WebKitWebView* view, const std::shared_ptr<WindowState>& window) {
    g_object_set_data_full(
        G_OBJECT(view), window_key, new std::weak_ptr<WindowState>{window},
        [](gpointer data) { delete static_cast<std::weak_ptr<WindowState>*>(data); });
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace host
