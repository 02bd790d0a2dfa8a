// How a call travels here. The page's bridge object hands it, as a DOM event,
// to the relay: a script of the host's own world, in every frame, which the
// page's scripts cannot see or change. The relay posts it to the handler with
// reply, registered in that world only (so no page script, of any frame, can
// post to it directly), adding whether its frame is the top frame and the
// frame's address. Both are read by our script, not supplied by the page.
// The request itself travels as the text the bridge object wrote and is read
// once, here; the answer goes back as the whole text of the page's answer
// event, which the relay passes on unread. Large arguments and answers (an
// image's pixels) are thus copied as one string each way, not value by value.
//
// The page of the call is the top frame's document: a call from a frame
// other than the top frame (one of another origin: a frame of the same
// origin goes through the top frame's relay) has no page and so no grant. A
// call from a top document whose origin is not the one the view last
// committed is a late call of a page the view no longer shows, and has no
// page either: it is never decided with the next page's address.

#include "platform/linux/bridge.h"

#include <charconv>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app.h"
#include "detail/calling_page.h"
#include "detail/commands.h"
#include "detail/core.h"
#include "detail/main_thread.h"
#include "detail/relay_script.h"
#include "detail/reply_state.h"
#include "detail/window_state.h"
#include "platform/linux/app_scheme.h"
#include "platform/linux/native_window.h"
#include "policy.h"

namespace host {

namespace {

// What the view's signals share; main thread only. Each handler holds it, so
// that it lives as long as the last of the view and its content manager.
struct ViewBridge {
    std::weak_ptr<WindowState> window;
    // The address of the document the view committed last; none before the
    // first commit and after the page's web process ended.
    std::optional<url::Url> committed;
};

using BridgeRef = std::shared_ptr<ViewBridge>;

ViewBridge& bridge_of(gpointer data) {
    return **static_cast<BridgeRef*>(data);
}

void connect(gpointer instance, const char* signal, GCallback callback, const BridgeRef& bridge) {
    g_signal_connect_data(
        instance, signal, callback, new BridgeRef{bridge},
        [](gpointer data, GClosure*) { delete static_cast<BridgeRef*>(data); }, GConnectFlags{});
}

bool on_main_thread() {
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

constexpr const char* malformed_call = "the bridge got a malformed call";

// JSON text for the page. A child's output may hold bytes that are not
// UTF-8: they are replaced.
std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The text of the answer event, whole: the relay hands it to the page unread.
std::string answer_event(const nlohmann::json& id, const Answer& answer) {
    std::string text = R"({"id":)" + json_text(id);
    if (answer) {
        text += R"(,"value":)";
        text += json_text(*answer);
    } else {
        text += R"(,"error":)";
        text += json_text(answer.error());
    }
    text += '}';
    return text;
}

// The text of the deliver event: the values waiting for the page's callbacks,
// as [[callback id, value], ...]; empty when none wait.
std::string deliver_event(const Answer& values) {
    return values && !values->empty() ? json_text(*values) : std::string{};
}

// How an answer is written for the relay.
using WriteAnswer = std::move_only_function<std::string(const Answer&)>;

void return_text(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

// Main thread only. Takes over the references to the reply and the context.
void answer_page(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
    return_text(reply, context, text);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
}

std::shared_ptr<ReplyState> reply_state(std::string name, WriteAnswer write,
                                        WebKitScriptMessageReply* reply, JSCContext* context) {
    webkit_script_message_reply_ref(reply);
    g_object_ref(context);
    return std::make_shared<ReplyState>(
        std::move(name), [write = std::move(write), reply, context](Answer answer) mutable {
            // Written on the thread that answers: a large answer takes no
            // longer than it must on the main thread.
            auto text = write(answer);
            if (on_main_thread()) {
                answer_page(reply, context, text);
            } else {
                post_to_main([reply, context, text = std::move(text)] {
                    answer_page(reply, context, text);
                });
            }
        });
}

// A message the host does not carry out: the reason, and the id of the call
// to answer with it (null when there is none to read).
struct Unread {
    nlohmann::json id;
    std::string reason;
};

// A call, as the host carries it out.
struct Message {
    Frame frame = Frame::other;
    std::string address;
    std::string name;
    nlohmann::json args;
    WriteAnswer write;
};

// A string property of the relay's message; none when it is not a string.
std::optional<std::string> string_property(JSCValue* message, const char* name) {
    JSCValue* property = jsc_value_object_get_property(message, name);
    std::optional<std::string> text;
    if (jsc_value_is_string(property)) {
        // As bytes: a string may hold NUL characters.
        GBytes* bytes = jsc_value_to_string_as_bytes(property);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        text.emplace(size == 0 ? std::string{} : std::string{data, size});
        g_bytes_unref(bytes);
    }
    g_object_unref(property);
    return text;
}

bool is_fetch(JSCValue* message) {
    JSCValue* property = jsc_value_object_get_property(message, "fetch");
    bool fetch = jsc_value_is_boolean(property) && jsc_value_to_boolean(property);
    g_object_unref(property);
    return fetch;
}

// The id of a request that cannot be read whole (one with half of a
// surrogate pair in a string, say), so that its page still hears why: the
// bridge object writes the id first, as an integer.
nlohmann::json leading_id(std::string_view text) {
    constexpr std::string_view start = R"({"id":)";
    if (!text.starts_with(start)) {
        return nullptr;
    }
    text.remove_prefix(start.size());
    std::uint64_t id = 0;
    auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (failure != std::errc{} || end == text.data() + text.size() || *end != ',') {
        return nullptr;
    }
    return id;
}

// The request the page's bridge object wrote: {id, name, args}. It is read
// once, here, and answered by its id.
std::expected<Message, Unread> read_request(std::string_view text, Frame frame,
                                            std::string address) {
    auto request = nlohmann::json::parse(text, nullptr, false);
    if (request.is_discarded()) {
        return std::unexpected(Unread{leading_id(text), malformed_call});
    }
    if (!request.is_object()) {
        return std::unexpected(Unread{nullptr, malformed_call});
    }
    nlohmann::json id = nullptr;
    if (auto found = request.find("id"); found != request.end()) {
        id = std::move(*found);
    }
    auto name = request.find("name");
    if (name == request.end() || !name->is_string()) {
        return std::unexpected(Unread{std::move(id), "a call's name must be a string"});
    }
    auto args = nlohmann::json::object();
    if (auto found = request.find("args"); found != request.end() && !found->is_null()) {
        args = std::move(*found);
    }
    return Message{frame, std::move(address), name->get<std::string>(), std::move(args),
                   [id = std::move(id)](const Answer& answer) { return answer_event(id, answer); }};
}

// What the relay sends: {frame, address, request} for a page's call, and
// {frame, address, fetch: true} when it fetches the values waiting for the
// page's callbacks. The frame and the address come from the relay alone.
std::expected<Message, Unread> read_message(JSCValue* value) {
    const Unread malformed{nullptr, malformed_call};
    if (!jsc_value_is_object(value)) {
        return std::unexpected(malformed);
    }
    auto frame = string_property(value, "frame");
    auto address = string_property(value, "address");
    if (!frame || !address) {
        return std::unexpected(malformed);
    }
    auto where = *frame == "top" ? Frame::top : Frame::other;
    if (auto request = string_property(value, "request")) {
        return read_request(*request, where, std::move(*address));
    }
    if (is_fetch(value)) {
        return Message{where, std::move(*address), std::string{channel_fetch_name},
                       nlohmann::json::object(), deliver_event};
    }
    return std::unexpected(malformed);
}

gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer data) {
    auto& bridge = bridge_of(data);
    JSCContext* context = jsc_value_get_context(value);
    auto message = read_message(value);
    if (!message) {
        return_text(reply, context,
                    answer_event(message.error().id, std::unexpected(message.error().reason)));
        return TRUE;
    }
    auto window = bridge.window.lock();
    if (!window) {
        return_text(reply, context, message->write(std::unexpected("the window has closed")));
        return TRUE;
    }
    Caller caller{window->label, window->label, window->channel.page()};
    auto address = calling_page(message->frame, message->address, bridge.committed, is_app_page);
    std::optional<CallingPage> page;
    if (address) {
        page.emplace(address->kind, address->address);
    }
    auto state = reply_state(message->name, std::move(message->write), reply, context);
    dispatch(
        window->app, window,
        Call{message->name, std::move(message->args), std::move(caller), page ? &*page : nullptr},
        state);
    return TRUE;
}

void page_gone(const WindowState& window, std::uint64_t page) {
    if (page != 0 && !window.app->exiting) {
        window.app->commands.page_gone(Caller{window.label, window.label, page});
    }
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) {
        return;
    }
    auto& bridge = bridge_of(data);
    auto window = bridge.window.lock();
    if (!window) {
        return;
    }
    const char* uri = webkit_web_view_get_uri(view);
    auto parsed = url::parse(uri != nullptr ? uri : "");
    bridge.committed = parsed ? std::optional<url::Url>{std::move(*parsed)} : std::nullopt;
    auto change = window->channel.begin_page();
    page_gone(*window, change.gone);
}

void end_page(ViewBridge& bridge) {
    bridge.committed.reset();
    if (auto window = bridge.window.lock()) {
        page_gone(*window, window->channel.end_page());
    }
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    end_page(bridge_of(data));
}

void on_view_destroyed(GtkWidget*, gpointer data) {
    end_page(bridge_of(data));
}

void add_script(WebKitUserContentManager* content, std::string_view source,
                WebKitUserContentInjectedFrames frames, const char* world) {
    std::string text{source};
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(text.c_str(), frames,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
            : webkit_user_script_new_for_world(text.c_str(), frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

// Asks the page, from the main thread, to fetch what waits for its callbacks.
void wake(const std::weak_ptr<WindowState>& weak) {
    post_to_main([weak] {
        auto window = weak.lock();
        if (window && window->native) {
            webkit_web_view_evaluate_javascript(window->native->view, "__hote_wake__()", -1,
                                                bridge_world, nullptr, nullptr, nullptr, nullptr);
        }
    });
}

}  // namespace

void attach_bridge(WebKitWebView* view, const std::shared_ptr<WindowState>& window) {
    const AppCore& core = *window->app;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    add_script(content, relay_script(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, bridge_world);
    if (core.context.settings.global_bridge) {
        for (auto script : core.context.bridge_scripts) {
            add_script(content, script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
        }
    }
    for (const auto& plugin : core.plugins) {
        if (auto script = plugin->page_script(); !script.empty()) {
            add_script(content, script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
        }
    }

    auto bridge = std::make_shared<ViewBridge>(window, std::nullopt);
    std::weak_ptr<WindowState> weak = window;
    window->channel.set_waker([weak] { wake(weak); });
    std::string message_signal =
        std::string{"script-message-with-reply-received::"} + bridge_handler;
    connect(content, message_signal.c_str(), G_CALLBACK(on_call), bridge);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, bridge_handler,
                                                                           bridge_world);
    connect(view, "load-changed", G_CALLBACK(on_load_changed), bridge);
    connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), bridge);
    connect(view, "destroy", G_CALLBACK(on_view_destroyed), bridge);
}

}  // namespace host
