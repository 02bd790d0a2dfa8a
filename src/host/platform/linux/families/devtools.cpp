// The engine's inspector. Pages get the developer extras (the "Inspect
// Element" item of the context menu among them) only while the inspector that
// a call opened is open; they are off again as soon as it closes, however it
// closes.

#include <webkit2/webkit2.h>

#include "detail/main_thread_check.h"
#include "families/native.h"
#include "platform/linux/native_window.h"

namespace host::families {

namespace {

// Set on the inspector from the call that opens it until it has closed: the
// inspector's own view appears only once it has loaded, too late to tell.
constexpr const char* open_key = "coquille-devtools-open";

void on_closed(WebKitWebInspector* inspector, gpointer view) {
    g_object_set_data(G_OBJECT(inspector), open_key, nullptr);
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                FALSE);
}

}  // namespace

Devtools toggle_devtools(const WindowState& state) {
    assert_main_thread();
    WebKitWebView* view = state.native->view;
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
    if (g_object_get_data(G_OBJECT(inspector), open_key) != nullptr) {
        webkit_web_inspector_close(inspector);
        return Devtools::Closed;
    }
    g_object_set_data(G_OBJECT(inspector), open_key, GINT_TO_POINTER(1));
    // The inspector belongs to the view and goes with it, so the view outlives
    // the handler.
    g_signal_handlers_disconnect_by_func(inspector, reinterpret_cast<gpointer>(on_closed), view);
    g_signal_connect(inspector, "closed", G_CALLBACK(on_closed), view);
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
    webkit_web_inspector_show(inspector);
    return Devtools::Opened;
}

}  // namespace host::families
