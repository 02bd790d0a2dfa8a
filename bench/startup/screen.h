#pragma once

// What the screen shows of the waiting page, read from the X server's root
// window: the page's colour at the centre, its bar, and its word "TAVRO".

#include <X11/Xlib.h>

#include <optional>

namespace bench {

struct Point {
    int x = 0;
    int y = 0;
};

// One reading of the screen.
struct Look {
    unsigned long centre = 0;  // the centre pixel's colour, 0xRRGGBB
    bool bar = false;          // the page's bar shows in the centre column
    bool text = false;         // the glyph pixel has the text's colour
};

inline constexpr unsigned long page_background = 0x0f172a;

// Reads the centre column, and the glyph pixel when one is given.
Look look(Display* display, std::optional<Point> glyph);

// A pixel well inside a stroke of the word "TAVRO" as the page shows it now:
// of the pixels in the text's exact colour, the one farthest from any pixel
// of another colour. Nothing when the word does not show.
std::optional<Point> find_glyph_pixel(Display* display);

}  // namespace bench
