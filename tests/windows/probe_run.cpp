/*
 * Runs the probe with its behaviour passed through the variable COQUILLE_WINDOWS_PROBE, which is
 * set in this process just for the spawn and cleared right after. It then drains the child's
 * events until the stream ends, collecting standard output lines, standard error text and the exit
 * code into one ProbeRun.
 */
#include "probe_run.h"

#include <windows.h>

#include <variant>

#include "process/process.h"

namespace fs = std::filesystem;

// GetModuleFileNameW with a null module gives this test binary's own path; the string is cut to
// the length it returns.
fs::path test_folder() {
    std::wstring name(32768, L'\0');
    name.resize(::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
    return fs::path(name).parent_path();
}

fs::path probe_program() {
    return test_folder() / "windows_probe.exe";
}

ProbeRun run_probe(std::string_view behaviour) {
    const std::wstring value = fs::path(std::string(behaviour)).native();
    ::SetEnvironmentVariableW(L"COQUILLE_WINDOWS_PROBE", value.c_str());
    // Cleared after spawning, so later spawns from this process don't carry the behaviour.
    auto spawned = process::spawn(process::Command(probe_program()));
    ::SetEnvironmentVariableW(L"COQUILLE_WINDOWS_PROBE", nullptr);
    ProbeRun run;
    if (!spawned) {
        run.start_error = spawned.error().message;
        return run;
    }
    // Loops until recv yields no event; if no Terminated event arrives, exit_code stays empty.
    while (std::optional<process::Event> event = spawned->events.recv()) {
        if (const auto* line = std::get_if<process::StdoutLine>(&*event)) {
            run.output.push_back(line->bytes);
        } else if (const auto* error_line = std::get_if<process::StderrLine>(&*event)) {
            run.error += error_line->bytes;
        } else if (const auto* end = std::get_if<process::Terminated>(&*event)) {
            run.exit_code = end->code;
        }
    }
    return run;
}
