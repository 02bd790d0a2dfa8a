#pragma once

// Windows of the host, each holding one page view under the same label.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "host/crash.h"
#include "host/download.h"
#include "host/error.h"
#include "host/page_callback.h"
#include "url/url.h"

namespace host {

class AppHandle;
class Application;
struct WindowState;

// A handle of a window, cheap to copy and usable from any thread. Requests
// made off the main thread are carried over to it.
class Window {
  public:
    explicit Window(std::shared_ptr<WindowState> state);
    const std::string& label() const;
    AppHandle app() const;

    // Loads the URL in place of the page shown; does not wait for the load.
    // Off the main thread, waits while the window has not yet taken the
    // navigation asked for before, so that a caller asking without pause
    // goes at the window's pace. Fails once the window is closed, at once
    // for a call that waits.
    std::expected<void, Error> navigate(const url::Url& address) const;

  private:
    std::shared_ptr<WindowState> state_;
};

// The page view of a window, as download handlers receive it.
class Webview {
  public:
    explicit Webview(std::shared_ptr<WindowState> state);
    const std::string& label() const;
    AppHandle app() const;

    // The function that the page numbered `page` registered under `id`.
    PageCallback callback(std::uint64_t page, std::uint64_t id) const;

  private:
    std::shared_ptr<WindowState> state_;
};

// Describes a window; sizes are logical pixels, which the host scales by the
// display's scale factor. Build on the main thread.
class WindowBuilder {
  public:
    // page: an application-local page, such as "index.html".
    WindowBuilder(Application& app, std::string label, std::string page);

    WindowBuilder& title(std::string text);
    WindowBuilder& inner_size(int width, int height);
    WindowBuilder& min_inner_size(int width, int height);
    WindowBuilder& center();
    WindowBuilder& on_download(DownloadHandler handler);
    // What the window does when the engine's process showing its page ends:
    // see crash.h. page: an application-local page, such as "arret.html".
    WindowBuilder& on_crash(CrashHandler handler);
    WindowBuilder& crash_page(std::string page);

    std::expected<Window, Error> build();

  private:
    Application& app_;
    std::string label_;
    std::string page_;
    std::string title_;
    int width_ = 800;
    int height_ = 600;
    int min_width_ = 0;
    int min_height_ = 0;
    bool centered_ = false;
    DownloadHandler download_handler_;
    CrashHandler crash_handler_;
    std::string crash_page_;
};

}  // namespace host
