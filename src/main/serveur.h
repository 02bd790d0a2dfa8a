#pragma once

#include "host/app.h"

// Finds the local server, starts it, keeps its handle in `Serveur` and starts
// the output monitor. A server not found or not started is a fatal stop.
void lancer_serveur(host::Application& app);
