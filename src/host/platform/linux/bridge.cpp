// How a call travels here. The page's bridge object hands it, as a DOM event,
// to the relay: a script of the host's own world, in every frame, which the
// page's scripts cannot see or change. The relay posts it to the handler with
// reply, registered in that world only (so no page script, of any frame, can
// post to it directly), adding whether its frame is the top frame and the
// frame's address. Both are read by our script, not supplied by the page.
//
// The page of the call is the top frame's document: a call from a frame
// other than the top frame (one of another origin: a frame of the same
// origin goes through the top frame's relay) has no page and so no grant. A
// call from a top document whose origin is not the one the view last
// committed is a late call of a page the view no longer shows, and has no
// page either: it is never decided with the next page's address.

#include "platform/linux/bridge.h"

#include <string>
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

// Main thread only. Takes over the references to the reply and the context.
void answer_page(WebKitScriptMessageReply* reply, JSCContext* context, Answer answer) {
    if (answer) {
        // A child's output may hold bytes that are not UTF-8: they are replaced.
        auto text = answer->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        JSCValue* value = jsc_value_new_from_json(context, text.c_str());
        if (value != nullptr) {
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
        } else {
            webkit_script_message_reply_return_error_message(reply,
                                                             "the host's answer is not JSON");
        }
    } else {
        webkit_script_message_reply_return_error_message(reply, answer.error().c_str());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
}

std::shared_ptr<ReplyState> reply_state(std::string name, WebKitScriptMessageReply* reply,
                                        JSCContext* context) {
    webkit_script_message_reply_ref(reply);
    g_object_ref(context);
    return std::make_shared<ReplyState>(std::move(name), [reply, context](Answer answer) mutable {
        if (on_main_thread()) {
            answer_page(reply, context, std::move(answer));
        } else {
            post_to_main([reply, context, answer = std::move(answer)]() mutable {
                answer_page(reply, context, std::move(answer));
            });
        }
    });
}

struct Message {
    bool top_frame = false;
    std::string address;
    std::string name;
    nlohmann::json args;
};

// What the relay sends; anything else is refused whole.
std::optional<Message> read_message(JSCValue* value) {
    char* json = jsc_value_to_json(value, 0);
    if (json == nullptr) {
        return std::nullopt;
    }
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    g_free(json);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    auto frame = parsed.find("frame");
    auto address = parsed.find("address");
    auto name = parsed.find("name");
    if (frame == parsed.end() || !frame->is_string() || address == parsed.end() ||
        !address->is_string() || name == parsed.end() || !name->is_string()) {
        return std::nullopt;
    }
    Message message{*frame == "top", address->get<std::string>(), name->get<std::string>(),
                    nlohmann::json::object()};
    if (auto args = parsed.find("args"); args != parsed.end() && !args->is_null()) {
        message.args = std::move(*args);
    }
    return message;
}

gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer data) {
    auto& bridge = bridge_of(data);
    auto window = bridge.window.lock();
    if (!window) {
        webkit_script_message_reply_return_error_message(reply, "the window has closed");
        return TRUE;
    }
    auto message = read_message(value);
    if (!message) {
        webkit_script_message_reply_return_error_message(reply, "the bridge got a malformed call");
        return TRUE;
    }
    Caller caller{window->label, window->label, window->channel.page()};
    auto address = calling_page(message->top_frame ? Frame::top : Frame::other, message->address,
                                bridge.committed, is_app_page);
    std::optional<CallingPage> page;
    if (address) {
        page.emplace(address->kind, address->address);
    }
    auto state = reply_state(message->name, reply, jsc_value_get_context(value));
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
