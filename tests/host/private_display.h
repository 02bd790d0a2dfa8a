#pragma once

// An X server of the test process's own, and a home folder of its own, so
// that the host's tests depend on nothing of the caller's.

#include <sys/types.h>

#include <filesystem>

class PrivateDisplay {
  public:
    // Starts Xvfb on a free display and points DISPLAY at it; aborts if the
    // server does not accept clients within 20 s.
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  private:
    pid_t xvfb_ = -1;
};

// Points HOME and the XDG folders into a new temporary folder, removed at the end.
class PrivateHome {
  public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};
