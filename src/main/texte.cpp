#include "main/texte.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

bool est_blanc(char32_t c) {
    constexpr std::array<char32_t, 9> isoles = {0x20,   0x85,   0xA0,   0x1680, 0x2028,
                                                0x2029, 0x202F, 0x205F, 0x3000};
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A) ||
           std::ranges::find(isoles, c) != isoles.end();
}

// The code point that starts at `debut` in valid UTF-8, and its length.
struct Caractere {
    char32_t point;
    std::size_t longueur;
};

Caractere lire_en_avant(std::string_view texte, std::size_t debut) {
    const auto octet = [&](std::size_t i) { return static_cast<std::uint8_t>(texte[debut + i]); };
    const std::uint8_t premier = octet(0);
    if (premier < 0x80) {
        return {premier, 1};
    }
    const std::size_t longueur = premier >= 0xF0 ? 4 : premier >= 0xE0 ? 3 : 2;
    char32_t point = premier & (0x7F >> longueur);
    for (std::size_t i = 1; i < longueur; ++i) {
        point = (point << 6) | (octet(i) & 0x3F);
    }
    return {point, longueur};
}

// The code point that ends just before `fin` in valid UTF-8.
Caractere lire_en_arriere(std::string_view texte, std::size_t fin) {
    std::size_t debut = fin - 1;
    while (debut > 0 && (static_cast<std::uint8_t>(texte[debut]) & 0xC0) == 0x80) {
        --debut;
    }
    return lire_en_avant(texte, debut);
}

}  // namespace

std::string_view sans_blancs(std::string_view texte) {
    std::size_t debut = 0;
    std::size_t fin = texte.size();
    while (debut < fin) {
        const Caractere c = lire_en_avant(texte, debut);
        if (!est_blanc(c.point)) {
            break;
        }
        debut += c.longueur;
    }
    while (fin > debut) {
        const Caractere c = lire_en_arriere(texte, fin);
        if (!est_blanc(c.point)) {
            break;
        }
        fin -= c.longueur;
    }
    return texte.substr(debut, fin - debut);
}
