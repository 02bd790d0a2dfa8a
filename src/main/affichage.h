#pragma once

// The main window's page stopped showing: the engine's process that showed
// it ended. The host reloads the page, or shows the crash page when it ends
// too often; the shell says so.

#include "host/crash.h"
#include "host/window.h"

// One line on standard error, with the engine's reason and the address.
void sur_arret_affichage(const host::Webview& vue, const host::PageCrash& arret);
