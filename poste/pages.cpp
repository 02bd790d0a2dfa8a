/*
 * Gives the web application's two documents as views of string literals, which last for the whole
 * run, so the server can send their bytes without copying; the home page links to /rapport.csv,
 * the path the server answers with the report.
 */
#include "pages.h"

namespace poste {

std::string_view page_accueil() {
    return R"html(<!doctype html>
<html lang="fr">
<head>
<meta charset="utf-8">
<title>TAVRO</title>
<style>
  body { margin: 0; font-family: system-ui, sans-serif; background: #f8fafc; color: #0f172a; }
  header { background: #0f172a; color: #e2e8f0; padding: 1rem 2rem; font-weight: 700;
           letter-spacing: .15em; }
  main { padding: 2rem; max-width: 48rem; }
  a.bouton { display: inline-block; padding: .6rem 1.2rem; border-radius: 6px;
             background: #4b49ac; color: #fff; text-decoration: none; }
</style>
</head>
<body>
<header>TAVRO</header>
<main>
<h1>Bienvenue sur le poste</h1>
<p>La base locale est prête. Ce poste fonctionne sans réseau.</p>
<p><a class="bouton" href="/rapport.csv">Télécharger le rapport de la classe</a></p>
</main>
</body>
</html>
)html";
}

// Fields are separated by semicolons and decimals are written with a comma, as in 15,5.
std::string_view rapport_csv() {
    return "élève;classe;moyenne\n"
           "Camille;CM2;15,5\n"
           "Nour;CM2;14\n"
           "Léo;CM1;16,25\n";
}

}  // namespace poste
