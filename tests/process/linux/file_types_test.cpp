#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "file_cases.h"
#include "process/open.h"
#include "support.h"

namespace {

struct Case {
    std::string name;
    bool runs_code;
};

class FileTypes : public testing::TestWithParam<Case> {};

TEST_P(FileTypes, DecidedFromTheNameAloneWhenTheFileCannotBeRead) {
    // The folder does not exist: only the name counts.
    const auto file = std::filesystem::path{"/nonexistent folder"} / GetParam().name;
    EXPECT_EQ(process::runs_code(file), GetParam().runs_code) << GetParam().name;
}

// Programs, scripts, installers, packages, shortcuts and launchers, whether
// the MIME database knows them or only the extension table does.
INSTANTIATE_TEST_SUITE_P(
    RunCode, FileTypes,
    testing::Values(
        // Windows programs, under the database's own type.
        Case{"setup.exe", true}, Case{"SETUP.EXE", true}, Case{"Setup.Exe", true},
        // Names Windows opens as the program: trailing dots and spaces.
        Case{"setup.exe.", true}, Case{"setup.exe ", true}, Case{"setup.EXE. . ", true},
        // Unknown to the database: the table decides.
        Case{"run.bat", true}, Case{"run.cmd", true}, Case{"run.com", true},
        Case{"saver.scr", true}, Case{"old.pif", true}, Case{"panel.cpl", true},
        Case{"lib.dll", true}, Case{"script.ps1", true}, Case{"module.psm1", true},
        Case{"link.lnk", true}, Case{"script.vbe", true}, Case{"script.wsf", true},
        Case{"page.hta", true}, Case{"script.jse", true}, Case{"console.msc", true},
        Case{"patch.msp", true}, Case{"setup.inf", true}, Case{"place.scf", true},
        Case{"app.application", true}, Case{"tool.gadget", true}, Case{"installer.run", true},
        Case{"package.msix", true}, Case{"launch.command", true}, Case{"setup.bash", true},
        // The database says a spreadsheet; it is an add-in that runs code.
        Case{"addin.xll", true},
        // Known to the database.
        Case{"install.sh", true}, Case{"tool.py", true}, Case{"tool.pl", true},
        Case{"tool.rb", true}, Case{"page.js", true}, Case{"module.mjs", true},
        Case{"macro.vbs", true}, Case{"settings.reg", true}, Case{"site.url", true},
        Case{"app.jar", true}, Case{"app.jnlp", true}, Case{"setup.msi", true},
        Case{"launcher.desktop", true}, Case{"App.AppImage", true}, Case{"pkg.deb", true},
        Case{"pkg.rpm", true}, Case{"lib.so", true}, Case{"app.flatpakref", true},
        Case{"help.chm", true}, Case{"extension.xpi", true},
        // A Python archive: a zip file behind a "#!" line.
        Case{"outil.pyz", true}, Case{"outil.pyzw", true},
        // Web documents, which a browser opens with their scripts.
        Case{"page.html", true}, Case{"page.HTM", true}, Case{"page.xhtml", true},
        Case{"page.shtml", true}, Case{"archive.mht", true}, Case{"dessin.svg", true},
        Case{"dessin.svgz", true}, Case{"donnees.xml", true}, Case{"transformation.xsl", true},
        // A double extension is the last one's.
        Case{"rapport.pdf.exe", true}, Case{"notes.txt.sh", true}));

// Documents, data, images, media and archives open without running anything.
INSTANTIATE_TEST_SUITE_P(
    Harmless, FileTypes,
    testing::Values(Case{"rapport.csv", false}, Case{"notes.txt", false},
                    Case{"rapport.pdf", false}, Case{"lettre.odt", false},
                    Case{"lettre.docx", false}, Case{"tableau.xlsx", false},
                    Case{"tableau.ods", false}, Case{"diapos.pptx", false},
                    Case{"photo.png", false}, Case{"photo.JPG", false}, Case{"archive.zip", false},
                    Case{"archive.tar.gz", false}, Case{"archive.7z", false},
                    Case{"carte.geojson", false},
                    // Formats made of XML that open in their own applications.
                    Case{"carte.kml", false}, Case{"trace.gpx", false}, Case{"lettre.fodt", false},
                    // JSON is data, though the database derives it from JavaScript.
                    Case{"data.json", false}, Case{"video.mp4", false}, Case{"son.mp3", false},
                    Case{"agenda.ics", false},
                    // A program's name inside a harmless one.
                    Case{"setup.exe.txt", false}, Case{"run.bat.pdf", false},
                    // No extension, or nothing but dots and spaces.
                    Case{"LISEZMOI", false}, Case{". .", false}, Case{"", false}));

// The content of a file makes it code as much as its name: the opener judges
// a file by both. Each content under no name, under a name of code, and under
// a harmless one.
TEST(FileTypes, AFileIsCodeWhenItsNameOrItsContentSaysSo) {
    const ContentCase cases[] = {
        {"Windows program", contents::windows_program, true},
        {"shell script", contents::shell_script, true},
        {"Python script", "#!/usr/bin/env python3\nprint('bonjour')\n", true},
        {"ELF program", contents::elf_program, true},
        {"desktop launcher", "[Desktop Entry]\nType=Application\nName=x\nExec=true\n", true},
        {"HTML page", contents::html_page, true},
        {"SVG image", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>1</script></svg>\n", true},
        {"XML with a stylesheet",
         "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"x.xsl\"?>\n<a/>\n",
         true},
        {"PDF document", contents::pdf_document, false},
        {"plain text", contents::plain_text, false},
    };
    const NameCase names[] = {{"bulletin", false}, {"bulletin.sh", true}, {"bulletin.pdf", false}};
    expect_code_when_name_or_content_says_so(cases, names);
}

// A format made of XML opens in its own application, unless it calls for a
// stylesheet, which a browser would apply.
TEST(FileTypes, XmlFormatsAreCodeOnlyWithAStylesheet) {
    const TemporaryFolder folder;
    const auto map = folder.path() / "carte.kml";
    std::ofstream{map}
        << "<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"/>\n";
    EXPECT_FALSE(process::runs_code(map));
    std::ofstream{map} << "<?xml version=\"1.0\"?>\n<?xml-stylesheet href=\"x.xsl\"?>\n"
                          "<kml xmlns=\"http://www.opengis.net/kml/2.2\"/>\n";
    EXPECT_TRUE(process::runs_code(map));
}

}  // namespace
