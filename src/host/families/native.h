#pragma once

// What each platform's files tell the window and webview families about the
// real windows, as the display server and the toolkit see them. Sizes and
// positions are physical pixels; positions are on the screen unless said
// otherwise. Main thread only; the window must still be open.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/args.h"
#include "host/detail/window_state.h"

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

// What the toolkit already holds of a window: reading it asks the display
// server nothing, so it is cheap enough to read whole for any one fact.
struct WindowFacts {
    std::string title;
    Size inner_size;  // of the client area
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
};

struct Area {
    Position position;
    Size size;
};

// The page view, within its window's client area.
struct WebviewFacts {
    Position position;
    Size size;
};

// Whether the display server tells the program where its windows and the
// pointer are on the screen: X11 does, a Wayland compositor keeps it.
Result<void> screen_positions_known();

WindowFacts window_facts(const WindowState& window);
// Where the client area is, and the area with the frame the window manager
// adds, if any: each asks the display server, a round trip or more.
Position inner_position(const WindowState& window);
Area outer_area(const WindowState& window);
// The desktop's theme, as the window's settings give it.
Theme window_theme(const WindowState& window);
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
