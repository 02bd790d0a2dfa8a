/*
 * Both overloads pass the caller's source location to host::fatal_stop; the first adds the error's
 * message after ": ".
 */
#include "main/arret.h"

#include <string>

#include "host/diagnostics.h"

void arret_fatal(std::string_view message, const host::Error& erreur, std::source_location ou) {
    host::fatal_stop(std::string{message} + ": " + erreur.message, ou);
}

void arret_fatal(std::string_view message, std::source_location ou) {
    host::fatal_stop(message, ou);
}
