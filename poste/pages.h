#pragma once

#include <string_view>

namespace poste {

// The home page of the web application.
std::string_view page_accueil();

// A small report the home page offers for download.
std::string_view rapport_csv();

}  // namespace poste
