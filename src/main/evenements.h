#pragma once

// The run-event handler: the host calls it on its main thread, one event at a
// time.

#include "host/app.h"
#include "host/run_event.h"

// Kills the server when the application is about to exit or exits; never
// holds the exit back.
void sur_evenement(const host::AppHandle& app, host::RunEvent& evenement);
