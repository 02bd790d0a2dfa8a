#pragma once

// The program's waiting page (pages/index.html), compiled in by the build.

#include <string_view>

namespace bench {

std::string_view waiting_page();

}  // namespace bench
