// The shell's entry point: assembles the host and hands control to its run
// loop, which never gives it back. Reads no argument and no environment.

#include "application_context.h"
#include "arret.h"
#include "builder.h"
#include "etat.h"
#include "evenements.h"
#include "installation.h"
#include "shell.h"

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
