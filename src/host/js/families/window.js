// __hote__.window: what the windows are like now, as the display sees them.
// Sizes and positions are physical pixels, positions on the screen.
(() => {
    const {invoke} = window.__hote__.core;
    const {PhysicalPosition, PhysicalSize} = window.__hote__.dpi;
    const call = (operation, args) => invoke(`plugin:window|${operation}`, args);

    const position = ({x, y}) => new PhysicalPosition(x, y);
    const size = ({width, height}) => new PhysicalSize(width, height);
    const monitor = (found) => found === null ? null : {
        name: found.name,
        position: position(found.position),
        size: size(found.size),
        workArea: {position: position(found.workArea.position), size: size(found.workArea.size)},
        scaleFactor: found.scaleFactor,
    };

    // Without a label, the calling page's own window.
    class Window {
        constructor(label) {
            this.label = label;
        }
        async innerPosition() {
            return position(await call("inner_position", {label: this.label}));
        }
        async innerSize() {
            return size(await call("inner_size", {label: this.label}));
        }
        async outerPosition() {
            return position(await call("outer_position", {label: this.label}));
        }
        async outerSize() {
            return size(await call("outer_size", {label: this.label}));
        }
        async currentMonitor() {
            return monitor(await call("current_monitor", {label: this.label}));
        }
        toggleMaximize() {
            return call("internal_toggle_maximize", {label: this.label});
        }
    }
    for (const [method, operation] of [
        ["title", "title"], ["scaleFactor", "scale_factor"], ["isFocused", "is_focused"],
        ["isMaximized", "is_maximized"], ["isMinimized", "is_minimized"],
        ["isVisible", "is_visible"], ["isDecorated", "is_decorated"],
        ["isResizable", "is_resizable"], ["isClosable", "is_closable"],
        ["isMinimizable", "is_minimizable"], ["isMaximizable", "is_maximizable"],
        ["isEnabled", "is_enabled"], ["isAlwaysOnTop", "is_always_on_top"],
        ["isFullscreen", "is_fullscreen"], ["theme", "theme"],
        ["activityName", "activity_name"], ["sceneIdentifier", "scene_identifier"],
    ]) {
        Window.prototype[method] = function () {
            return call(operation, {label: this.label});
        };
    }

    window.__hote__.window = {
        Window,
        getCurrentWindow: () => new Window(),
        getAllWindows: async () => (await call("get_all_windows")).map((label) => new Window(label)),
        availableMonitors: async () => (await call("available_monitors")).map(monitor),
        primaryMonitor: async () => monitor(await call("primary_monitor")),
        monitorFromPoint: async (x, y) => monitor(await call("monitor_from_point", {x, y})),
        cursorPosition: async () => position(await call("cursor_position")),
    };
})();
