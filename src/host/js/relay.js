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
//
// It also keeps the page from swamping the host, whose calls run on the
// window's main thread: a request longer than the host takes is refused here
// at once, before it leaves the page's process, and only a few of the
// frame's calls are with the host at a time, the others waiting here.
(() => {
    const handler = window.webkit.messageHandlers.hote;
    const frame = window === window.top ? "top" : "sub";
    const dispatch = EventTarget.prototype.dispatchEvent;
    const pageDocument = document;
    // In characters; the host writes its bound in.
    const largestRequest = LARGEST_REQUEST;
    const mostInFlight = 8;
    let inFlight = 0;
    // The requests waiting their turn, from `next` on.
    let waiting = [];
    let next = 0;

    function tell(type, detail) {
        // The host answers every message with a string; anything else means
        // the handler has gone, and there is nothing to tell.
        if (typeof detail === "string" && detail !== "") {
            dispatch.call(pageDocument, new CustomEvent(type, {detail}));
        }
    }

    // Answers the request with an error by its id, which the bridge object
    // writes first; a request without one has no promise waiting for it.
    function refuse(request, reason) {
        const id = /^\{"id":(\d+),/.exec(request.slice(0, 32));
        if (id !== null) {
            tell("__hote__:answer", `{"id":${id[1]},"error":${JSON.stringify(reason)}}`);
        }
    }

    function send(request) {
        inFlight++;
        handler.postMessage({frame, address: location.href, request})
            .then((answer) => tell("__hote__:answer", answer), () => {})
            .then(() => {
                inFlight--;
                if (next < waiting.length) {
                    const following = waiting[next];
                    waiting[next++] = undefined;
                    if (next > 1024 && next * 2 > waiting.length) {
                        waiting = waiting.slice(next);
                        next = 0;
                    }
                    send(following);
                }
            });
    }

    pageDocument.addEventListener("__hote__:request", (event) => {
        const request = event.detail;
        if (typeof request !== "string") {
            return;
        }
        if (request.length > largestRequest) {
            refuse(request, `a call may carry ${largestRequest} characters at most; ` +
                            `this one carries ${request.length}`);
        } else if (inFlight < mostInFlight) {
            send(request);
        } else {
            waiting.push(request);
        }
    });

    // The host calls this when values wait for the page's callbacks; it
    // answers with an empty string when none wait any more.
    globalThis.__hote_wake__ = () => {
        handler.postMessage({frame, address: location.href, fetch: true})
            .then((values) => tell("__hote__:deliver", values), () => {});
    };
})();
