#pragma once

// The main loop's rounds of turns for pages' calls (host/detail/turns.h):
// while a caller has work ready, the loop runs a round of at most a few
// milliseconds below the window's input and drawing, then takes its events,
// then runs the next round. Main thread only.

#include <glib.h>

#include <memory>

#include "host/detail/turns.h"

namespace host {

class CallTurns {
  public:
    CallTurns();
    CallTurns(const CallTurns&) = delete;
    CallTurns& operator=(const CallTurns&) = delete;
    ~CallTurns();

    // The caller takes its turns from the next round on.
    void ready(const std::shared_ptr<Turns::Taker>& taker);

  private:
    static gboolean dispatch(GSource* source, GSourceFunc, gpointer);

    Turns turns_;
    GSource* source_;
};

}  // namespace host
