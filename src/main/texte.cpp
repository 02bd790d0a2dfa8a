/*
 * Trims Unicode white space from both ends of a UTF-8 view, one decoded code point at a time. It
 * goes forward from the start, and backward from the end by stepping over continuation bytes to a
 * lead byte. The result is a subview of the input.
 */
#include "main/texte.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "url/utf8.h"

namespace {

bool est_blanc(char32_t c) {
    constexpr std::array<char32_t, 9> isoles = {0x20,   0x85,   0xA0,   0x1680, 0x2028,
                                                0x2029, 0x202F, 0x205F, 0x3000};
    // The two ranges cover the contiguous runs of the set, and the array holds the isolated
    // values.
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A) ||
           std::ranges::find(isoles, c) != isoles.end();
}

// The blank character that ends just before `fin`, if there is one: its
// sequence starts after the continuation bytes that precede `fin`.
std::optional<url::CodePoint> blanc_en_arriere(std::string_view texte, std::size_t fin) {
    // The caller's loop keeps fin above debut, so fin is at least one here.
    std::size_t debut = fin - 1;
    // If this stops at index 0 on a continuation byte, decoding fails and nothing is trimmed.
    while (debut > 0 && (static_cast<std::uint8_t>(texte[debut]) & 0xC0) == 0x80) {
        --debut;
    }
    const auto c = url::decode_code_point(texte.substr(debut, fin - debut));
    if (!c || !est_blanc(c->value)) {
        return std::nullopt;
    }
    return c;
}

}  // namespace

std::string_view sans_blancs(std::string_view texte) {
    std::size_t debut = 0;
    std::size_t fin = texte.size();
    while (debut < fin) {
        const auto c = url::decode_code_point(texte.substr(debut, fin - debut));
        if (!c || !est_blanc(c->value)) {
            break;
        }
        debut += c->length;
    }
    // For an all-blank text, the first loop brings debut to fin and this loop never runs, so the
    // result is empty. For "  a\n": debut 2, fin 3, giving "a".
    while (fin > debut) {
        const auto c = blanc_en_arriere(texte, fin);
        if (!c) {
            break;
        }
        fin -= c->length;
    }
    return texte.substr(debut, fin - debut);
}
