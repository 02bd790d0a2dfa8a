#include "main/telechargement.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "host/stderr_queue.h"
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

// Empties the record if it holds that destination: the download that has
// just finished is the last requested one. No two downloads under way have
// the same destination, and a later request replaces the record, so an
// earlier download's end leaves the last one its turn. The lock is
// released before anything is opened.
bool prendre_si_dernier(const host::Webview& vue, const std::filesystem::path& destination) {
    auto& dernier = vue.app().state<DernierTelechargement>();
    std::lock_guard verrou{dernier.verrou};
    if (dernier.chemin != destination) {
        return false;
    }
    dernier.chemin.reset();
    return true;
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
    // Queued: on the main thread, a standard error that nobody reads must not
    // freeze the window.
    host::queue_stderr("[coquille] le téléchargement de " + adresse_sans_secrets(fin.url) +
                       " n'a pas pu être enregistré : " +
                       url::replace_invalid_utf8(fin.save_error->message) + "\n");
}

// Only the last requested download is opened, at its own end, where its
// file lies: its name may have changed since the request, when another
// file took it meanwhile. A failed one leaves the record as it is.
void ouvrir_le_dernier(const host::Webview& vue, const host::DownloadFinished& fin) {
    if (!fin.success) {
        signaler_echec(fin);
        return;
    }
    if (!fin.requested || !fin.path || !prendre_si_dernier(vue, *fin.requested)) {
        return;
    }
    const std::filesystem::path& chemin = *fin.path;
    const std::string texte = url::replace_invalid_utf8(chemin.native());
    if (process::runs_code(chemin)) {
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
