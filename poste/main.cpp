// The stand-in local server. It listens on 127.0.0.1, prepares its "local
// database" for a moment, announces its address on standard output, serves the
// web application, and ends when its standard input reaches end of input: that
// is how it learns the shell has gone, even after a crash of the shell.

#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "server.h"

namespace {

// How long preparing the local database takes; TAVRO_POSTE_PREPARATION_MS
// lengthens it for a demonstration.
constexpr guint preparation_par_defaut_ms = 300;

guint duree_preparation_ms() {
    const char* valeur = std::getenv("TAVRO_POSTE_PREPARATION_MS");
    if (valeur == nullptr) {
        return preparation_par_defaut_ms;
    }
    char* fin = nullptr;
    const unsigned long ms = std::strtoul(valeur, &fin, 10);
    return (*fin == '\0' && ms <= 600'000) ? static_cast<guint>(ms) : preparation_par_defaut_ms;
}

gboolean annoncer(gpointer adresse) {
    auto* texte = static_cast<std::string*>(adresse);
    std::fprintf(stderr, "base locale prête\n");
    std::printf("{\"url\":\"%s\"}\n", texte->c_str());
    std::fflush(stdout);
    delete texte;
    return G_SOURCE_REMOVE;
}

gboolean lire_entree(gint fd, GIOCondition, gpointer boucle) {
    char tampon[512];
    const ssize_t lu = read(fd, tampon, sizeof tampon);
    if (lu > 0) {
        return G_SOURCE_CONTINUE;  // nothing is expected on standard input
    }
    std::fprintf(stderr, "fin de l'entrée standard : arrêt\n");
    g_main_loop_quit(static_cast<GMainLoop*>(boucle));
    return G_SOURCE_REMOVE;
}

}  // namespace

int main() {
    std::setvbuf(stderr, nullptr, _IOLBF, 0);
    GMainLoop* boucle = g_main_loop_new(nullptr, FALSE);

    const std::string adresse = poste::demarrer_serveur();
    if (adresse.empty()) {
        return EXIT_FAILURE;
    }
    std::fprintf(stderr, "préparation de la base locale\n");
    g_timeout_add(duree_preparation_ms(), annoncer, new std::string{adresse});
    g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                  lire_entree, boucle);

    g_main_loop_run(boucle);
    return EXIT_SUCCESS;
}
