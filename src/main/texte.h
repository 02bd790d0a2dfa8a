#pragma once

// Text as the shell reads it from the server's output, once decoded (see
// url::replace_invalid_utf8).

#include <string_view>

// Removes every character with the Unicode White_Space property from both ends
// of a valid UTF-8 text.
std::string_view sans_blancs(std::string_view texte);
