// The Windows side's file-type decision when the system's classification
// answers "no" to every name, as Wine's does: the table of extensions alone
// must catch what runs code.

#include "file_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
