#pragma once

// The page that a call comes from: what the families file its resources and
// listeners under, so that they go when the page does.

#include <cstdint>
#include <string>

#include "host/caller.h"

namespace host::families {

struct PageKey {
    std::string webview;
    std::uint64_t page = 0;
    friend bool operator==(const PageKey&, const PageKey&) = default;
};

PageKey page_of(const Caller& caller);

}  // namespace host::families
