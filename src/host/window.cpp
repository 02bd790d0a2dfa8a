/*
 * Window and Webview are handles over one WindowState they share, so copies read the same label
 * and application. WindowBuilder gathers a window's settings through setters that each store one
 * value and return the builder for chaining, starting from an 800 by 600 inner size, no minimum
 * and no centering.
 */
#include "host/window.h"

#include <utility>

#include "host/app.h"
#include "host/detail/window_state.h"

namespace host {

Window::Window(std::shared_ptr<WindowState> state) : state_{std::move(state)} {}

const std::string& Window::label() const {
    return state_->label;
}

AppHandle Window::app() const {
    return AppHandle{state_->app};
}

Webview::Webview(std::shared_ptr<WindowState> state) : state_{std::move(state)} {}

const std::string& Webview::label() const {
    return state_->label;
}

AppHandle Webview::app() const {
    return AppHandle{state_->app};
}

// The callback gets the same shared state with the page number and id, passed on as given.
PageCallback Webview::callback(std::uint64_t page, std::uint64_t id) const {
    return PageCallback{state_, page, id};
}

WindowBuilder::WindowBuilder(Application& app, std::string label, std::string page)
    : app_{app}, label_{std::move(label)}, page_{std::move(page)} {}

WindowBuilder& WindowBuilder::title(std::string text) {
    title_ = std::move(text);
    return *this;
}

// Stores the sizes unchecked, replacing the 800 by 600 default.
WindowBuilder& WindowBuilder::inner_size(int width, int height) {
    width_ = width;
    height_ = height;
    return *this;
}

WindowBuilder& WindowBuilder::min_inner_size(int width, int height) {
    min_width_ = width;
    min_height_ = height;
    return *this;
}

WindowBuilder& WindowBuilder::center() {
    centered_ = true;
    return *this;
}

WindowBuilder& WindowBuilder::on_download(DownloadHandler handler) {
    download_handler_ = std::move(handler);
    return *this;
}

WindowBuilder& WindowBuilder::on_crash(CrashHandler handler) {
    crash_handler_ = std::move(handler);
    return *this;
}

// Kept apart from on_crash: setting one leaves the other as it was.
WindowBuilder& WindowBuilder::crash_page(std::string page) {
    crash_page_ = std::move(page);
    return *this;
}

}  // namespace host
