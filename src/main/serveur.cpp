/*
 * Looks for the server executable, first under the host's resource folder and then under the
 * build-time project folder. It starts the executable through the process facility and stores the
 * child in the shared Serveur record. It then gives the event receiver to an open-ended task that
 * runs the monitor. Failing to find or start the server ends the process through arret_fatal.
 */
#include "main/serveur.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "main/arret.h"
#include "main/etat.h"
#include "main/moniteur.h"
#include "process/plugin/shell.h"

namespace {

namespace fs = std::filesystem;

// The project folder of the machine that built the program, fixed at build time.
constexpr const char* dossier_source = COQUILLE_DOSSIER_SOURCE;

fs::path candidat(const fs::path& base) {
    return base / "binaires" / "tavro-poste.exe";
}

// An entry exists when its properties can be read, following links; of any kind.
bool existe(const fs::path& chemin) {
    std::error_code erreur;
    // The error_code overload keeps a permission or I/O failure from throwing; such an entry
    // counts as absent.
    const fs::file_status etat = fs::status(chemin, erreur);
    return !erreur && fs::exists(etat);
}

std::optional<fs::path> localiser_serveur(const host::Application& app) {
    // When the host reports no resource folder, only the project folder is tried.
    if (const auto ressources = app.handle().resource_dir()) {
        if (const fs::path chemin = candidat(*ressources); existe(chemin)) {
            return chemin;
        }
    }
    if (const fs::path chemin = candidat(dossier_source); existe(chemin)) {
        return chemin;
    }
    return std::nullopt;
}

}  // namespace

void lancer_serveur(host::Application& app) {
    const auto programme = localiser_serveur(app);
    if (!programme) {
        arret_fatal("le serveur embarqué est introuvable");
    }

    const auto& facilite = app.state<process::Shell>();
    auto demarre = facilite.spawn(facilite.command(*programme));
    if (!demarre) {
        arret_fatal("le serveur embarqué n'a pas démarré", host::Error{demarre.error().message});
    }

    auto& serveur = app.state<Serveur>();
    {
        // The exit handler takes and kills this child under the same lock.
        std::lock_guard verrou{serveur.verrou};
        serveur.enfant = std::move(demarre->child);
    }

    // The task owns the receiver and ends once the monitor sees termination or the channel closes.
    app.handle().runtime().spawn(
        [app = app.handle(), evenements = std::move(demarre->events)]() mutable {
            surveiller_serveur(std::move(app), std::move(evenements));
        },
        host::TaskLength::open_ended);
}
