#pragma once

// Unicode Normalization Form C, from ICU, for UTS #46 processing.

#include <optional>
#include <string>
#include <string_view>

namespace url {

bool is_nfc(std::u32string_view text);

// Puts text in NFC: whether that changed it, or nothing when ICU could not.
std::optional<bool> normalize_to_nfc(std::u32string& text);

}  // namespace url
