#pragma once

// The main window's download handler: remembers where the last requested
// download goes and, when a download finishes well, opens that file with the
// system's default application, unless opening it would run code. A download
// that could not be saved is reported in one line.

#include "host/download.h"
#include "host/window.h"

// Answers yes to every event: no download is cancelled or moved.
bool sur_telechargement(const host::Webview& vue, host::DownloadEvent& evenement);
