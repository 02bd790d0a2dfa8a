#include "host/platform/linux/call_turns.h"

#include <chrono>

#include "host/detail/main_thread_check.h"

namespace host {

namespace {

// A round's time: a small part of a frame at 60 per second, so that input
// waits for at most about this long behind the calls, however many there are.
constexpr std::chrono::milliseconds round_time{4};

// Below GTK's input (G_PRIORITY_DEFAULT), layout and drawing
// (G_PRIORITY_HIGH_IDLE + 10 and + 20).
constexpr int round_priority = G_PRIORITY_DEFAULT_IDLE;

struct TurnSource {
    GSource source;
    CallTurns* turns;
};

}  // namespace

CallTurns::CallTurns() {
    static GSourceFuncs funcs = {nullptr, nullptr, &CallTurns::dispatch, nullptr, nullptr, nullptr};
    source_ = g_source_new(&funcs, sizeof(TurnSource));
    reinterpret_cast<TurnSource*>(source_)->turns = this;
    g_source_set_priority(source_, round_priority);
    g_source_set_name(source_, "pages' calls");
    g_source_attach(source_, nullptr);
}

CallTurns::~CallTurns() {
    g_source_destroy(source_);
    g_source_unref(source_);
}

void CallTurns::ready(const std::shared_ptr<Turns::Taker>& taker) {
    assert_main_thread();
    turns_.ready(taker);
    g_source_set_ready_time(source_, 0);
}

gboolean CallTurns::dispatch(GSource* source, GSourceFunc, gpointer) {
    auto& self = *reinterpret_cast<TurnSource*>(source)->turns;
    bool more = self.turns_.run(Turns::Clock::now() + round_time);
    // Ready again at once, or not until a caller is.
    g_source_set_ready_time(source, more ? 0 : -1);
    return G_SOURCE_CONTINUE;
}

}  // namespace host
