// The shell's entry point: assembles the host and hands control to its run
// loop, which never gives it back. Reads no argument and no environment.

#include "application_context.h"
#include "host/builder.h"
#include "main/arret.h"
#include "main/etat.h"
#include "main/evenements.h"
#include "main/installation.h"
#include "process/plugin/shell.h"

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
    app->run(sur_evenement);
}
