// How a call travels here. The page's bridge object hands it, as a DOM event,
// to the relay: a script of the host's own world, in every frame, which the
// page's scripts cannot see or change. The relay posts it to the handler with
// reply, registered in that world only (so no page script, of any frame, can
// post to it directly), adding whether its frame is the top frame, the key it
// chose for its document and, when it has changed, the document's address.
// All are read by our script, not supplied by the page. The request itself
// travels as the text the bridge object wrote and is read once, here; the
// answer goes back as the whole text of the page's answer event, which the
// relay passes on unread. Large arguments and answers (an image's pixels) are
// thus copied as one string each way, not value by value.
//
// No page, and no number of frames or views, can keep the window from its
// events. The handler only notes who sent a message (the page it comes from
// is the one the view shows when it comes) and puts it in its sender's line;
// the senders' lines take turns, a step each at a time, in rounds of a few
// milliseconds below the window's input and drawing (call_turns.h), shared
// by every view. A step stays small: the relay refuses a request past
// `largest_request` and keeps only a few of its frame's calls with the host;
// a text longer than a piece crosses in pieces, each converted in a step of
// its own; a long request is read on a worker; an answer is written on the
// thread that gives it; and the memory a long call took is given back to the
// system. A sender's calls are still carried out in the order they came, each
// once it is read.
//
// The page of the call is the top frame's document: a call from a frame
// other than the top frame (one of another origin: a frame of the same
// origin goes through the top frame's relay) has no page and so no grant. A
// call from a document the view does not show, or no longer shows when its
// turn comes, is a late call of a page that has gone, and has no page
// either: it is never decided with the next page's address (calling_page.h).

#include "host/platform/linux/bridge.h"

#include <deque>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "host/app.h"
#include "host/detail/bridge_request.h"
#include "host/detail/calling_page.h"
#include "host/detail/commands.h"
#include "host/detail/core.h"
#include "host/detail/main_thread.h"
#include "host/detail/main_thread_check.h"
#include "host/detail/relay_script.h"
#include "host/detail/reply_state.h"
#include "host/detail/text_pieces.h"
#include "host/detail/turns.h"
#include "host/detail/window_state.h"
#include "host/platform/linux/app_scheme.h"
#include "host/platform/linux/call_turns.h"
#include "host/platform/linux/engine.h"
#include "host/platform/linux/memory.h"
#include "host/platform/linux/native_window.h"
#include "host/platform/linux/relay_message.h"
#include "host/plugin.h"
#include "host/policy.h"

namespace host {

namespace {

// A request this long or longer is read on a worker, and the memory it took
// is given back once it is answered.
constexpr std::size_t long_request = 64 * 1024;

// The most bytes of UTF-8 a request of `largest_request` characters holds.
constexpr std::size_t largest_request_bytes = 3 * largest_request;

// How an answer is written for the relay.
using WriteAnswer = std::move_only_function<std::string(const Answer&)>;

// A message of the relay as it came: the engine's value and reply, whose
// references it holds until it is handled, and who sent it, as the view knew
// it then. Main thread only.
struct Arrival {
    JSCValue* value = nullptr;
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* context = nullptr;
    std::uint64_t page = 0;
    std::shared_ptr<const PageAddress> address;
};

// A call from the page on its way: its text, once read, and the engine's
// reply, whose references it holds until it is carried out. Main thread only.
struct PendingCall {
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* context = nullptr;
    // Who called, as the view knew it when the call came.
    std::uint64_t page = 0;
    std::shared_ptr<const PageAddress> address;
    // The relay's fetch of the values waiting for the page's callbacks, or a
    // request of the page's: none until read.
    bool fetch = false;
    std::optional<std::expected<Request, Unread>> request;
    bool long_request = false;
};

using PendingRef = std::shared_ptr<PendingCall>;

struct ViewBridge;

// One sender's messages (a document's relay in the view): those not handled
// yet, and its calls read or being read and not yet carried out, each in the
// order they came. Main thread only.
class CallerLine final : public Turns::Taker, public std::enable_shared_from_this<CallerLine> {
  public:
    CallerLine(std::weak_ptr<ViewBridge> view, std::uint64_t document, CallTurns& turns)
        : view_{std::move(view)}, document_{document}, turns_{turns} {}

    void add(Arrival arrival) {
        arrived_.push_back(std::move(arrival));
        turns_.ready(shared_from_this());
    }

    bool take_turn() override;

  private:
    void handle(const std::shared_ptr<ViewBridge>& bridge, Arrival arrival);
    void take_call(const std::shared_ptr<ViewBridge>& bridge, Arrival arrival,
                   RelayMessage message);
    void read_on_worker(AppCore& core, PendingRef call, std::string text);
    void drop();

    std::weak_ptr<ViewBridge> view_;
    const std::uint64_t document_;
    CallTurns& turns_;
    std::deque<Arrival> arrived_;
    std::deque<PendingRef> calls_;
};

// What the view's signals share; main thread only. Each handler holds it, so
// that it lives as long as the last of the view and its content manager.
struct ViewBridge {
    ViewBridge(std::weak_ptr<WindowState> view_window, std::shared_ptr<Engine> view_engine)
        : window{std::move(view_window)}, engine{std::move(view_engine)} {}

    std::weak_ptr<WindowState> window;
    const std::shared_ptr<Engine> engine;
    // The documents that call, and what the view committed last.
    CallingPages pages{is_app_page};
    // By the key of the sender's document: a line while its messages wait.
    std::unordered_map<std::uint64_t, std::shared_ptr<CallerLine>> lines;
    // Long texts on their way, a piece at a time.
    RequestParts parts;
    AnswerPieces pieces;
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

void return_value(WebKitScriptMessageReply* reply, JSCValue* value) {
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

void return_text(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
    return_value(reply, jsc_value_new_string(context, text.c_str()));
}

void release(WebKitScriptMessageReply* reply, JSCContext* context) {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
}

// Main thread only. Takes over the references to the reply and the context.
// A long answer waits for the relay to take it in pieces: the reply tells it
// how, as {long: key, pieces: count}.
void answer_page(ViewBridge& bridge, WebKitScriptMessageReply* reply, JSCContext* context,
                 std::string text) {
    assert_main_thread();
    if (text.size() > piece_bytes) {
        auto stored = bridge.pieces.store(std::move(text));
        auto how = nlohmann::json{{"long", stored.key}, {"pieces", stored.pieces}}.dump();
        return_value(reply, jsc_value_new_from_json(context, how.c_str()));
    } else {
        return_text(reply, context, text);
    }
    release(reply, context);
}

std::shared_ptr<ReplyState> reply_state(const BridgeRef& view_bridge,
                                        const std::shared_ptr<AppCore>& core, std::string name,
                                        WriteAnswer write, const PendingCall& call) {
    return std::make_shared<ReplyState>(
        std::move(name), [weak = std::weak_ptr<ViewBridge>{view_bridge}, core,
                          write = std::move(write), reply = call.reply, context = call.context,
                          long_call = call.long_request](Answer answer) mutable {
            // Written on the thread that answers: a large answer takes no
            // longer than it must on the main thread.
            auto text = write(answer);
            auto deliver = [weak, core, reply, context, text = std::move(text),
                            long_call]() mutable {
                // The call has let go of what it held by the time it answers.
                if (long_call) {
                    give_memory_back(core->runtime);
                }
                if (auto bridge = weak.lock()) {
                    answer_page(*bridge, reply, context, std::move(text));
                } else {
                    release(reply, context);  // the view has gone, and the page with it
                }
            };
            if (on_main_thread()) {
                deliver();
            } else {
                post_to_main(std::move(deliver));
            }
        });
}

// Carries out the call, or answers why it is not. Main thread only.
void carry_out(const BridgeRef& bridge, PendingCall& call) {
    assert_main_thread();
    auto& request = *call.request;
    if (!request) {
        answer_page(*bridge, call.reply, call.context,
                    answer_event(request.error().id, std::unexpected(request.error().reason)));
        return;
    }
    WriteAnswer write = deliver_event;
    if (!call.fetch) {
        write = [id = std::move(request->id)](const Answer& answer) {
            return answer_event(id, answer);
        };
    }
    auto window = bridge->window.lock();
    if (!window) {
        answer_page(*bridge, call.reply, call.context,
                    write(std::unexpected("the window has closed")));
        return;
    }
    // Only while the document that called is still the one shown.
    std::optional<CallingPage> page;
    if (call.address && call.page == window->channel.page()) {
        page.emplace(call.address->kind, call.address->address);
    }
    auto state = reply_state(bridge, window->app, request->name, std::move(write), call);
    dispatch(window->app, window,
             Call{request->name, std::move(request->args),
                  Caller{window->label, window->label, call.page}, page ? &*page : nullptr},
             state);
}

// One step: the next call, once read, or else the next message.
bool CallerLine::take_turn() {
    auto bridge = view_.lock();
    if (!bridge) {
        drop();
        return false;
    }
    if (!calls_.empty() && calls_.front()->request) {
        auto call = std::move(calls_.front());
        calls_.pop_front();
        carry_out(bridge, *call);
    } else if (!arrived_.empty()) {
        auto arrival = std::move(arrived_.front());
        arrived_.pop_front();
        handle(bridge, std::move(arrival));
    }
    if (calls_.empty() && arrived_.empty()) {
        // The sender's next message makes it a line again.
        if (auto found = bridge->lines.find(document_);
            found != bridge->lines.end() && found->second.get() == this) {
            bridge->lines.erase(found);
        }
        return false;
    }
    // A call being read on a worker holds back those after it.
    return !arrived_.empty() || calls_.front()->request;
}

void CallerLine::handle(const BridgeRef& bridge, Arrival arrival) {
    auto message = read_relay_message(arrival.value);
    g_object_unref(arrival.value);
    if (!message) {
        answer_page(*bridge, arrival.reply, arrival.context,
                    answer_event(nullptr, std::unexpected(malformed_call)));
        return;
    }
    switch (message->kind) {
        case RelayMessage::Kind::part:
            // The relay keeps its requests within the bound; this keeps one
            // that did not from growing without end.
            (void)bridge->parts.add(*message->key, message->text, largest_request_bytes);
            return_text(arrival.reply, arrival.context, "");
            release(arrival.reply, arrival.context);
            return;
        case RelayMessage::Kind::take: {
            auto piece = bridge->pieces.take(*message->key);
            return_text(arrival.reply, arrival.context, piece.text);
            release(arrival.reply, arrival.context);
            if (auto window = bridge->window.lock(); window && piece.last) {
                give_memory_back(window->app->runtime);
            }
            return;
        }
        case RelayMessage::Kind::request:
        case RelayMessage::Kind::fetch:
            take_call(bridge, std::move(arrival), std::move(*message));
            return;
    }
}

// A page's call, or the relay's fetch: in line behind the calls before it.
void CallerLine::take_call(const BridgeRef& bridge, Arrival arrival, RelayMessage message) {
    auto call = std::make_shared<PendingCall>();
    call->reply = arrival.reply;
    call->context = arrival.context;
    call->page = arrival.page;
    call->address = std::move(arrival.address);
    if (message.kind == RelayMessage::Kind::fetch) {
        call->fetch = true;
        call->request.emplace(
            Request{nullptr, std::string{channel_fetch_name}, nlohmann::json::object()});
    } else if (message.key) {
        message.text = bridge->parts.finish(*message.key, std::move(message.text));
    }
    call->long_request = message.text.size() >= long_request;
    calls_.push_back(call);
    auto window = bridge->window.lock();
    if (call->long_request && window) {
        read_on_worker(*window->app, std::move(call), std::move(message.text));
    } else if (!call->fetch) {
        call->request.emplace(read_request(message.text));
    }
}

// Reads a long request on a worker; the line carries it out in its turn.
void CallerLine::read_on_worker(AppCore& core, PendingRef call, std::string text) {
    core.runtime.spawn(
        [line = shared_from_this(), call = std::move(call), text = std::move(text)]() mutable {
            auto request = read_request(text);
            text = std::string{};
            post_to_main([line = std::move(line), call = std::move(call),
                          request = std::move(request)]() mutable {
                call->request.emplace(std::move(request));
                line->turns_.ready(line);
            });
        },
        TaskLength::brief);
}

// The view has gone, and its pages with it: nothing is answered.
void CallerLine::drop() {
    for (auto& arrival : arrived_) {
        g_object_unref(arrival.value);
        release(arrival.reply, arrival.context);
    }
    arrived_.clear();
    for (auto& call : calls_) {
        release(call->reply, call->context);
    }
    calls_.clear();
}

gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer data) {
    const auto& bridge = *static_cast<BridgeRef*>(data);
    JSCContext* context = jsc_value_get_context(value);
    auto envelope = read_relay_envelope(value);
    if (!envelope) {
        return_text(reply, context, answer_event(nullptr, std::unexpected(malformed_call)));
        return TRUE;
    }
    auto window = bridge->window.lock();
    // Who sent it, of every message: the one that says the top document's
    // new address may be a part of a request, or a take.
    Arrival arrival{
        .value = static_cast<JSCValue*>(g_object_ref(value)),
        .reply = webkit_script_message_reply_ref(reply),
        .context = static_cast<JSCContext*>(g_object_ref(context)),
        .page = window ? window->channel.page() : 0,
        .address = bridge->pages.page_of(envelope->frame, envelope->document, envelope->address),
    };
    auto& line = bridge->lines[envelope->document];
    if (!line) {
        line = std::make_shared<CallerLine>(bridge, envelope->document, bridge->engine->calls);
    }
    line->add(std::move(arrival));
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
    bridge.pages.committed(parsed ? std::optional<url::Url>{std::move(*parsed)} : std::nullopt);
    bridge.parts.clear();
    bridge.pieces.clear();
    auto change = window->channel.begin_page();
    page_gone(*window, change.gone);
}

void end_page(ViewBridge& bridge) {
    bridge.pages.ended();
    bridge.parts.clear();
    bridge.pieces.clear();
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

// The relay, with the bound of a request's length written in.
std::string relay_with_bound() {
    std::string text{relay_script()};
    constexpr std::string_view mark = "LARGEST_REQUEST";
    text.replace(text.find(mark), mark.size(), std::to_string(largest_request));
    return text;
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
    assert_main_thread();
    const AppCore& core = *window->app;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    add_script(content, relay_with_bound(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, bridge_world);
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

    auto bridge = std::make_shared<ViewBridge>(window, core.engine);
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
