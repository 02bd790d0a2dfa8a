// __hote__.app: what the application is, and its one event, "themeChanged".
(() => {
    const {invoke, callback, forget} = window.__hote__.core;
    const call = (operation, args) => invoke(`plugin:app|${operation}`, args);

    // Calls handler({event, id, payload}) until the returned function is called.
    async function listen(event, handler) {
        const id = callback(handler);
        const listener = await call("register_listener", {event, handler: id});
        return async () => {
            forget(id);
            await call("remove_listener", {event, id: listener});
        };
    }

    window.__hote__.app = {
        getName: () => call("name"),
        getVersion: () => call("version"),
        getIdentifier: () => call("identifier"),
        getHostVersion: () => call("host_version"),
        getBundleType: () => call("bundle_type"),
        supportsMultipleWindows: () => call("supports_multiple_windows"),
        // handler receives {theme: "light" | "dark"}.
        onThemeChanged: (handler) => listen("themeChanged", (event) => handler(event.payload)),
    };
})();
