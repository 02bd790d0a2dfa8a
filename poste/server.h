#pragma once

#include <string>

namespace poste {

// Starts serving the web application on 127.0.0.1, on a port the system picks.
// Gives the address to announce, or nothing with the reason written to stderr.
std::string demarrer_serveur();

}  // namespace poste
