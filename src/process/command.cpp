#include <utility>

#include "process.h"

namespace process {

Command::Command(std::filesystem::path program) : program_(std::move(program)) {}

}  // namespace process
