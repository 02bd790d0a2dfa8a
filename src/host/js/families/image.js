// __hote__.image: images the host holds for the page, by resource id; the
// page lets go of one with close().
(() => {
    const {invoke} = window.__hote__.core;
    const call = (operation, args) => invoke(`plugin:image|${operation}`, args);
    const bytes = (data) => Array.from(data instanceof ArrayBuffer ? new Uint8Array(data) : data);

    class Image {
        constructor(rid) {
            this.rid = rid;
        }
        // rgba: four bytes per pixel, rows from the top.
        static async new(rgba, width, height) {
            return new Image(await call("new", {rgba: bytes(rgba), width, height}));
        }
        // The bytes of a PNG or an ICO file.
        static async fromBytes(data) {
            return new Image(await call("from_bytes", {bytes: bytes(data)}));
        }
        static async fromPath(path) {
            return new Image(await call("from_path", {path}));
        }
        size() {
            return call("size", {rid: this.rid});
        }
        async rgba() {
            return new Uint8Array(await call("rgba", {rid: this.rid}));
        }
        close() {
            return invoke("plugin:resources|close", {rid: this.rid});
        }
    }

    window.__hote__.image = {Image};
})();
