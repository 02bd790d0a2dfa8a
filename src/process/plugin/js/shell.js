// The child-process facility's script API: adds `shell` to the bridge object,
// if there is one. Every function sends a call of the family "shell"; which
// of them the host carries out is the access policy's decision.
(() => {
    const bridge = window.__hote__;
    if (bridge === undefined || bridge.shell !== undefined) {
        return;
    }
    const {invoke, callback, forget} = bridge.core;

    class EventEmitter {
        constructor() {
            this._listeners = new Map();
        }
        on(event, listener) {
            if (!this._listeners.has(event)) {
                this._listeners.set(event, []);
            }
            this._listeners.get(event).push({listener, once: false});
            return this;
        }
        once(event, listener) {
            this.on(event, listener);
            this._listeners.get(event).at(-1).once = true;
            return this;
        }
        off(event, listener) {
            const list = this._listeners.get(event) || [];
            this._listeners.set(event, list.filter((entry) => entry.listener !== listener));
            return this;
        }
        removeAllListeners(event) {
            if (event === undefined) {
                this._listeners.clear();
            } else {
                this._listeners.delete(event);
            }
            return this;
        }
        listenerCount(event) {
            return (this._listeners.get(event) || []).length;
        }
        emit(event, ...values) {
            const list = this._listeners.get(event) || [];
            this._listeners.set(event, list.filter((entry) => !entry.once));
            for (const entry of list) {
                entry.listener(...values);
            }
            return list.length > 0;
        }
    }

    // A program started with Command.spawn.
    class Child {
        constructor(pid) {
            this.pid = pid;
        }
        // Text, or an array of bytes.
        write(data) {
            return invoke("plugin:shell|stdin_write", {pid: this.pid, data});
        }
        kill() {
            return invoke("plugin:shell|kill", {pid: this.pid});
        }
    }

    // A program to run: its arguments, and options {cwd, env} where env
    // holds the variables to set on top of the inherited ones.
    class Command extends EventEmitter {
        constructor(program, args = [], options = {}) {
            super();
            this.program = program;
            this.args = Array.isArray(args) ? args : [args];
            this.options = options;
            this.stdout = new EventEmitter();
            this.stderr = new EventEmitter();
        }
        static create(program, args, options) {
            return new Command(program, args, options);
        }
        // Runs the program to its end: {code, signal, stdout, stderr}.
        execute() {
            return invoke("plugin:shell|execute",
                          {program: this.program, args: this.args, options: this.options});
        }
        // Starts the program; its lines come as "data" events of stdout and
        // stderr, its end as "close" ({code, signal}), a failure as "error".
        async spawn() {
            const id = callback((event) => {
                if (event.event === "stdout") {
                    this.stdout.emit("data", event.data);
                } else if (event.event === "stderr") {
                    this.stderr.emit("data", event.data);
                } else if (event.event === "error") {
                    this.emit("error", event.data);
                } else if (event.event === "terminated") {
                    forget(id);
                    this.emit("close", {code: event.code, signal: event.signal});
                }
            });
            try {
                const pid = await invoke(
                    "plugin:shell|spawn",
                    {program: this.program, args: this.args, options: this.options, on_event: id});
                return new Child(pid);
            } catch (error) {
                forget(id);
                throw error;
            }
        }
    }

    // Has the system open the address with its default application.
    function open(path) {
        return invoke("plugin:shell|open", {path});
    }

    bridge.shell = {Child, Command, EventEmitter, open};
})();
