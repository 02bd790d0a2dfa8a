#pragma once

// Variables of the environment that the engine reads as its processes start,
// set for the engine alone: each is given its former state once the engine
// has read it, so that the server and the programs the shell opens get the
// environment the program was given.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

class EngineVariables {
  public:
    // Only while no other thread reads the environment: adding a variable
    // may move the environment's table from under it.
    void set(const char* name, const char* value);

    // Gives every variable set its former state, the last set first. On the
    // main thread, where the engine starts its processes: giving back frees
    // nothing, so a thread reading the environment meanwhile still can.
    void give_back();

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> former_;
};

}  // namespace host
