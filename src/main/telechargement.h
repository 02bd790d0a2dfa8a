#pragma once

// The main window's download handler: remembers where the last requested
// download goes and, when that download finishes well, opens its file with
// the system's default application, unless opening it would run code. The
// end of an earlier download opens nothing. A download that could not be
// saved is reported in one line.

#include "host/download.h"
#include "host/window.h"

// Answers yes to every event: no download is cancelled or moved.
bool sur_telechargement(const host::Webview& vue, host::DownloadEvent& evenement);
