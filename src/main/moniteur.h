#pragma once

#include "host/app.h"
#include "process/process.h"

// Watches the server's output until it ends: relays its standard-error lines
// and sends the main window to every address it announces.
void surveiller_serveur(host::AppHandle app, process::Receiver evenements);
