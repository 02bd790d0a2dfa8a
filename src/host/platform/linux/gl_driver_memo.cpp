/*
 * Reads and writes the memo file, a small JSON object that holds the driver identity string
 * together with the driver's state name and detail. Recall gives a driver only when every field is
 * present, well typed and known, and when the identity matches exactly. Remember writes to a file
 * named after the process id and then renames it over the memo, dropping any error.
 */
#include "host/platform/linux/gl_driver_memo.h"

#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

namespace host {

namespace {

// The names are indexed by the numeric value of GlDriver::State in both directions, so their order
// must match the enumerators.
constexpr std::array<std::string_view, 3> state_names = {"found", "absent", "failing"};

std::optional<GlDriver::State> state_named(std::string_view name) {
    for (std::size_t i = 0; i < state_names.size(); ++i) {
        if (state_names[i] == name) {
            return static_cast<GlDriver::State>(i);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<GlDriver> recall_gl_driver(const std::filesystem::path& file,
                                         std::string_view identity) {
    std::ifstream in{file, std::ios::binary};
    const std::string text{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
    // Exceptions are off, so a missing file, which reads as an empty text, or bad JSON gives a
    // discarded value. That value is not an object, and recall gives nothing.
    const auto memo = nlohmann::json::parse(text, nullptr, false);
    // A missing field, a wrong type, or an identity that differs from the current one all count as
    // no memo.
    if (!memo.is_object() || !memo.contains("identity") || !memo["identity"].is_string() ||
        memo["identity"].get_ref<const std::string&>() != identity || !memo.contains("state") ||
        !memo["state"].is_string() || !memo.contains("detail") || !memo["detail"].is_string()) {
        return std::nullopt;
    }
    const auto state = state_named(memo["state"].get_ref<const std::string&>());
    // An unknown state name, such as one written by a build with other states, is treated as no
    // memo.
    if (!state) {
        return std::nullopt;
    }
    return GlDriver{*state, memo["detail"].get<std::string>()};
}

void remember_gl_driver(const std::filesystem::path& file, std::string_view identity,
                        const GlDriver& driver) {
    const nlohmann::json memo = {
        {"identity", identity},
        {"state", state_names[static_cast<std::size_t>(driver.state)]},
        {"detail", driver.detail},
    };
    // Written aside, then renamed over: a start reading meanwhile, or one
    // that writes at the same time, finds a whole file.
    auto aside = file;
    // The pid suffix gives each process its own aside file, so two starts never write into the
    // same one.
    aside += "." + std::to_string(::getpid());
    {
        std::ofstream out{aside, std::ios::binary | std::ios::trunc};
        // A driver's name, or a file's, that is not UTF-8 is kept readable.
        out << memo.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        // If the write fails, the aside file is removed and the old memo stays as it was.
        if (!out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(aside, ignored);
            return;
        }
    }
    std::error_code error;
    // A rename on the same file system replaces the memo in one step. If it fails, the aside file
    // is removed and nothing is reported.
    std::filesystem::rename(aside, file, error);
    if (error) {
        std::filesystem::remove(aside, error);
    }
}

}  // namespace host
