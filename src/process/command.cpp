/*
 * Collects a program path, arguments, environment entries and a working folder; each setter
 * returns the command so calls chain.
 */
#include <algorithm>
#include <utility>

#include "process/process.h"

namespace process {

Command::Command(std::filesystem::path program) : program_(std::move(program)) {}

Command& Command::arg(std::string argument) {
    arguments_.push_back(std::move(argument));
    return *this;
}

Command& Command::env(std::string name, std::string value) {
    // A name already set keeps its place and takes the new value, so entries never duplicate.
    auto same = std::ranges::find(environment_, name, &std::pair<std::string, std::string>::first);
    if (same != environment_.end()) {
        same->second = std::move(value);
    } else {
        environment_.emplace_back(std::move(name), std::move(value));
    }
    return *this;
}

Command& Command::current_dir(std::filesystem::path folder) {
    working_directory_ = std::move(folder);
    return *this;
}

}  // namespace process
