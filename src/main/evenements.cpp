#include "main/evenements.h"

#include <utility>
#include <variant>

#include "main/etat.h"

namespace {

// The lock is held until the kill has returned. Whether the kill succeeds
// changes nothing: the exit goes on.
void arreter_serveur(const host::AppHandle& app) {
    auto& serveur = app.state<Serveur>();
    std::lock_guard verrou{serveur.verrou};
    auto enfant = std::exchange(serveur.enfant, std::nullopt);
    if (enfant) {
        (void)std::move(*enfant).kill();
    }
}

}  // namespace

void sur_evenement(const host::AppHandle& app, host::RunEvent& evenement) {
    if (std::holds_alternative<host::ExitRequested>(evenement) ||
        std::holds_alternative<host::Exit>(evenement)) {
        arreter_serveur(app);
    }
}
