// The Windows side's file-type decision when the system's classification
// answers "no" to every name, as Wine's does: the table of extensions alone
// must catch what runs code; and the types the system's sniffer finds in a
// file's first bytes.

#include "file_types.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "open.h"
#include "support.h"

namespace {

TEST(RunsCodeWithoutTheSystem, TheTableCatchesEveryTypeOfItsOwn) {
    const auto never = [](const std::wstring&) { return false; };
    const struct {
        const wchar_t* file;
        bool runs_code;
    } cases[] = {
        // Packages, libraries, help and set-up files, which the system's
        // classification may not know.
        {L"paquet.msix", true},
        {L"Paquet.APPX", true},
        {L"bibliotheque.dll", true},
        {L"aide.chm", true},
        {L"pilote.inf", true},
        {L"bureau.scf", true},
        // Ignored ends of the name, and case, count as Windows counts them.
        {L"C:\\Téléchargements\\paquet.MsIx. .", true},
        // A character outside ASCII is not the letter it ends with.
        {L"setup.\u0165xe", false},
        {L"rapport.pdf", false},
        {L"LISEZMOI", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(process::windows::runs_code(c.file, never), c.runs_code)
            << std::filesystem::path(c.file).string();
    }
}

// Windows opens a file by its extension alone, but its sniffer knows programs
// and web documents by their first bytes, and a file counts as code when
// either says so. Scripts of other systems, and their programs, are text and
// unknown bytes to it. Each content under no name, under a name of code, and
// under a harmless one.
TEST(RunsCodeWithTheSystem, AFileIsCodeWhenItsNameOrItsContentSaysSo) {
    const struct {
        std::string_view kind;
        std::string content;
        bool runs_code;
    } contents[] = {
        {"Windows program",
         std::string{"MZ\x90\0\3\0\0\0\4\0\0\0\xff\xff\0\0", 16} + std::string(240, '\0'), true},
        {"shell script", "#!/bin/sh\necho bonjour\n", false},
        {"ELF program",
         std::string{"\177ELF\2\1\1\0\0\0\0\0\0\0\0\0\2\0\x3e\0\1\0\0\0", 24} +
             std::string(232, '\0'),
         false},
        {"HTML page", "<!DOCTYPE html>\n<html><script>alert(1)</script></html>\n", true},
        {"SVG image",
         "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><script>1</script>"
         "</svg>\n",
         true},
        {"PDF document", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n", false},
        {"plain text", "élève;note\nCamille;18\n", false},
    };
    const struct {
        std::wstring_view name;
        bool runs_code;
    } names[] = {{L"bulletin", false}, {L"bulletin.exe", true}, {L"bulletin.pdf", false}};
    const TemporaryFolder folder;
    for (const auto& content : contents) {
        for (const auto& name : names) {
            const auto file = folder.path() / name.name;
            std::ofstream{file, std::ios::binary} << content.content;
            EXPECT_EQ(process::runs_code(file), content.runs_code || name.runs_code)
                << content.kind << " named " << file.filename().string();
            std::filesystem::remove(file);
        }
    }
}

// The extension the registry gives a sniffed type is judged as a name's is.
// Wine's registry gives none and its classification answers "no": the test
// gives PDF documents an extension of its own, and a stand-in calls it
// dangerous.
TEST(RunsCodeWithTheSystem, TheSniffedTypesExtensionIsAskedAbout) {
    const wchar_t* key_name = L"MIME\\Database\\Content Type\\application/pdf";
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CLASSES_ROOT, key_name, 0, nullptr, 0,
                                KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_NE(::RegQueryValueExW(key, L"Extension", nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS)
        << "the registry already names an extension for PDF documents";
    const std::wstring extension = L".coquille";
    ::RegSetValueExW(key, L"Extension", 0, REG_SZ, reinterpret_cast<const BYTE*>(extension.c_str()),
                     static_cast<DWORD>((extension.size() + 1) * sizeof(wchar_t)));

    const TemporaryFolder folder;
    const auto file = folder.path() / L"bulletin";
    std::ofstream{file, std::ios::binary} << "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n";
    std::vector<std::wstring> asked;
    const auto dangerous_coquille = [&asked](const std::wstring& name) {
        asked.push_back(name);
        return name == L".coquille";
    };
    EXPECT_TRUE(process::windows::runs_code(file, dangerous_coquille));
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"bulletin", L".coquille"}));

    ::RegDeleteValueW(key, L"Extension");
    ::RegCloseKey(key);
}

}  // namespace
