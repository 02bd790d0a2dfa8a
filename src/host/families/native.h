#pragma once

// What each platform's files tell the window and webview families about the
// real windows, as the display server and the toolkit see them. Sizes and
// positions are physical pixels; positions are on the screen unless said
// otherwise. Main thread only; the window must still be open.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "detail/window_state.h"

namespace host::families {

struct Size {
    int width = 0;
    int height = 0;
};

struct Position {
    int x = 0;
    int y = 0;
};

struct MonitorFacts {
    std::string name;
    Position position;
    Size size;
    // What windows may cover: the monitor less the desktop's panels.
    Position work_position;
    Size work_size;
    double scale_factor = 1;
};

enum class Theme { Light, Dark };

struct WindowFacts {
    std::string title;
    Position inner_position;  // of the client area
    Size inner_size;
    Position outer_position;  // of the frame the window manager adds, if any
    Size outer_size;
    double scale_factor = 1;
    bool focused = false;
    bool maximized = false;
    bool minimized = false;
    bool visible = false;
    bool decorated = false;
    bool resizable = false;
    bool closable = false;
    bool minimizable = false;
    bool maximizable = false;
    bool enabled = false;
    bool always_on_top = false;
    bool fullscreen = false;
    Theme theme = Theme::Light;
};

// The page view, within its window's client area.
struct WebviewFacts {
    Position position;
    Size size;
};

WindowFacts window_facts(const WindowState& window);
WebviewFacts webview_facts(const WindowState& window);

std::vector<MonitorFacts> all_monitors();
std::optional<MonitorFacts> primary_monitor();
// The monitor that holds most of the window.
std::optional<MonitorFacts> window_monitor(const WindowState& window);
std::optional<MonitorFacts> monitor_at(Position point);
Position cursor_position();

// Calls `changed` with the desktop's theme each time it changes.
void watch_theme(std::function<void(Theme)> changed);

// Asks the window manager; the state changes when it has done it.
void toggle_maximize(const WindowState& window);

enum class Devtools { Opened, Closed };
Devtools toggle_devtools(const WindowState& window);

}  // namespace host::families
