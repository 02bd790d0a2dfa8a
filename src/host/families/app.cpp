// The app family: what the application is, from its compiled-in context.

#include <string>

#include "families/makers.h"

namespace host::families {

namespace {

// The version of the host itself, whatever application it carries.
constexpr const char* host_version = "1.0.0";

std::string version_text(const SemVer& version) {
    auto text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                std::to_string(version.patch);
    if (!version.pre_release.empty()) {
        text += "-" + version.pre_release;
    }
    if (!version.build.empty()) {
        text += "+" + version.build;
    }
    return text;
}

CommandHandler answer(Json (*value)(const AppContext&)) {
    return immediate(
        [value](const Invocation& call) -> Result<Json> { return value(call.app.context()); });
}

}  // namespace

CommandFamily app_family(std::shared_ptr<FamilyState> state) {
    CommandFamily family{"app"};
    family.add("name",
               answer([](const AppContext& context) { return Json(context.package.name); }));
    family.add("version", answer([](const AppContext& context) {
                   return Json(version_text(context.package.version));
               }));
    family.add("identifier",
               answer([](const AppContext& context) { return Json(context.settings.identifier); }));
    family.add("host_version", answer([](const AppContext&) { return Json(host_version); }));
    // The program runs from wherever it was put; the host knows of no package
    // format it was installed from.
    family.add("bundle_type", answer([](const AppContext&) { return Json(nullptr); }));
    family.add("supports_multiple_windows", answer([](const AppContext&) { return Json(true); }));
    (void)state;
    return family;
}

}  // namespace host::families
