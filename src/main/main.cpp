// The shell's entry point: assembles the host and hands control to its run
// loop, which never gives it back. Reads no argument and no environment.

#include <string>

#include "config/application_context.h"
#include "host/builder.h"
#include "host/stderr_queue.h"
#include "main/arret.h"
#include "main/etat.h"
#include "main/evenements.h"
#include "main/installation.h"
#include "process/plugin/shell.h"
#include "url/utf8.h"

namespace {

// The window opens all the same: the user works, and what the pages store
// goes when the program ends.
void signaler_donnees_en_memoire(const host::BrowsingDataInMemory& en_memoire) {
    host::queue_stderr("[coquille] le dossier " +
                       url::replace_invalid_utf8(en_memoire.folder.native()) +
                       " est inutilisable (" + en_memoire.cause.message +
                       ") : les données de navigation ne seront pas conservées\n");
}

}  // namespace

int main() {
    host::Builder constructeur;
    constructeur.plugin(process::plugin())
        .manage<Serveur>()
        .manage<DernierTelechargement>()
        .setup(installer);

    auto contexte = config::application_context();
    if (!contexte) {
        arret_fatal("la coquille n'a pas pu démarrer", contexte.error());
    }
    auto app = constructeur.build(std::move(*contexte));
    if (!app) {
        arret_fatal("la coquille n'a pas pu démarrer", app.error());
    }
    if (const auto& en_memoire = app->browsing_data_in_memory()) {
        signaler_donnees_en_memoire(*en_memoire);
    }
    app->run(sur_evenement);
}
