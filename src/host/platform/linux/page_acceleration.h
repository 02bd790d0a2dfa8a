#pragma once

// Each page a view shows is drawn as its kind asks: the application's own
// pages without acceleration, which shows them soonest and costs the least,
// the others with the policy the machine's GL driver allows.

#include <webkit2/webkit2.h>

namespace host {

// The choice is made as each page is committed.
void follow_page_acceleration(WebKitWebView* view, WebKitHardwareAccelerationPolicy other_pages);

}  // namespace host
