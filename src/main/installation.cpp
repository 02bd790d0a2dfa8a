#include "main/installation.h"

#include <string>

#include "config/settings.h"
#include "host/window.h"
#include "main/affichage.h"
#include "main/arret.h"
#include "main/dessin.h"
#include "main/serveur.h"
#include "main/telechargement.h"

namespace {

// The only window, on the waiting page. Every later use finds it again by its
// label, so the returned handle is released at once.
void creer_fenetre_principale(host::Application& app) {
    auto fenetre = host::WindowBuilder{app, std::string(config::main_window_label), "index.html"}
                       .title("TAVRO")
                       .inner_size(1280, 800)
                       .min_inner_size(1024, 640)
                       .center()
                       .on_download(sur_telechargement)
                       .on_crash(sur_arret_affichage)
                       .crash_page("arret.html")
                       .build();
    if (!fenetre) {
        arret_fatal("la fenêtre principale n'a pas pu être créée", fenetre.error());
    }
}

}  // namespace

std::expected<void, host::Error> installer(host::Application& app) {
    signaler_pilote_graphique(app.handle());
    creer_fenetre_principale(app);
    lancer_serveur(app);
    return {};
}
