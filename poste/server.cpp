/*
 * Runs a libsoup server with a single handler that answers every path: the home page at /, the
 * report at /rapport.csv as a download, and 404 for anything else. The server is driven by the
 * GLib main loop that the caller runs.
 */
#include "server.h"

#include <libsoup/soup.h>

#include <cstdio>
#include <string_view>

#include "pages.h"

namespace poste {
namespace {

void repondre(SoupServerMessage* message, std::string_view type, std::string_view corps) {
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
    // SOUP_MEMORY_STATIC makes libsoup use the body in place, which holds because each body given
    // here comes from the string literals in pages.cpp; the temporary std::string for the type
    // lives until the call returns.
    soup_server_message_set_response(message, std::string{type}.c_str(), SOUP_MEMORY_STATIC,
                                     corps.data(), corps.size());
}

void servir(SoupServer*, SoupServerMessage* message, const char* chemin, GHashTable*, gpointer) {
    std::string_view demande{chemin};
    std::fprintf(stderr, "%s %s\n", soup_server_message_get_method(message), chemin);
    if (demande == "/") {
        repondre(message, "text/html; charset=utf-8", page_accueil());
    } else if (demande == "/rapport.csv") {
        soup_message_headers_append(soup_server_message_get_response_headers(message),
                                    "Content-Disposition", "attachment; filename=\"rapport.csv\"");
        repondre(message, "text/csv; charset=utf-8", rapport_csv());
    } else {
        // No body is set, so an unknown path gets an empty 404.
        soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    }
}

}  // namespace

std::string demarrer_serveur() {
    // Lives as long as the process.
    SoupServer* serveur = soup_server_new(nullptr, nullptr);
    // A null path registers the handler for every request, so servir itself picks the page.
    soup_server_add_handler(serveur, nullptr, servir, nullptr, nullptr);

    GError* erreur = nullptr;
    // Port 0 lets the system choose a free port on the IPv4 loopback; on failure the empty string
    // returned is what main treats as the signal to exit with failure.
    if (!soup_server_listen_local(serveur, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &erreur)) {
        std::fprintf(stderr, "écoute impossible : %s\n", erreur->message);
        g_error_free(erreur);
        return {};
    }
    GSList* adresses = soup_server_get_uris(serveur);
    const int port = g_uri_get_port(static_cast<GUri*>(adresses->data));
    g_slist_free_full(adresses, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

}  // namespace poste
