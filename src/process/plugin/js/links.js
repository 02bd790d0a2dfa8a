// Link routing: a click on a link meant for a new window, to a web, mail or
// telephone address, asks the facility to open the address with the
// system's default application instead, and goes no further.
(() => {
    function route(event) {
        let element = event.target;
        while (element !== null && !(element instanceof Element && element.localName === "a")) {
            element = element.parentElement;
        }
        if (element === null) {
            return;
        }
        const address = element.href;
        const openable = typeof address === "string" && address !== "" &&
            /^(http:\/\/|https:\/\/|mailto:|tel:)/.test(address);
        if (!openable || element.target !== "_blank") {
            return;
        }
        // Fire and forget: the answer changes nothing here.
        const bridge = window.__hote__;
        if (bridge !== undefined && bridge.shell !== undefined) {
            bridge.shell.open(address).catch(() => {});
        }
        event.preventDefault();
    }

    function start() {
        if (document.body !== null) {
            document.body.addEventListener("click", route);
        }
    }

    if (document.readyState === "interactive" || document.readyState === "complete") {
        start();
    } else {
        document.addEventListener("DOMContentLoaded", start);
    }
})();
