// __hote__.webviewWindow: a window and its page view as one, under their
// shared label. Its methods are those of __hote__.window.Window and
// __hote__.webview.Webview.
(() => {
    const hote = window.__hote__;

    // The window group comes after this one: its class is looked up at use.
    function webviewWindow(label) {
        const asWindow = new hote.window.Window(label);
        const asView = new hote.webview.Webview(label, label);
        return new Proxy(asWindow, {
            get(target, name) {
                if (name in target) {
                    const member = target[name];
                    return typeof member === "function" ? member.bind(target) : member;
                }
                const member = asView[name];
                return typeof member === "function" ? member.bind(asView) : member;
            },
        });
    }

    hote.webviewWindow = {
        getCurrentWebviewWindow: () => webviewWindow(undefined),
        getAllWebviewWindows: async () =>
            (await hote.core.invoke("plugin:window|get_all_windows")).map(webviewWindow),
    };
})();
