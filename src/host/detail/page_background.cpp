/*
 * Finds the colour a page declares for its canvas: it scans the HTML for style elements, strips
 * CSS comments, walks each sheet's rules and keeps the last background said for html or :root and
 * for body. Only hex colours count; any other value undoes a colour said before it. The root's
 * finding wins over the body's, and nothing is returned unless the chosen one is a colour.
 */
#include "host/detail/page_background.h"

#include <algorithm>
#include <array>
#include <string>

namespace host {

namespace {

constexpr std::string_view spaces = " \t\r\n\f";

std::string_view trim(std::string_view text) {
    auto first = text.find_first_not_of(spaces);
    if (first == std::string_view::npos) {
        return {};
    }
    // A non-space exists here, so find_last_not_of is never npos; the length spans from the first
    // to the last non-space character.
    return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
    std::string out{text};
    std::ranges::transform(out, out.begin(), lower);
    return out;
}

std::optional<int> hex_digit(char c) {
    c = lower(c);
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return std::nullopt;
}

// "#rgb" or "#rrggbb".
std::optional<Rgb> parse_hex_colour(std::string_view value) {
    // Example: "#fff" is four characters and "#ffffff" seven; "#ffff" or "fff" is refused.
    if (value.empty() || value.front() != '#' || (value.size() != 4 && value.size() != 7)) {
        return std::nullopt;
    }
    std::array<int, 6> digits{};
    auto count = value.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        auto digit = hex_digit(value[i + 1]);
        if (!digit) {
            return std::nullopt;
        }
        digits[i] = *digit;
    }
    auto channel = [&](std::size_t i) {
        // The short form repeats each digit: 'f' is 15, times 17 gives 255, the same as "ff"; in
        // the long form "8a" gives 8 * 16 + 10 = 138.
        return static_cast<std::uint8_t>(count == 3 ? digits[i] * 17
                                                    : digits[2 * i] * 16 + digits[2 * i + 1]);
    };
    return Rgb{channel(0), channel(1), channel(2)};
}

// What a rule's declarations say of the background, if they say anything.
enum class Said { Nothing, Colour, Unknown };

struct Background {
    Said said = Said::Nothing;
    Rgb colour;
};

Background background_of(std::string_view declarations) {
    Background found;
    while (!declarations.empty()) {
        auto end = declarations.find(';');
        auto declaration = declarations.substr(0, end);
        declarations =
            end == std::string_view::npos ? std::string_view{} : declarations.substr(end + 1);
        auto colon = declaration.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        auto property = lowered(trim(declaration.substr(0, colon)));
        if (property != "background" && property != "background-color") {
            continue;
        }
        auto colour = parse_hex_colour(trim(declaration.substr(colon + 1)));
        // A later declaration in the rule replaces an earlier one; a value that is not a lone hex
        // colour, such as "red" or "#fff url(x)", becomes Unknown.
        found = colour ? Background{Said::Colour, *colour} : Background{Said::Unknown, {}};
    }
    return found;
}

std::string without_comments(std::string_view css) {
    std::string out;
    while (!css.empty()) {
        auto open = css.find("/*");
        out += css.substr(0, open);
        if (open == std::string_view::npos) {
            break;
        }
        auto close = css.find("*/", open + 2);
        // A comment that is never closed drops the rest of the text.
        css = close == std::string_view::npos ? std::string_view{} : css.substr(close + 2);
    }
    return out;
}

struct Canvas {
    Background root;  // html or :root
    Background body;
};

bool selector_matches(std::string_view selectors, std::string_view wanted) {
    while (true) {
        auto comma = selectors.find(',');
        // Each comma-separated selector is compared whole after lowering, so "BODY" matches "body"
        // but "body.dark" or "html body" does not.
        if (lowered(trim(selectors.substr(0, comma))) == wanted) {
            return true;
        }
        if (comma == std::string_view::npos) {
            return false;
        }
        selectors.remove_prefix(comma + 1);
    }
}

void merge(Background& into, const Background& found) {
    // A rule that says nothing of the background keeps what earlier rules said; Unknown replaces
    // an earlier colour.
    if (found.said != Said::Nothing) {
        into = found;
    }
}

// Walks the rules of one style sheet; at-rules (and the rules nested in
// them, such as keyframes) are skipped whole.
void read_style_sheet(std::string_view css, Canvas& canvas) {
    while (true) {
        auto open = css.find('{');
        if (open == std::string_view::npos) {
            return;
        }
        auto prelude = trim(css.substr(0, open));
        std::size_t depth = 1;
        auto at = open + 1;
        // Counts braces to find the end of the rule's block, nested blocks included; at ends one
        // past the closing brace.
        for (; at < css.size() && depth > 0; ++at) {
            depth += css[at] == '{' ? 1 : 0;
            depth -= css[at] == '}' ? 1 : 0;
        }
        // Both braces are left out: for "x{ab}" open is 1 and at is 5, giving length 2, "ab"; when
        // the text ends before the block closes, there is no closing brace to leave out, so one
        // more character is kept.
        auto block = css.substr(open + 1, at - open - 2 + (depth > 0 ? 1 : 0));
        if (!prelude.starts_with('@')) {
            auto found = background_of(block);
            if (selector_matches(prelude, "html") || selector_matches(prelude, ":root")) {
                merge(canvas.root, found);
            }
            if (selector_matches(prelude, "body")) {
                merge(canvas.body, found);
            }
        }
        // The next rule is looked for after this one's closing brace.
        css.remove_prefix(at);
    }
}

}  // namespace

std::optional<Rgb> declared_background(std::string_view html) {
    // Lowering changes no length, so the offsets found in the lowered copy index the original text
    // too.
    auto page = lowered(html);
    Canvas canvas;
    for (std::size_t from = 0;;) {
        auto tag = page.find("<style", from);
        if (tag == std::string::npos) {
            break;
        }
        auto open_end = page.find('>', tag);
        auto close = page.find("</style", open_end);
        // A style element without a closing '>' or a closing tag ends the search, ignoring what
        // follows.
        if (open_end == std::string::npos || close == std::string::npos) {
            break;
        }
        read_style_sheet(without_comments(html.substr(open_end + 1, close - open_end - 1)), canvas);
        // The next search starts at the closing tag, after the sheet just read.
        from = close;
    }
    // The root element's background paints the canvas; the body's does only
    // when the root has none.
    const auto& chosen = canvas.root.said != Said::Nothing ? canvas.root : canvas.body;
    // An Unknown finding, like no finding, declares no colour.
    if (chosen.said == Said::Colour) {
        return chosen.colour;
    }
    return std::nullopt;
}

}  // namespace host
