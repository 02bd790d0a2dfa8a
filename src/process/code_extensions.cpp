#include "process/code_extensions.h"

#include <algorithm>

namespace process {
namespace {

// Extensions that run code when opened: programs, scripts, installers,
// shortcuts and the like, after Windows' own list of high-risk attachment
// types and the types a browser's download policy treats as dangerous; and
// web documents, which open in a browser as local files and run their
// scripts there, so that a browser never opens them by itself either.
// Certificates, databases and office documents are left out. Most are Windows
// types, which the Linux MIME database leaves unknown or files under a
// harmless type (".xll" comes back as a spreadsheet); the Windows system
// classification may answer "no" to all of them (as a stub does).
constexpr std::string_view code_extensions[] = {
    // Programs, libraries, drivers and control-panel items.
    ".exe", ".com", ".scr", ".pif", ".cpl", ".dll", ".ocx", ".sys", ".drv", ".vxd", ".efi",
    // Windows scripts and script hosts.
    ".bat", ".cmd", ".vb", ".vbs", ".vbe", ".vbp", ".js", ".jse", ".ws", ".wsc", ".wsf", ".wsh",
    ".sct", ".hta", ".shb", ".shs", ".ahk", ".au3",
    // PowerShell and its precursor.
    ".ps1", ".ps1xml", ".ps2", ".ps2xml", ".psc1", ".psc2", ".psd1", ".psm1", ".msh", ".msh1",
    ".msh2", ".mshxml", ".msh1xml", ".msh2xml",
    // Installers, packages and application manifests.
    ".msi", ".msp", ".mst", ".msu", ".msix", ".msixbundle", ".appx", ".appxbundle", ".appinstaller",
    ".application", ".appref-ms", ".xbap", ".gadget", ".diagcab", ".jar", ".jnlp", ".class", ".run",
    ".xpi", ".crx", ".wsb",
    // Shortcuts, launchers and shell locations.
    ".lnk", ".url", ".website", ".scf", ".xnk", ".settingcontent-ms", ".library-ms", ".search-ms",
    ".searchconnector-ms", ".desktop", ".command",
    // System settings: registry, set-up information, management consoles.
    ".reg", ".inf", ".ins", ".isp", ".msc", ".mof",
    // Help files and office add-ins that run code.
    ".chm", ".hlp", ".xll", ".ade", ".adp", ".mde",
    // Programs, scripts and packages of Unix-like systems: the MIME database
    // knows most of them, but the table still holds where the database is
    // missing. A Python archive (".pyz") is a zip file behind a "#!" line.
    ".sh", ".bash", ".zsh", ".ksh", ".csh", ".tcsh", ".py", ".pyw", ".pyz", ".pyzw", ".pyc", ".pyo",
    ".pyd", ".pl", ".pm", ".rb", ".php", ".lua", ".tcl", ".so", ".appimage", ".deb", ".rpm",
    ".flatpak", ".flatpakref", ".snap",
    // Web documents: pages, pages kept with their resources, vector images
    // and XML, which a browser shows with its scripts or stylesheet
    // transforms.
    ".htm", ".html", ".xht", ".xhtml", ".shtm", ".shtml", ".mht", ".mhtml", ".svg", ".svgz", ".xml",
    ".xsl", ".xslt"};

template <class Char>
Char ascii_lower(Char c) {
    return c >= Char{'A'} && c <= Char{'Z'} ? static_cast<Char>(c - Char{'A'} + Char{'a'}) : c;
}

// The listed extensions are lower-case ASCII.
template <class Char>
bool is_listed(std::basic_string_view<Char> extension) {
    return std::ranges::any_of(code_extensions, [extension](std::string_view listed) {
        return std::ranges::equal(extension, listed, [](Char given, char wanted) {
            return ascii_lower(given) == static_cast<Char>(wanted);
        });
    });
}

template <class Char>
bool has_listed_extension(std::basic_string_view<Char> name) {
    const auto dot = name.rfind(Char{'.'});
    return dot != std::basic_string_view<Char>::npos && is_listed(name.substr(dot));
}

}  // namespace

bool has_code_extension(std::string_view name) {
    return has_listed_extension(name);
}

bool has_code_extension(std::wstring_view name) {
    return has_listed_extension(name);
}

}  // namespace process
