#include "main/affichage.h"

#include <string>

#include "host/stderr_queue.h"

void sur_arret_affichage(const host::Webview&, const host::PageCrash& arret) {
    const std::string suite = arret.after == host::AfterCrash::reloaded
                                  ? "la page est rechargée"
                                  : "elle n'est plus rechargée";
    // Queued: on the main thread, a standard error that nobody reads must not
    // freeze the window.
    host::queue_stderr("[coquille] l'affichage de la page s'est arrêté (" + arret.reason + "), " +
                       suite + " : " + arret.address + "\n");
}
