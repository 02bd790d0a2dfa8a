#include "screen.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

namespace bench {

namespace {

constexpr unsigned long bar_track = 0x1e293b;
constexpr unsigned long bar_segment = 0x38bdf8;
constexpr unsigned long text_colour = 0xe2e8f0;
// The bar's row depends on the fonts and on the browser's frame, if it draws
// one: it is looked for this far above and below the centre.
constexpr int column_reach = 60;
// The word lies above the bar, centred: it is looked for in this box around
// the screen's centre.
constexpr int word_half_width = 300;
constexpr int word_above = 200;
constexpr int word_below = 40;

Point centre(Display* display) {
    return {DisplayWidth(display, DefaultScreen(display)) / 2,
            DisplayHeight(display, DefaultScreen(display)) / 2};
}

unsigned long pixel(XImage* image, int x, int y) {
    return XGetPixel(image, x, y) & 0xffffff;
}

// Chessboard distance from each pixel of the text's colour to the nearest
// pixel of another colour (or the box's edge), by the two-pass transform.
std::vector<int> depths(XImage* image, int width, int height) {
    std::vector<int> depth(static_cast<std::size_t>(width * height), 0);
    auto at = [&](int x, int y) -> int& { return depth[static_cast<std::size_t>(y * width + x)]; };
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height; };
    auto get = [&](int x, int y) { return inside(x, y) ? at(x, y) : 0; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixel(image, x, y) == text_colour) {
                at(x, y) = 1 + std::min({get(x - 1, y), get(x - 1, y - 1), get(x, y - 1),
                                         get(x + 1, y - 1)});
            }
        }
    }
    for (int y = height - 1; y >= 0; --y) {
        for (int x = width - 1; x >= 0; --x) {
            if (at(x, y) > 0) {
                at(x, y) = std::min(at(x, y), 1 + std::min({get(x + 1, y), get(x + 1, y + 1),
                                                            get(x, y + 1), get(x - 1, y + 1)}));
            }
        }
    }
    return depth;
}

}  // namespace

Look look(Display* display, std::optional<Point> glyph) {
    Window root = DefaultRootWindow(display);
    auto middle = centre(display);
    XImage* column = XGetImage(display, root, middle.x, middle.y - column_reach, 1,
                               2 * column_reach + 1, AllPlanes, ZPixmap);
    Look seen;
    seen.centre = pixel(column, 0, column_reach);
    for (int row = 0; row <= 2 * column_reach; ++row) {
        auto colour = pixel(column, 0, row);
        seen.bar = seen.bar || colour == bar_track || colour == bar_segment;
    }
    XDestroyImage(column);
    if (glyph) {
        XImage* one = XGetImage(display, root, glyph->x, glyph->y, 1, 1, AllPlanes, ZPixmap);
        seen.text = pixel(one, 0, 0) == text_colour;
        XDestroyImage(one);
    }
    return seen;
}

std::optional<Point> find_glyph_pixel(Display* display) {
    auto middle = centre(display);
    Point corner{middle.x - word_half_width, middle.y - word_above};
    int width = 2 * word_half_width;
    int height = word_above + word_below;
    XImage* box =
        XGetImage(display, DefaultRootWindow(display), corner.x, corner.y,
                  static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    auto depth = depths(box, width, height);
    XDestroyImage(box);
    auto deepest = std::ranges::max_element(depth);
    // A pixel on the edge of a stroke may take the text's colour from
    // smoothing alone: only one with a neighbour of that colour on every side
    // is surely inside a letter.
    if (deepest == depth.end() || *deepest < 2) {
        return std::nullopt;
    }
    auto index = static_cast<int>(deepest - depth.begin());
    return Point{corner.x + index % width, corner.y + index / width};
}

}  // namespace bench
