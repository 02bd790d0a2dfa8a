// __hote__.tray: icons in the desktop's notification area, kept by the host
// for the page by resource id. `action` is called with
// {type: "Click", id, button: "Left" | "Right"}.
(() => {
    const {invoke, callback, forget} = window.__hote__.core;
    const call = (operation, args) => invoke(`plugin:tray|${operation}`, args);
    const ridOf = (resource) => (resource === null || resource === undefined ? resource
                                                                             : resource.rid);

    class TrayIcon {
        // The id of the action's callback, which goes when the page closes the icon.
        #action;

        constructor(rid, id, action) {
            this.rid = rid;
            this.id = id;
            this.#action = action;
        }
        // options: id, icon (an image), menu, tooltip, title, showMenuOnLeftClick,
        // tempDirPath, action.
        static async new(options = {}) {
            const {action, icon, menu, ...rest} = options;
            const made = {...rest, icon: ridOf(icon), menu: ridOf(menu)};
            if (action !== undefined) {
                made.handler = callback(action);
            }
            try {
                const {rid, id} = await call("new", {options: made});
                return new TrayIcon(rid, id, made.handler);
            } catch (error) {
                forget(made.handler);
                throw error;
            }
        }
        static async getById(id) {
            const rid = await call("get_by_id", {id});
            return rid === null ? null : new TrayIcon(rid, id);
        }
        static removeById(id) {
            return call("remove_by_id", {id});
        }
        setIcon(icon) {
            return call("set_icon", {rid: this.rid, icon: ridOf(icon)});
        }
        setIconWithAsTemplate(icon, asTemplate) {
            return call("set_icon_with_as_template", {rid: this.rid, icon: ridOf(icon), asTemplate});
        }
        setMenu(menu) {
            return call("set_menu", {rid: this.rid, menu: ridOf(menu)});
        }
        close() {
            forget(this.#action);
            return invoke("plugin:resources|close", {rid: this.rid});
        }
    }

    for (const [method, operation, argument] of [
        ["setIconAsTemplate", "set_icon_as_template", "asTemplate"],
        ["setShowMenuOnLeftClick", "set_show_menu_on_left_click", "onLeftClick"],
        ["setTempDirPath", "set_temp_dir_path", "path"], ["setTitle", "set_title", "title"],
        ["setTooltip", "set_tooltip", "tooltip"], ["setVisible", "set_visible", "visible"],
    ]) {
        TrayIcon.prototype[method] = function (value) {
            return call(operation, {rid: this.rid, [argument]: value});
        };
    }

    window.__hote__.tray = {TrayIcon};
})();
