// __hote__.path: paths by the platform's rules, and the user's and the
// application's folders.
(() => {
    const {invoke} = window.__hote__.core;
    const call = (operation, args) => invoke(`plugin:path|${operation}`, args);

    const BaseDirectory = Object.freeze(Object.fromEntries([
        "audio", "cache", "config", "data", "localData", "desktop", "document", "download", "font",
        "home", "picture", "public", "runtime", "state", "template", "video", "resource", "temp",
        "appConfig", "appData", "appLocalData", "appCache", "appLog",
    ].map((name) => [name[0].toUpperCase() + name.slice(1), name])));

    const path = {
        BaseDirectory,
        basename: (path, ext) => call("basename", {path, ext}),
        dirname: (path) => call("dirname", {path}),
        extname: (path) => call("extname", {path}),
        isAbsolute: (path) => call("is_absolute", {path}),
        join: (...paths) => call("join", {paths}),
        normalize: (path) => call("normalize", {path}),
        resolve: (...paths) => call("resolve", {paths}),
        // The folder, or a relative path inside it.
        resolveDirectory: (directory, path) => call("resolve_directory", {directory, path}),
    };
    // homeDir(), appDataDir(), ...: one for each base directory.
    for (const directory of Object.values(BaseDirectory)) {
        path[`${directory}Dir`] = () => path.resolveDirectory(directory);
    }
    window.__hote__.path = path;
})();
