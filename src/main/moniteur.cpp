#include "main/moniteur.h"

#include <string>
#include <variant>

#include "config/settings.h"
#include "host/stderr_queue.h"
#include "main/annonce.h"
#include "url/url.h"
#include "url/utf8.h"

namespace {

enum class Suite { Continuer, Terminer };

// Queued: a standard error that nobody reads never holds the monitor back,
// and the lines it cannot take are dropped.
void relayer(const process::StderrLine& ligne) {
    // The line keeps the server's own terminator.
    host::queue_stderr("[poste] " + url::replace_invalid_utf8(ligne.bytes) + "\n");
}

void suivre_annonce(const host::AppHandle& app, const process::StdoutLine& ligne) {
    const auto texte = adresse_annoncee(ligne.bytes);
    if (!texte) {
        return;
    }
    const auto fenetre = app.get_window(config::main_window_label);
    if (!fenetre) {
        return;
    }
    const auto adresse = url::parse(*texte);
    if (!adresse) {
        host::queue_stderr(
            "[coquille] adresse locale invalide : " + std::string{adresse.error().text()} + "\n");
        return;
    }
    // Waits while the window has not taken the announcement before: the
    // monitor, and through the channel the server's writes, go at the pace
    // at which the window takes them.
    (void)fenetre->navigate(*adresse);  // a refused navigation passes silently
}

Suite traiter(const host::AppHandle& app, const process::Event& evenement) {
    if (const auto* erreur = std::get_if<process::StderrLine>(&evenement)) {
        relayer(*erreur);
    } else if (const auto* sortie = std::get_if<process::StdoutLine>(&evenement)) {
        suivre_annonce(app, *sortie);
    } else if (std::holds_alternative<process::Terminated>(evenement)) {
        return Suite::Terminer;
    }
    // A failure event changes nothing: the other stream may still speak.
    return Suite::Continuer;
}

}  // namespace

void surveiller_serveur(host::AppHandle app, process::Receiver evenements) {
    while (auto evenement = evenements.recv()) {
        if (traiter(app, *evenement) == Suite::Terminer) {
            return;
        }
    }
}
