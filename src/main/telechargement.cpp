#include "main/telechargement.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "host/diagnostics.h"
#include "main/etat.h"
#include "process/open.h"
#include "process/plugin/shell.h"
#include "url/url.h"
#include "url/utf8.h"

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

// The download's address as the line names it: without the user name and
// password, the query and the fragment, which may carry secrets; an address
// with no host (data:, blob:) by its scheme alone.
std::string adresse_sans_secrets(std::string_view adresse) {
    const auto lue = url::parse(adresse);
    if (!lue) {
        return {};
    }
    if (lue->hostname().empty()) {
        return std::string{lue->protocol()};
    }
    return std::string{lue->protocol()} + "//" + std::string{lue->host()} +
           std::string{lue->pathname()};
}

// One line for a download the host could not save: a failure on the way, or
// a cancellation, is no news to the user.
void signaler_echec(const host::DownloadFinished& fin) {
    if (!fin.save_error) {
        return;
    }
    host::write_stderr("[coquille] le téléchargement de " + adresse_sans_secrets(fin.url) +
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
