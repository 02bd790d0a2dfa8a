// The Windows side's file-type decision when the system's classification
// answers "no" to every name, as Wine's does: the table of extensions alone
// must catch what runs code; and the types the system's sniffer finds in a
// file's first bytes.

#include "process/platform/windows/file_types.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_cases.h"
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
    const ContentCase cases[] = {
        {"Windows program", contents::windows_program, true},
        {"shell script", contents::shell_script, false},
        {"ELF program", contents::elf_program, false},
        {"HTML page", contents::html_page, true},
        {"SVG image",
         "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><script>1</script>"
         "</svg>\n",
         true},
        {"PDF document", contents::pdf_document, false},
        {"plain text", contents::plain_text, false},
    };
    const NameCase names[] = {
        {L"bulletin", false}, {L"bulletin.exe", true}, {L"bulletin.pdf", false}};
    expect_code_when_name_or_content_says_so(cases, names);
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
    std::ofstream{file, std::ios::binary} << contents::pdf_document;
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
