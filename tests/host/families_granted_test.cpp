// Every operation that the program grants its pages exists, and answers any
// arguments, however wrong, with a value or an error text: nothing throws or
// crashes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/application_context.h"
#include "families_harness.h"

namespace {

// A family and operation name taken from one grant key.
struct Operation {
    std::string family;
    std::string name;
};

// The program's own grant table, by family and operation: "plugin:window|title"
// is {"window", "title"}.
std::vector<Operation> granted_operations() {
    // Parses each key of the policy's grants; a key without the prefix or the bar is reported and
    // skipped, and no context gives an empty list, which the test's ASSERT then rejects.
    constexpr std::string_view prefix = "plugin:";
    auto context = config::application_context();
    if (!context) {
        ADD_FAILURE() << "no application context: " << context.error().message;
        return {};
    }
    std::vector<Operation> operations;
    for (const auto& [granted, entries] : context->policy.grants) {
        std::string_view name = granted;
        auto bar = name.find('|');
        if (!name.starts_with(prefix) || bar == std::string_view::npos) {
            ADD_FAILURE() << "a granted name of no family: " << granted;
            continue;
        }
        // For "plugin:window|title": the prefix is 7 long and the bar is at 13, so substr(7, 6) is
        // "window" and substr(14) is "title".
        operations.push_back({std::string{name.substr(prefix.size(), bar - prefix.size())},
                              std::string{name.substr(bar + 1)}});
    }
    return operations;
}

TEST(Families, AnswerEveryGrantedOperationEvenWithArgumentsOfTheWrongShape) {
    auto granted = granted_operations();
    ASSERT_FALSE(granted.empty());
    auto run = with_window([&granted](Families& families) {
        Json answers = Json::object();
        // Four argument shapes: an empty object, an array, null, and an object whose common keys
        // all hold values of the wrong type.
        const Json shapes[] = {Json::object(), Json::array({1, 2}), Json(nullptr),
                               Json{{"rid", "x"},
                                    {"label", 5},
                                    {"path", {1}},
                                    {"items", "x"},
                                    {"event", 7},
                                    {"options", 3},
                                    {"x", "y"}}};
        for (const auto& operation : granted) {
            std::string name = operation.family + "|" + operation.name;
            for (const auto& args : shapes) {
                auto answer = families.call(operation.family, operation.name, args);
                // An answer counts only with an "ok" key or a non-empty error text.
                bool answered = answer.contains("ok") ||
                                (answer.contains("error") && answer["error"].is_string() &&
                                 !answer["error"].get<std::string>().empty());
                // Only failures are recorded, keyed by "family|operation"; "no operation" means
                // the harness found no handler for a granted name. The test expects nothing
                // recorded.
                if (!answered || answer["error"] == "no operation " + name) {
                    answers[name] = answer;
                }
            }
        }
        return answers;
    });
    EXPECT_EQ(run.answers, Json::object()) << run.log;
}

}  // namespace
