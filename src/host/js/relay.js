// The relay: the only way from a page to the host. It runs in a script world
// of the host's own, in every frame, where the page's scripts cannot reach it
// and the host's message handler is the only one of its kind.
//
// The page's bridge object asks it for calls through DOM events on the
// frame's document, with the request as a JSON string (strings cross script
// worlds whole). It forwards each request with what only it can tell
// reliably: whether its frame is the top frame, and the frame's address. The
// host reads and checks the request, and answers with the whole text of the
// answer event. The relay reads neither: a call's arguments and answer may be
// large (an image's pixels), and each reading would copy them again. Events,
// in order, each with a JSON string:
//   "__hote__:request"  page -> relay  {id, name, args}
//   "__hote__:answer"   relay -> page  {id, value} or {id, error}
//   "__hote__:deliver"  relay -> page  [[callback id, value], ...]
(() => {
    const handler = window.webkit.messageHandlers.hote;
    const frame = window === window.top ? "top" : "sub";
    const dispatch = EventTarget.prototype.dispatchEvent;
    const pageDocument = document;

    function tell(type, detail) {
        // The host answers every message with a string; anything else means
        // the handler has gone, and there is nothing to tell.
        if (typeof detail === "string" && detail !== "") {
            dispatch.call(pageDocument, new CustomEvent(type, {detail}));
        }
    }

    pageDocument.addEventListener("__hote__:request", (event) => {
        handler.postMessage({frame, address: location.href, request: event.detail})
            .then((answer) => tell("__hote__:answer", answer), () => {});
    });

    // The host calls this when values wait for the page's callbacks; it
    // answers with an empty string when none wait any more.
    globalThis.__hote_wake__ = () => {
        handler.postMessage({frame, address: location.href, fetch: true})
            .then((values) => tell("__hote__:deliver", values), () => {});
    };
})();
