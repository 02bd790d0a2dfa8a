// The host script API: the bridge object `window.__hote__`, through which a
// page calls the host's operations. This file makes the object and its groups
// `core`, `dpi` and `mocks`; each file of js/families/ then adds one group
// of operations, using only these functions of `__hote__.core`:
//
//   core.invoke(name, args)   sends the call "plugin:FAMILY|OPERATION" with
//                             args (an object, JSON-able); returns a promise of
//                             the answer, rejected with an Error whose message
//                             is the host's text when the host refuses or fails.
//   core.callback(fn, {once}) registers fn and returns its id, a number to
//                             pass in a call's args; the host then calls fn with
//                             one value per message, as long as the page lives
//                             (or once, with once: true).
//   core.forget(id)           unregisters the callback.
//
// The files are joined into one script: each keeps its names to itself in a
// function of its own, as this one does.
(() => {
    if (window.__hote__ !== undefined) {
        return;
    }
    const REQUEST = "__hote__:request";
    const ANSWER = "__hote__:answer";
    const DELIVER = "__hote__:deliver";

    // A frame of the same origin as the top frame goes through the top frame's
    // relay, and so shares its page's decision; any other frame goes through
    // its own, where the host knows it for what it is.
    const channel = (() => {
        try {
            return window.top.document;
        } catch (error) {
            return document;
        }
    })();

    // Ids unique across the frames that share a channel: a random high part.
    const base = (crypto.getRandomValues(new Uint32Array(1))[0] & 0x1fffff) * 2 ** 32;
    let counter = 0;
    const nextId = () => base + (counter++ % 2 ** 32);

    const pending = new Map();
    const callbacks = new Map();
    let interceptor = null;

    const onAnswer = (event) => {
        let answer;
        try {
            answer = JSON.parse(event.detail);
        } catch (error) {
            return;
        }
        if (answer === null || typeof answer !== "object") {
            return;
        }
        const waiting = pending.get(answer.id);
        if (waiting === undefined) {
            return;
        }
        pending.delete(answer.id);
        if ("error" in answer) {
            waiting.reject(new Error(answer.error));
        } else {
            waiting.resolve(answer.value);
        }
    };

    const onDeliver = (event) => {
        let values;
        try {
            values = JSON.parse(event.detail);
        } catch (error) {
            return;
        }
        if (!Array.isArray(values)) {
            return;
        }
        for (const [id, value] of values) {
            const fn = callbacks.get(id);
            if (fn === undefined) {
                continue;
            }
            try {
                fn(value);
            } catch (error) {
                // One failing callback keeps neither the others nor later values away.
                queueMicrotask(() => {
                    throw error;
                });
            }
        }
    };

    channel.addEventListener(ANSWER, onAnswer);
    channel.addEventListener(DELIVER, onDeliver);
    if (channel !== document) {
        // The top frame's document outlives this frame: once the frame is
        // removed or shows another document, its listeners go, or they would
        // keep it alive and run its callbacks still. A frame kept for going
        // back ("persisted") keeps them, and hears its values on its return.
        window.addEventListener("pagehide", (event) => {
            if (!event.persisted) {
                channel.removeEventListener(ANSWER, onAnswer);
                channel.removeEventListener(DELIVER, onDeliver);
            }
        });
    }

    function invoke(name, args = {}) {
        if (interceptor !== null) {
            const handle = interceptor;
            return new Promise((resolve) => resolve(handle(name, args)));
        }
        return new Promise((resolve, reject) => {
            const id = nextId();
            let request;
            try {
                request = JSON.stringify({id, name, args});
            } catch (error) {
                // Arguments that are no JSON (a BigInt, a cycle, a getter that
                // throws) never leave the page.
                reject(new Error(`the call ${String(name)} cannot be sent: ${error.message}`));
                return;
            }
            pending.set(id, {resolve, reject});
            channel.dispatchEvent(new CustomEvent(REQUEST, {detail: request}));
        });
    }

    function callback(fn, {once = false} = {}) {
        const id = nextId();
        callbacks.set(id, once ? (value) => {
            callbacks.delete(id);
            fn(value);
        } : fn);
        return id;
    }

    function forget(id) {
        callbacks.delete(id);
    }

    // Sizes and positions in logical pixels (what CSS counts) or physical
    // pixels (what the screen counts); the scale factor turns one into the other.
    class LogicalSize {
        constructor(width, height) {
            this.type = "Logical";
            this.width = width;
            this.height = height;
        }
        toPhysical(scaleFactor) {
            return new PhysicalSize(this.width * scaleFactor, this.height * scaleFactor);
        }
    }
    class PhysicalSize {
        constructor(width, height) {
            this.type = "Physical";
            this.width = width;
            this.height = height;
        }
        toLogical(scaleFactor) {
            return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor);
        }
    }
    class LogicalPosition {
        constructor(x, y) {
            this.type = "Logical";
            this.x = x;
            this.y = y;
        }
        toPhysical(scaleFactor) {
            return new PhysicalPosition(this.x * scaleFactor, this.y * scaleFactor);
        }
    }
    class PhysicalPosition {
        constructor(x, y) {
            this.type = "Physical";
            this.x = x;
            this.y = y;
        }
        toLogical(scaleFactor) {
            return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor);
        }
    }

    // For a page's own tests: answer its calls without the host.
    const mocks = {
        // handler(name, args) gives the answer, or a promise of it.
        intercept(handler) {
            interceptor = handler;
        },
        restore() {
            interceptor = null;
        },
    };

    Object.defineProperty(window, "__hote__", {
        value: {
            core: {invoke, callback, forget},
            dpi: {LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition},
            mocks,
        },
        enumerable: false,
        configurable: false,
        writable: false,
    });
})();
