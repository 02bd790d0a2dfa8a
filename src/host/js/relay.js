// The relay: the only way from a page to the host. It runs in a script world
// of the host's own, in every frame, where the page's scripts cannot reach it
// and the host's message handler is the only one of its kind.
//
// The page's bridge object asks it for calls through DOM events on the
// frame's document, with the request as a JSON string (strings cross script
// worlds whole). It forwards each call with what only it can tell reliably:
// whether its frame is the top frame, and the frame's address. The answer
// goes back the same way. Events, in order:
//   "__hote__:request"  page -> relay  {id, name, args}
//   "__hote__:answer"   relay -> page  {id, value} or {id, error}
//   "__hote__:deliver"  relay -> page  [[callback id, value], ...]
(() => {
    const handler = window.webkit.messageHandlers.hote;
    const frame = window === window.top ? "top" : "sub";
    const dispatch = EventTarget.prototype.dispatchEvent;
    const parse = JSON.parse;
    const stringify = JSON.stringify;
    const pageDocument = document;

    function send(name, args) {
        return handler.postMessage({frame, address: location.href, name, args});
    }

    function tell(type, body) {
        dispatch.call(pageDocument, new CustomEvent(type, {detail: stringify(body)}));
    }

    pageDocument.addEventListener("__hote__:request", (event) => {
        let request;
        try {
            request = parse(event.detail);
        } catch (error) {
            return;
        }
        if (request === null || typeof request !== "object" || typeof request.name !== "string") {
            return;
        }
        const id = request.id;
        const args = request.args === undefined ? {} : request.args;
        send(request.name, args).then(
            (value) => tell("__hote__:answer", {id, value: value === undefined ? null : value}),
            (error) => tell("__hote__:answer", {id, error: String(error && error.message)}));
    });

    // The host calls this when values wait for the page's callbacks.
    globalThis.__hote_wake__ = () => {
        send("__hote__:channel-fetch", {}).then((values) => {
            if (Array.isArray(values) && values.length > 0) {
                tell("__hote__:deliver", values);
            }
        }, () => {});
    };
})();
