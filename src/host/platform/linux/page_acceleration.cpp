/*
 * Switches a view's hardware acceleration at each commit: off for the application's own pages and
 * the caller's policy for every other page. The caller's policy travels in the signal's data
 * pointer as an integer.
 */
#include "host/platform/linux/page_acceleration.h"

#include "host/platform/linux/app_scheme.h"
#include "url/url.h"

namespace host {

namespace {

WebKitHardwareAccelerationPolicy policy_for(const char* uri,
                                            WebKitHardwareAccelerationPolicy other_pages) {
    // A null or unparsable address counts as another page and gets other_pages.
    const auto address = url::parse(uri != nullptr ? uri : "");
    return address && is_app_page(*address) ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                            : other_pages;
}

// The commit is the first moment the view knows the page it shows for sure,
// redirections and all.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) {
        return;
    }
    const auto wanted =
        policy_for(webkit_web_view_get_uri(view),
                   static_cast<WebKitHardwareAccelerationPolicy>(GPOINTER_TO_INT(data)));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    // Set only when it differs, so commits of pages of the same kind change no setting.
    if (webkit_settings_get_hardware_acceleration_policy(settings) != wanted) {
        webkit_settings_set_hardware_acceleration_policy(settings, wanted);
    }
}

}  // namespace

void follow_page_acceleration(WebKitWebView* view, WebKitHardwareAccelerationPolicy other_pages) {
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed),
                     GINT_TO_POINTER(static_cast<int>(other_pages)));
}

}  // namespace host
