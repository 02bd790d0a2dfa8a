// __hote__.menu: menus, submenus and items that the host keeps for the page
// by resource id, shown as the window's menu bar or as a pop-up. An item's
// `action` is called with {id} each time the user chooses it.
(() => {
    const {invoke, callback, forget} = window.__hote__.core;
    const call = (operation, args) => invoke(`plugin:menu|${operation}`, args);

    // What a page gets back for an item the host reports.
    const kinds = {};
    const wrap = (item) => (item === null ? null : new kinds[item.kind](item.rid, item.id));
    const ridsOf = (items) => items.map((item) => (typeof item === "number" ? item : item.rid));

    class MenuEntry {
        // The id of the action's callback, which goes when the page closes the entry.
        #action;

        constructor(rid, id, action) {
            this.rid = rid;
            this.id = id;
            this.#action = action;
        }
        static async create(kind, options = {}) {
            const {action, items, ...rest} = options;
            const made = {...rest};
            if (action !== undefined) {
                made.handler = callback(action);
            }
            if (items !== undefined) {
                const entries = await Promise.all(items.map((item) =>
                    item instanceof MenuEntry ? item : kinds[item.kind ?? "MenuItem"].new(item)));
                made.items = ridsOf(entries);
            }
            if (made.icon !== undefined && made.icon !== null && typeof made.icon === "object") {
                made.icon = made.icon.rid;
            }
            try {
                const {rid, id} = await call("new", {kind, options: made});
                return new kinds[kind](rid, id, made.handler);
            } catch (error) {
                forget(made.handler);
                throw error;
            }
        }
        close() {
            forget(this.#action);
            return invoke("plugin:resources|close", {rid: this.rid});
        }
    }

    class Container extends MenuEntry {
        append(items) {
            return call("append", {rid: this.rid, items: ridsOf([].concat(items))});
        }
        prepend(items) {
            return call("prepend", {rid: this.rid, items: ridsOf([].concat(items))});
        }
        insert(items, position) {
            return call("insert", {rid: this.rid, items: ridsOf([].concat(items)), position});
        }
        remove(item) {
            return call("remove", {rid: this.rid, item: item.rid});
        }
        async removeAt(position) {
            return wrap(await call("remove_at", {rid: this.rid, position}));
        }
        async items() {
            return (await call("items", {rid: this.rid})).map(wrap);
        }
        async get(id) {
            return wrap(await call("get", {rid: this.rid, id}));
        }
        // at: {x, y} in physical pixels of the window's client area; else at the pointer.
        popup(at, window) {
            return call("popup", {rid: this.rid, at, window});
        }
    }

    // Properties of some kinds of entry, each read and set by an operation of
    // its own: [getter, setter, reading operation, setting operation, argument].
    const properties = (...table) => {
        const methods = {};
        for (const [getter, setter, read, write, argument] of table) {
            methods[getter] = function () {
                return call(read, {rid: this.rid});
            };
            methods[setter] = function (value) {
                return call(write, {rid: this.rid, [argument]: value});
            };
        }
        return methods;
    };
    const withText = properties(
        ["text", "setText", "text", "set_text", "text"],
        ["isEnabled", "setEnabled", "is_enabled", "set_enabled", "enabled"]);
    const withKeys = {
        setAccelerator(accelerator) {
            return call("set_accelerator", {rid: this.rid, accelerator});
        },
    };

    class Menu extends Container {
        static new(options) {
            return MenuEntry.create("Menu", options);
        }
        static async default() {
            const {rid, id} = await call("create_default");
            return new Menu(rid, id);
        }
        setAsWindowMenu(window) {
            return call("set_as_window_menu", {rid: this.rid, window});
        }
        setAsAppMenu() {
            return call("set_as_app_menu", {rid: this.rid});
        }
    }
    class Submenu extends Container {
        static new(options) {
            return MenuEntry.create("Submenu", options);
        }
        setAsHelpMenuForNSApp() {
            return call("set_as_help_menu_for_nsapp", {rid: this.rid});
        }
        setAsWindowsMenuForNSApp() {
            return call("set_as_windows_menu_for_nsapp", {rid: this.rid});
        }
    }
    Object.assign(Submenu.prototype, withText);
    class MenuItem extends MenuEntry {
        static new(options) {
            return MenuEntry.create("MenuItem", options);
        }
    }
    Object.assign(MenuItem.prototype, withText, withKeys);
    class CheckMenuItem extends MenuEntry {
        static new(options) {
            return MenuEntry.create("Check", options);
        }
    }
    Object.assign(CheckMenuItem.prototype, withText, withKeys,
                  properties(["isChecked", "setChecked", "is_checked", "set_checked", "checked"]));
    class IconMenuItem extends MenuEntry {
        static new(options) {
            return MenuEntry.create("Icon", options);
        }
        // An image from __hote__.image, or null.
        setIcon(icon) {
            return call("set_icon", {rid: this.rid, icon: icon === null ? null : icon.rid});
        }
    }
    Object.assign(IconMenuItem.prototype, withText, withKeys);
    class PredefinedMenuItem extends MenuEntry {
        // options.item: "Separator", "Copy", "Cut", "Paste", "SelectAll", "Undo",
        // "Redo", "Minimize", "Maximize", "Fullscreen", "CloseWindow", "Quit", "About".
        static new(options) {
            return MenuEntry.create("Predefined", options);
        }
    }
    Object.assign(PredefinedMenuItem.prototype, withText);

    Object.assign(kinds, {
        Menu,
        Submenu,
        MenuItem,
        Check: CheckMenuItem,
        Icon: IconMenuItem,
        Predefined: PredefinedMenuItem,
    });
    window.__hote__.menu = {
        Menu, Submenu, MenuItem, CheckMenuItem, IconMenuItem, PredefinedMenuItem,
    };
})();
