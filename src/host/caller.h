#pragma once

#include <cstdint>
#include <string>

namespace host {

// Who is calling, as the host itself knows it; never a value the page supplies.
struct Caller {
    std::string window;   // label of the window holding the calling page
    std::string webview;  // label of the page view
    // The document that called: a number the host gives each page a view
    // shows, never given twice in the process. A navigation to another
    // document, the window's closing or the page's crash ends it.
    std::uint64_t page = 0;
};

}  // namespace host
