// The relay: the only way from a page to the host. It runs in a script world
// of the host's own, in every frame, where the page's scripts cannot reach it
// and the host's message handler is the only one of its kind.
//
// The page's bridge object asks it for calls through DOM events on the
// frame's document, with the request as a JSON string (strings cross script
// worlds whole). It forwards each request with what only it can tell
// reliably: whether its frame is the top frame, the key it chose for its
// document, and, in the top frame, the document's address. A page may make
// its address as long as it likes (history.pushState), so the address goes
// only with the first message after it changed: the host keeps it under the
// document's key until the view commits another document. The host reads
// and checks the request, and answers with the whole text of the answer
// event. The relay reads neither: a call's arguments and answer may be
// large (an image's pixels), and each reading would copy them again; a long
// answer it takes in pieces. Events, in order, each with a JSON string:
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
    const random = new Uint32Array(2);
    // A whole number from 1 to 2^53 - 1, which a message carries exactly.
    const key = () => {
        crypto.getRandomValues(random);
        return (random[0] & 0x1fffff) * 2 ** 32 + random[1] || 1;
    };
    const documentKey = key();
    const dispatch = EventTarget.prototype.dispatchEvent;
    const pageDocument = document;
    // In characters; the host writes its bound in.
    const largestRequest = LARGEST_REQUEST;
    const mostInFlight = 8;
    let inFlight = 0;
    // The requests waiting their turn, from `next` on.
    let waiting = [];
    let next = 0;

    // The address the host last had from this relay. A document kept for
    // going back is committed again on its return, and the host forgot it
    // when the view left it: it hears the address again.
    let sentAddress = null;
    window.addEventListener("pageshow", (event) => {
        if (event.persisted) {
            sentAddress = null;
        }
    }, {capture: true});

    // Posts a message to the host, with who sends it.
    function send(fields) {
        const message = {frame, document: documentKey, ...fields};
        if (frame === "top") {
            const address = location.href;
            if (address !== sentAddress) {
                message.address = address;
                sentAddress = address;
            }
        }
        return handler.postMessage(message);
    }

    function tell(type, detail) {
        // The host answers every message with a string; anything else means
        // the handler has gone, and there is nothing to tell.
        if (typeof detail === "string" && detail !== "") {
            dispatch.call(pageDocument, new CustomEvent(type, {detail}));
        }
    }

    // A text longer than a piece crosses in pieces, each with a message of
    // its own: the host's main thread then converts no more than a piece
    // between two of the window's events. A request goes in parts under a
    // key of its own, its last part with the request itself; a long answer
    // comes as {long: key, pieces: count}, and is taken a piece at a time.
    const piece = 1024 * 1024;

    // Posts the request, in parts if it is long; gives {answer}, the promise
    // of the host's answer, once the last part has gone.
    async function post(request) {
        const message = {};
        if (request.length > piece) {
            message.parts = key();
            let at = 0;
            while (request.length - at > piece) {
                // Never between the two halves of a surrogate pair.
                let end = at + piece;
                const unit = request.charCodeAt(end - 1);
                if (unit >= 0xd800 && unit <= 0xdbff) {
                    end--;
                }
                await send({...message, part: request.slice(at, end)});
                at = end;
            }
            request = request.slice(at);
        }
        return {answer: send({...message, request})};
    }

    async function whole(text) {
        if (typeof text === "string") {
            return text;
        }
        const pieces = [];
        for (let i = 0; i < text.pieces; i++) {
            const taken = await send({take: text.long});
            // The host gives up a long answer that waits too long among
            // others: its pieces then come empty.
            if (typeof taken !== "string" || taken === "") {
                throw new Error("the host no longer holds the answer");
            }
            pieces.push(taken);
        }
        return pieces.join("");
    }

    // Answers the request with an error by its id, which the bridge object
    // writes first; a request without one has no promise waiting for it.
    function refuse(request, reason) {
        const id = /^\{"id":(\d+),/.exec(request.slice(0, 32));
        if (id !== null) {
            tell("__hote__:answer", `{"id":${id[1]},"error":${JSON.stringify(reason)}}`);
        }
    }

    // Each request is posted once the one before has gone whole, so that the
    // host gets them in the order the page made them.
    let posted = Promise.resolve();

    function forward(request) {
        inFlight++;
        const turn = posted.then(() => post(request));
        // The next request goes once this one has gone, or failed to: its
        // failure is its own page's answer, given below.
        posted = turn.then(() => undefined, () => undefined);
        // However the way to the host fails, the page's promise settles.
        turn.then(({answer}) => answer)
            .then(whole)
            .then((answer) => {
                if (typeof answer === "string" && answer !== "") {
                    tell("__hote__:answer", answer);
                } else {
                    refuse(request, "the host gave the call no answer");
                }
            }, (failure) => refuse(request, `the call did not reach the host: ${failure}`))
            .then(() => {
                inFlight--;
                if (next < waiting.length) {
                    const following = waiting[next];
                    waiting[next++] = undefined;
                    if (next > 1024 && next * 2 > waiting.length) {
                        waiting = waiting.slice(next);
                        next = 0;
                    }
                    forward(following);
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
            forward(request);
        } else {
            waiting.push(request);
        }
    });

    // The host calls this when values wait for the page's callbacks; it
    // answers with an empty string when none wait any more. No promise of
    // the page waits for a fetch: one that fails is of a document the host
    // no longer serves (its handler has gone, or the view shows another
    // document), whose callbacks nothing will call again.
    globalThis.__hote_wake__ = () => {
        send({fetch: true})
            .then(whole)
            .then((values) => tell("__hote__:deliver", values), () => undefined);
    };
})();
