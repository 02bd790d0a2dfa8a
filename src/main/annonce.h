#pragma once

// The server announces its address with one standard-output line holding one
// JSON object whose member "url" is a string.

#include <optional>
#include <string>
#include <string_view>

// The announced address, or nothing when the line is no announcement.
std::optional<std::string> adresse_annoncee(std::string_view ligne);
