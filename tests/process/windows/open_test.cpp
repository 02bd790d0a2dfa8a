// Whether a file's type runs code, and opening a file with the application
// its type is associated with.

#include "process/open.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "process/platform/windows/file_types.h"
#include "support.h"
#include "windows_text/windows_text.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(RunsCode, ProgramsScriptsInstallersAndShortcutsDoDocumentsDoNot) {
    const struct {
        const wchar_t* file;
        bool runs_code;
    } cases[] = {
        {L"setup.exe", true},
        {L"SETUP.EXE", true},
        {L"C:\\Téléchargements\\rapport.pdf.exe", true},
        {L"install.msi", true},
        {L"script.bat", true},
        {L"script.cmd", true},
        {L"script.ps1", true},
        {L"script.vbs", true},
        {L"raccourci.lnk", true},
        {L"page.html", true},
        {L"dessin.svg", true},
        {L"outil.pyz", true},
        {L"setup.exe.", true},
        {L"setup.exe . .", true},
        {L"rapport.pdf", false},
        {L"notes.txt", false},
        {L"image.png", false},
        {L"LISEZMOI", false},
        {L"setup.exe.txt", false},
        {L"C:\\programme.exe\\notes.txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(process::runs_code(c.file), c.runs_code) << fs::path(c.file).string();
    }
}

// Wine's classification answers "no" to every name, so a stand-in answers
// here: what it is asked, and that its "yes" counts.
TEST(RunsCode, AsksTheSystemAboutTheNameAsItWouldBeOpened) {
    std::vector<std::wstring> asked;
    const auto dangerous_coquille = [&asked](const std::wstring& name) {
        asked.push_back(name);
        return name.ends_with(L".coquille");
    };
    EXPECT_TRUE(
        process::windows::runs_code(L"C:\\dossier\\données.coquille . ", dangerous_coquille));
    EXPECT_FALSE(process::windows::runs_code(L"C:\\dossier\\rapport.pdf", dangerous_coquille));
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"données.coquille", L"rapport.pdf"}));
}

TEST(RunsCode, AProgramRunsCodeEvenWhenTheSystemSaysOtherwise) {
    const auto never = [](const std::wstring&) { return false; };
    for (const wchar_t* file : {L"setup.exe", L"install.msi", L"script.bat", L"raccourci.lnk"}) {
        EXPECT_TRUE(process::windows::runs_code(file, never)) << fs::path(file).string();
    }
}

// A file type of the test's own, whose default application is this test
// binary as a recorder. Wine looks associations up only in HKEY_CLASSES_ROOT
// itself, not in the user's classes.
class RecorderFileType {
  public:
    static constexpr const wchar_t* extension = L".coquilletest";
    static constexpr const wchar_t* kind = L"coquille.test.recorder";

    RecorderFileType() {
        set(extension, kind);
        const std::wstring command = L"\"" + this_program().native() + L"\" \"%1\"";
        set(std::wstring(kind) + L"\\shell\\open\\command", command);
    }
    RecorderFileType(const RecorderFileType&) = delete;
    RecorderFileType& operator=(const RecorderFileType&) = delete;
    ~RecorderFileType() {
        ::RegDeleteTreeW(HKEY_CLASSES_ROOT, extension);
        ::RegDeleteTreeW(HKEY_CLASSES_ROOT, kind);
    }

  private:
    static void set(const std::wstring& key_name, const std::wstring& value) {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CLASSES_ROOT, key_name.c_str(), 0, nullptr, 0,
                                    KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    }
};

// Opens the file as the shell started from the desktop does, with no
// standard handles. Under Wine, what the open starts (the application, and
// the desktop process if none runs yet) would otherwise get this test's
// output streams and keep the test runner waiting for them to close.
std::expected<void, process::Error> open_without_standard_handles(std::string_view file) {
    const DWORD kinds[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE saved[std::size(kinds)];
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        saved[i] = ::GetStdHandle(kinds[i]);
        ::SetStdHandle(kinds[i], nullptr);
    }
    auto opened = process::open_default(file);
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        ::SetStdHandle(kinds[i], saved[i]);
    }
    return opened;
}

bool appears_within(const fs::path& file, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::string content_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The recorder stays until the test releases it, so a call that waited for
// the application would never return.
TEST(OpenDefault, HandsTheFileToTheApplicationOfItsTypeWithoutWaitingForIt) {
    TemporaryFolder folder;
    const RecorderFileType file_type;
    const fs::path mark = folder.path() / "opened";
    const fs::path release = folder.path() / "release";
    const fs::path document = folder.path() / L"relevé de notes 中.coquilletest";
    std::ofstream(document) << "notes\n";
    const std::u8string utf8 = document.u8string();
    const std::string document_text(utf8.begin(), utf8.end());

    set_child_variable("record " + mark.string() + " " + release.string());
    const auto opened = open_without_standard_handles(document_text);
    const bool recorded = opened && appears_within(mark, std::chrono::seconds(20));
    set_child_variable(std::nullopt);
    ASSERT_TRUE(opened) << opened.error().message;
    ASSERT_TRUE(recorded) << "the application was not started";

    std::istringstream record(content_of(mark));
    int recorder = 0;
    std::string given;
    record >> recorder;
    record.ignore(1);
    std::getline(record, given, '\0');
    EXPECT_EQ(given, document_text);
    // Let the recorder go, and see it gone before its folder goes (a process
    // that cannot be watched any more has gone already).
    const EndWatch end(recorder);
    std::ofstream(release) << "done\n";
    EXPECT_TRUE(!end.valid() || end.ends_within(std::chrono::seconds(20)));
}

TEST(OpenDefault, AMissingFileIsAnErrorWithTheSystemsDescription) {
    TemporaryFolder folder;
    const fs::path missing = folder.path() / "absent.pdf";
    const auto opened = open_without_standard_handles(missing.string());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message, windows_text::describe(ERROR_FILE_NOT_FOUND));
}

}  // namespace
