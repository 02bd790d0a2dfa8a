#include "process/open.h"

#include <windows.h>
// After <windows.h>, which they need.
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "windows_text/windows_text.h"

namespace process {
namespace {

// The shell's handlers may be COM objects, so the calling thread needs COM,
// in the single-threaded apartment the shell expects. A thread that already
// has COM keeps it as it is.
class ComForTheShell {
  public:
    ComForTheShell()
        : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ComForTheShell(const ComForTheShell&) = delete;
    ComForTheShell& operator=(const ComForTheShell&) = delete;
    ~ComForTheShell() {
        if (SUCCEEDED(result_)) {
            ::CoUninitialize();
        }
    }

  private:
    HRESULT result_;
};

}  // namespace

std::expected<void, Error> open_default(std::string_view path) {
    const std::wstring file = windows_text::to_wide(path);
    const ComForTheShell com;
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // A failure comes back as the result, never as a dialog.
    request.fMask = SEE_MASK_FLAG_NO_UI;
    // No verb: the type's default action, the one a double-click takes.
    request.lpVerb = nullptr;
    request.lpFile = file.c_str();
    request.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&request)) {
        return std::unexpected(Error{windows_text::describe(::GetLastError())});
    }
    return {};
}

}  // namespace process
