/*
 * Gives the key under which a call's resources and listeners are filed.
 */
#include "host/families/page.h"

namespace host::families {

PageKey page_of(const Caller& caller) {
    return PageKey{caller.webview, caller.page};
}

}  // namespace host::families
