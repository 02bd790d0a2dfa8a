// __hote__.webview: the page views of the windows. Sizes and positions are
// physical pixels; a position is within the window's client area.
(() => {
    const {invoke} = window.__hote__.core;
    const {PhysicalPosition, PhysicalSize} = window.__hote__.dpi;
    const call = (operation, args) => invoke(`plugin:webview|${operation}`, args);

    // Without a label, the calling page's own view.
    class Webview {
        constructor(label, windowLabel) {
            this.label = label;
            this.windowLabel = windowLabel;
        }
        async position() {
            const {x, y} = await call("webview_position", {label: this.label});
            return new PhysicalPosition(x, y);
        }
        async size() {
            const {width, height} = await call("webview_size", {label: this.label});
            return new PhysicalSize(width, height);
        }
        // Answers whether the inspector is open afterwards.
        toggleDevtools() {
            return call("internal_toggle_devtools", {label: this.label});
        }
    }

    window.__hote__.webview = {
        Webview,
        getCurrentWebview: () => new Webview(),
        getAllWebviews: async () =>
            (await call("get_all_webviews")).map((view) => new Webview(view.label, view.windowLabel)),
    };
})();
