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
        setIconAsTemplate(asTemplate) {
            return call("set_icon_as_template", {rid: this.rid, asTemplate});
        }
        setIconWithAsTemplate(icon, asTemplate) {
            return call("set_icon_with_as_template", {rid: this.rid, icon: ridOf(icon), asTemplate});
        }
        setMenu(menu) {
            return call("set_menu", {rid: this.rid, menu: ridOf(menu)});
        }
        setShowMenuOnLeftClick(onLeftClick) {
            return call("set_show_menu_on_left_click", {rid: this.rid, onLeftClick});
        }
        setTempDirPath(path) {
            return call("set_temp_dir_path", {rid: this.rid, path});
        }
        setTitle(title) {
            return call("set_title", {rid: this.rid, title});
        }
        setTooltip(tooltip) {
            return call("set_tooltip", {rid: this.rid, tooltip});
        }
        setVisible(visible) {
            return call("set_visible", {rid: this.rid, visible});
        }
        close() {
            forget(this.#action);
            return invoke("plugin:resources|close", {rid: this.rid});
        }
    }

    window.__hote__.tray = {TrayIcon};
})();
