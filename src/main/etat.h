#pragma once

// The shell's two shared records, placed in the host's store before the host
// is built and never destroyed. Each has a lock of its own; no code path
// holds both.

#include <filesystem>
#include <mutex>
#include <optional>

#include "process/process.h"

// The running server, once started; taken out and killed at exit.
struct Serveur {
    std::mutex verrou;
    std::optional<process::Child> enfant;
};

// Where the last requested download goes, until its own successful finish
// takes it.
struct DernierTelechargement {
    std::mutex verrou;
    std::optional<std::filesystem::path> chemin;
};
