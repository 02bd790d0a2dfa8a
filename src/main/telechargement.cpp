#include "telechargement.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "diagnostics.h"
#include "etat.h"
#include "open.h"
#include "shell.h"
#include "utf8.h"

namespace {

// A new request replaces the path stored before, which is never opened.
void retenir(const host::Webview& vue, const host::DownloadRequested& demande) {
    std::filesystem::path copie = demande.destination;
    auto& dernier = vue.app().state<DernierTelechargement>();
    std::lock_guard verrou{dernier.verrou};
    dernier.chemin = std::move(copie);
}

// The lock is released before anything is opened.
std::optional<std::filesystem::path> prendre(const host::Webview& vue) {
    auto& dernier = vue.app().state<DernierTelechargement>();
    std::lock_guard verrou{dernier.verrou};
    return std::exchange(dernier.chemin, std::nullopt);
}

// One line for a download the host could not save: a failure on the way, or
// a cancellation, is no news to the user.
void signaler_echec(const host::DownloadFinished& fin) {
    if (!fin.save_error) {
        return;
    }
    host::write_stderr("[coquille] le téléchargement de " + url::replace_invalid_utf8(fin.url) +
                       " n'a pas pu être enregistré : " +
                       url::replace_invalid_utf8(fin.save_error->message) + "\n");
}

// The file opened is the one remembered from the last request, whichever
// download has just finished; a failed one leaves the record as it is.
void ouvrir_le_dernier(const host::Webview& vue, const host::DownloadFinished& fin) {
    if (!fin.success) {
        signaler_echec(fin);
        return;
    }
    const auto chemin = prendre(vue);
    if (!chemin) {
        return;
    }
    const std::string texte = url::replace_invalid_utf8(chemin->native());
    if (process::runs_code(*chemin)) {
        return;
    }
    // Best effort: a failure to open goes unreported, and is not retried.
    (void)vue.app().state<process::Shell>().open(texte);
}

}  // namespace

bool sur_telechargement(const host::Webview& vue, host::DownloadEvent& evenement) {
    if (const auto* demande = std::get_if<host::DownloadRequested>(&evenement)) {
        retenir(vue, *demande);
    } else {
        ouvrir_le_dernier(vue, std::get<host::DownloadFinished>(evenement));
    }
    return true;
}
