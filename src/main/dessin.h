#pragma once

// How the window's pages are drawn follows the machine's GL driver, which the
// host finds at start; the shell says so when that driver keeps them from
// being accelerated.

#include "host/app.h"

// One line on standard error when the machine has no GL driver, or one that
// fails; nothing otherwise.
void signaler_pilote_graphique(const host::AppHandle& app);
