// The resource folder and the browser data folder on Windows.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "probe_run.h"
#include "settings.h"

namespace {

namespace fs = std::filesystem;

std::wstring environment_variable(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
    return value;
}

// A copy of the program in a folder whose name is not ASCII and has a space.
TEST(Folders, TheResourceFolderIsTheExecutablesAndTheDataFolderIsUnderLocalAppData) {
    const ScratchFolder folder(L"coquille dossier é 中");
    const fs::path local_app_data = environment_variable(L"LOCALAPPDATA");
    ASSERT_FALSE(local_app_data.empty());
    const fs::path program = folder.path() / "coquille.exe";
    fs::copy_file(probe_program(), program);

    const ProbeRun run = run_probe("folders", program);

    ASSERT_EQ(run.start_error, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, (std::vector<std::string>{
                              utf8_of(folder.path()) + "\n",
                              utf8_of(local_app_data / std::string(config::identifier)) + "\n"}));
}

}  // namespace
