// __hote__.event: events between pages, by name. A listener is called with
// {event, id, payload}; listen answers the function that stops it.
(() => {
    const {invoke, callback, forget} = window.__hote__.core;
    const call = (operation, args) => invoke(`plugin:event|${operation}`, args);

    async function listen(event, handler) {
        const id = callback(handler);
        const eventId = await call("listen", {event, handler: id});
        return async () => {
            forget(id);
            await call("unlisten", {event, eventId});
        };
    }

    // A message may come before the answer to listen: it stops the listener then.
    async function once(event, handler) {
        let heard = false;
        let stop = null;
        stop = await listen(event, (message) => {
            if (heard) {
                return;
            }
            heard = true;
            handler(message);
            if (stop !== null) {
                stop();
            }
        });
        if (heard) {
            stop();
        }
        return stop;
    }

    window.__hote__.event = {
        listen,
        once,
        emit: (event, payload) => call("emit", {event, payload}),
        // Only to the pages of the window or webview with that label.
        emitTo: (target, event, payload) => call("emit_to", {target, event, payload}),
    };
})();
