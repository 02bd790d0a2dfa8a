#pragma once

// What the build compiles into the program from the front-end folder and the
// icon files; defined by a source that the build generates.

#include "host/assets.h"
#include "host/context.h"

namespace config {

// The pages, Brotli-compressed, in a perfect-hash table fixed at build time.
host::AssetTable embedded_assets();

// The 16 x 16 image of the icon file, as raw RGBA.
host::Icon default_window_icon();

}  // namespace config
