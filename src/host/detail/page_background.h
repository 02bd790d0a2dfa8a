#pragma once

// Internal to the host: the background colour a page declares for itself, so
// that a window can show that colour before the engine's first paint.

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Reads the page's <style> elements for the colour its canvas takes: the last
// `background` or `background-color` of a rule for `html` or `:root`, else of
// a rule for `body`. Only a plain hex colour counts; anything else (a name, a
// function, an image) leaves the colour unknown.
std::optional<Rgb> declared_background(std::string_view html);

}  // namespace host
