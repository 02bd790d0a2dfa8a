#include "main/annonce.h"

#include <nlohmann/json.hpp>

#include "main/texte.h"
#include "url/utf8.h"

std::optional<std::string> adresse_annoncee(std::string_view ligne) {
    const std::string texte = url::replace_invalid_utf8(ligne);
    const std::string_view json = sans_blancs(texte);

    // The JSON reader would skip a byte-order mark; it is not JSON.
    if (json.starts_with("\xEF\xBB\xBF")) {
        return std::nullopt;
    }
    const auto valeur = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!valeur.is_object()) {
        return std::nullopt;  // not JSON at all (discarded), or not an object
    }
    const auto url = valeur.find("url");
    if (url == valeur.end() || !url->is_string()) {
        return std::nullopt;
    }
    return url->get<std::string>();
}
