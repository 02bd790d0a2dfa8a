#pragma once

// How sizes, positions and monitors look in answers to pages.

#include <algorithm>
#include <cmath>

#include "host/args.h"
#include "host/families/native.h"

namespace host::families {

inline Json to_json(const Size& size) {
    return {{"width", size.width}, {"height", size.height}};
}

inline Json to_json(const Position& position) {
    return {{"x", position.x}, {"y", position.y}};
}

inline Json to_json(const MonitorFacts& monitor) {
    return {{"name", monitor.name},
            {"position", to_json(monitor.position)},
            {"size", to_json(monitor.size)},
            {"workArea",
             {{"position", to_json(monitor.work_position)}, {"size", to_json(monitor.work_size)}}},
            {"scaleFactor", monitor.scale_factor}};
}

// A point a page gives, to the nearest pixel; far-off values are clamped.
inline Position rounded(double x, double y) {
    auto pixel = [](double value) {
        return static_cast<int>(std::lround(std::clamp(value, -1e9, 1e9)));
    };
    return {pixel(x), pixel(y)};
}

}  // namespace host::families
