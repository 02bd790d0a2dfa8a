/*
 * Checks the GL driver state the host found at start and, unless a driver was found, queues one
 * prefixed line on standard error with the host's detail.
 */
#include "main/dessin.h"

#include <string>

#include "host/stderr_queue.h"

void signaler_pilote_graphique(const host::AppHandle& app) {
    const auto& pilote = app.gl_driver();
    if (pilote.state == host::GlDriver::State::found) {
        return;
    }
    // Any state other than found or absent is reported as a driver that fails.
    const std::string constat = pilote.state == host::GlDriver::State::absent
                                    ? "aucun pilote OpenGL"
                                    : "le pilote OpenGL ne fonctionne pas";
    host::queue_stderr("[coquille] " + constat +
                       ", les pages sont dessinées sans accélération : " + pilote.detail + "\n");
}
