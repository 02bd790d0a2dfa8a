/*
 * Builds a window's shared state from label, app and download handler; other members keep their
 * declared defaults.
 */
#include "host/detail/window_state.h"

#include <utility>

namespace host {

WindowState::WindowState(std::string window_label, std::shared_ptr<AppCore> window_app,
                         DownloadHandler download_handler)
    : label{std::move(window_label)},
      app{std::move(window_app)},
      on_download{std::move(download_handler)} {}

}  // namespace host
