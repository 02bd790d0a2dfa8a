#pragma once

// Text as the shell reads it from the server's output and from paths.

#include <string>
#include <string_view>

// Decodes bytes as UTF-8, replacing each invalid sequence with U+FFFD the way
// the WHATWG Encoding Standard's UTF-8 decoder does.
std::string utf8_avec_remplacement(std::string_view octets);

// Removes every character with the Unicode White_Space property from both ends
// of a valid UTF-8 text.
std::string_view sans_blancs(std::string_view texte);
