#include "host/platform/linux/downloads.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "host/detail/download_names.h"
#include "host/detail/main_thread_check.h"
#include "host/detail/window_state.h"
#include "host/platform/linux/download_files.h"
#include "host/window.h"

namespace host {
namespace {

constexpr char window_key[] = "coquille-window";
constexpr char transfer_key[] = "coquille-transfer";

// How often a download looks for another name, when the one it chose is
// taken each time it comes to take it.
constexpr int max_new_names = 20;

// One download from its start to its end; it lives as long as the engine's
// download object.
struct Transfer {
    WebKitDownload* download = nullptr;
    // The window whose handler hears of the download; none for a download
    // that no window with a handler started.
    std::shared_ptr<WindowState> window;
    std::string url;
    // The final name, chosen but not made until the data is complete.
    std::optional<std::filesystem::path> destination;
    std::filesystem::path temporary;
    // The destination as the request's event held it when the handler
    // answered; nothing until the handler has heard of the request.
    std::optional<std::filesystem::path> requested;
    bool failed = false;
    // Why the host could not save the data, when it could not.
    std::optional<Error> save_error;
};

// The downloads under way; main thread only.
std::vector<Transfer*>& transfers() {
    assert_main_thread();
    static std::vector<Transfer*> all;
    return all;
}

bool chosen_by_another(const std::filesystem::path& name) {
    return std::ranges::any_of(
        transfers(), [&name](const Transfer* transfer) { return transfer->destination == name; });
}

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

// What the response suggests as the name; nothing where it offers a name
// that is none (the engine would fall back to the address's last segment).
std::string suggested_name(WebKitDownload* download, const char* suggested) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    SoupMessageHeaders* headers =
        response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
    const char* disposition =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    if (suggested == nullptr || (disposition != nullptr && offers_name_with_nul(disposition))) {
        return "";
    }
    return suggested;
}

// Tells the window's handler where the download goes and takes where it
// then goes: the proposed name, or the handler's own choice, taken the same
// way, its own name if free, else the next numbered one. Nothing when the
// handler cancels it, or its choice cannot be used.
std::optional<std::filesystem::path> ask_for_destination(Transfer& transfer,
                                                         std::filesystem::path proposed) {
    if (transfer.window == nullptr) {
        return proposed;
    }
    DownloadEvent event = DownloadRequested{transfer.url, proposed};
    const bool proceed = transfer.window->on_download(Webview{transfer.window}, event);
    transfer.requested = std::get<DownloadRequested>(event).destination;
    const auto chosen = transfer.requested->lexically_normal();
    if (!proceed) {
        return std::nullopt;
    }
    if (chosen == proposed.lexically_normal()) {
        return proposed;
    }
    if (!chosen.is_absolute() || !chosen.has_filename()) {
        return std::nullopt;
    }
    auto free = choose_free_name(chosen, chosen_by_another);
    if (!free) {
        transfer.save_error = free.error();
        return std::nullopt;
    }
    return *free;
}

// Chooses the final name, lets the handler have its say, and sends the data
// to a temporary file beside the final name. False to cancel the download.
bool choose_destination(WebKitDownload* download, Transfer& transfer, const char* suggested) {
    auto wanted = choose_free_name(
        download_folder() / download_name(suggested_name(download, suggested)), chosen_by_another);
    if (!wanted) {
        transfer.save_error = wanted.error();
        return false;
    }
    auto destination = ask_for_destination(transfer, std::move(*wanted));
    if (!destination) {
        return false;
    }
    auto temporary = create_temporary(destination->parent_path());
    if (!temporary) {
        transfer.save_error = temporary.error();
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

void on_failed(WebKitDownload* download, GError* error, gpointer) {
    Transfer& transfer = transfer_of(download);
    transfer.failed = true;
    // The engine could not write the data (a full disk): the save failed,
    // not the download.
    if (error != nullptr &&
        g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION) &&
        !transfer.save_error) {
        transfer.save_error = Error{error->message};
    }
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

// Gives the complete data its final name. Should something else have taken
// the name meanwhile, the download takes the next free one, which the
// finished event names as where the file lies. The handler is not asked
// again: its answer to the request stands, and the finished event still
// names the destination it answered for. Nothing when the data could not be
// put in place.
std::optional<std::filesystem::path> place(Transfer& transfer) {
    for (int attempt = 0; attempt < max_new_names; ++attempt) {
        auto placement = move_into_place(transfer.temporary, *transfer.destination);
        if (!placement) {
            transfer.save_error = placement.error();
            return std::nullopt;
        }
        if (*placement == Placement::placed) {
            return transfer.destination;
        }
        auto next = choose_free_name(*transfer.destination, chosen_by_another);
        if (!next) {
            transfer.save_error = next.error();
            return std::nullopt;
        }
        transfer.destination = std::move(*next);
    }
    transfer.save_error = Error{"every name chosen for " + transfer.destination->string() +
                                " was taken before the download could have it"};
    return std::nullopt;
}

// Where the complete file lies, or nothing when the download came to
// nothing; then the temporary file goes too.
std::optional<std::filesystem::path> settle(WebKitDownload* download, Transfer& transfer) {
    if (!transfer.destination) {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> placed;
    if (!transfer.failed && !cut_short(download)) {
        placed = place(transfer);
    }
    if (!placed) {
        g_remove(transfer.temporary.c_str());
    }
    transfer.destination.reset();
    return placed;
}

// Comes once for every download, after `failed` when it failed. A download
// the handler never heard of is told only when the host could not save it.
void on_finished(WebKitDownload* download, gpointer) {
    Transfer& transfer = transfer_of(download);
    auto placed = settle(download, transfer);
    if (transfer.window == nullptr || (!transfer.requested && !transfer.save_error)) {
        return;
    }
    const bool success = placed.has_value();
    DownloadEvent event = DownloadFinished{
        transfer.url, std::exchange(transfer.requested, std::nullopt), std::move(placed), success,
        success ? std::nullopt : std::exchange(transfer.save_error, std::nullopt)};
    transfer.window->on_download(Webview{transfer.window}, event);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* url = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    auto* transfer = new Transfer;
    transfer->download = download;
    transfer->window = window_of(download);
    transfer->url = url != nullptr ? url : "";
    transfers().push_back(transfer);
    g_object_set_data_full(G_OBJECT(download), transfer_key, transfer, [](gpointer data) {
        auto* gone = static_cast<Transfer*>(data);
        std::erase(transfers(), gone);
        delete gone;
    });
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

void cancel_downloads() {
    // A copy: a cancelled download may finish, and leave the list, at once.
    const std::vector<Transfer*> under_way = transfers();
    for (Transfer* transfer : under_way) {
        if (std::ranges::find(transfers(), transfer) == transfers().end()) {
            continue;
        }
        // The engine stops writing; what it wrote goes now, for the process
        // ends before the engine would report the cancellation.
        webkit_download_cancel(transfer->download);
        if (std::ranges::find(transfers(), transfer) != transfers().end() &&
            transfer->destination) {
            g_remove(transfer->temporary.c_str());
            transfer->destination.reset();
        }
    }
}

}  // namespace host
