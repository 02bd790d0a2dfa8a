// The family "shell" as the host calls it, on real programs: each operation's
// answer, the events a started program sends to the page, and the
// arguments and addresses it refuses.

#include "process/plugin/family.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "host/app.h"
#include "host/command.h"
#include "host/detail/core.h"
#include "host/detail/reply_state.h"
#include "host/detail/window_state.h"

namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// Every wait has a bound.
constexpr auto patience = 20s;

// A host without an engine: its runtime, and one window whose page takes
// the values sent to its callbacks.
class Family : public testing::Test {
  protected:
    Family()
        : core_{std::make_shared<host::AppCore>(host::AppContext{},
                                                std::make_unique<host::StateStore>())},
          window_{std::make_shared<host::WindowState>("principale", core_, nullptr)},
          family_{process::shell_family()} {
        page_ = window_->channel.begin_page().shown;
    }

    // Calls the operation and waits for its answer.
    host::Answer call(std::string_view operation, Json args) {
        auto answered = std::make_shared<std::promise<host::Answer>>();
        auto result = answered->get_future();
        auto state = std::make_shared<host::ReplyState>(
            std::string{operation},
            [answered](host::Answer answer) { answered->set_value(answer); });
        const host::CommandHandler* handler = family_.find(operation);
        if (handler == nullptr) {
            return std::unexpected("no operation " + std::string{operation});
        }
        (*handler)(host::Invocation{host::AppHandle{core_},
                                    host::Caller{"principale", "principale", page_},
                                    std::move(args), host::Webview{window_}},
                   host::Reply{state});
        state.reset();
        if (result.wait_for(patience) != std::future_status::ready) {
            return std::unexpected("no answer within the time allowed");
        }
        return result.get();
    }

    // The values sent to the page's callbacks, as [callback, value] pairs,
    // up to the first that meets the condition.
    template <class Condition>
    std::vector<Json> events_until(Condition last) {
        std::vector<Json> events;
        auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (taken_.empty()) {
                for (auto& event : window_->channel.take(page_)) {
                    taken_.push_back(std::move(event));
                }
            }
            if (taken_.empty()) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            events.push_back(std::move(taken_.front()));
            taken_.pop_front();
            if (last(events.back())) {
                return events;
            }
        }
        ADD_FAILURE() << "the event did not come within the time allowed";
        return events;
    }

    std::vector<Json> events_until_terminated() {
        return events_until([](const Json& event) { return event[1]["event"] == "terminated"; });
    }

    // A file for a program to write its process id to, whose program the
    // test kills as it ends.
    std::string pid_file() {
        pid_files_.push_back(std::filesystem::path{testing::TempDir()} /
                             ("coquille-plugin-" + std::to_string(::getpid()) + "-" +
                              std::to_string(pid_files_.size())));
        return pid_files_.back().string();
    }

    void TearDown() override {
        for (const auto& file : pid_files_) {
            std::ifstream text{file};
            if (pid_t pid = 0; text >> pid && pid > 0) {
                ::kill(pid, SIGKILL);
            }
            std::filesystem::remove(file);
        }
    }

    static Json sh(std::string script, Json options = Json::object()) {
        return Json{
            {"program", "/bin/sh"}, {"args", {"-c", std::move(script)}}, {"options", options}};
    }

    std::shared_ptr<host::AppCore> core_;
    std::shared_ptr<host::WindowState> window_;
    host::CommandFamily family_;
    std::uint64_t page_ = 0;
    std::deque<Json> taken_;  // taken from the page's channel, not yet looked at
    std::vector<std::filesystem::path> pid_files_;
};

TEST_F(Family, ExecuteRunsTheProgramToItsEndAndGivesItsOutput) {
    auto answer = call("execute", sh("echo out; echo err >&2; echo more; exit 3"));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(
        *answer,
        (Json{{"code", 3}, {"signal", nullptr}, {"stdout", "out\nmore\n"}, {"stderr", "err\n"}}));
}

TEST_F(Family, ExecuteGivesTheProgramItsEnvironmentFolderAndAnEndedInput) {
    auto folder = std::filesystem::temp_directory_path();
    auto answer =
        call("execute", sh("echo \"$COQUILLE_TEST\"; pwd; cat; echo end",
                           {{"env", {{"COQUILLE_TEST", "valeur"}}}, {"cwd", folder.string()}}));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["stdout"], "valeur\n" + folder.string() + "\nend\n");
}

// Whether the program itself writes, or a child of its own that outlives it
// and holds its pipes, the answer comes once the bound is passed.
TEST_F(Family, ExecuteKillsAProgramThatWritesTooMuch) {
    const std::string too_much = std::to_string(process::max_collected_bytes + 2 * 1024 * 1024);
    const std::string writers[] = {
        "head -c " + too_much + " /dev/zero; exec sleep 30",
        // The child writes its process id before anything else, so that the
        // test can end it whatever the family does.
        R"sh(sh -c 'echo $$ > "$PID_FILE"; exec yes "$(printf %0100000d 0)"' & wait)sh",
    };
    for (const auto& script : writers) {
        auto answer = call("execute", sh(script, {{"env", {{"PID_FILE", pid_file()}}}}));
        ASSERT_FALSE(answer) << script;
        EXPECT_EQ(answer.error(), "the program wrote more than " +
                                      std::to_string(process::max_collected_bytes) + " bytes")
            << script;
    }
}

TEST_F(Family, SpawnSendsEachLineAndTheEndToThePageAndTakesItsInput) {
    auto started = call("spawn", [] {
        // A line may end with LF, CR LF (the input's first line) or a lone CR.
        auto args =
            sh("read first; echo \"got $first\"; read second; echo \"$second\" >&2; "
               "printf '50%%\\r' >&2");
        args["on_event"] = 7;
        return args;
    }());
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(started->is_number_integer());
    auto pid = started->get<int>();

    // Text, then, once the program has answered it, bytes ("bytes\n"): the
    // two streams are read apart, so only this keeps their order.
    ASSERT_TRUE(call("stdin_write", {{"pid", pid}, {"data", "hello\r\n"}}));
    auto events = events_until([](const Json& event) { return event[1]["event"] == "stdout"; });
    ASSERT_TRUE(call("stdin_write", {{"pid", pid}, {"data", {98, 121, 116, 101, 115, 10}}}));
    for (auto& event : events_until_terminated()) {
        events.push_back(std::move(event));
    }
    EXPECT_EQ(events, (std::vector<Json>{
                          {7, {{"event", "stdout"}, {"data", "got hello"}}},
                          {7, {{"event", "stderr"}, {"data", "bytes"}}},
                          {7, {{"event", "stderr"}, {"data", "50%"}}},
                          {7, {{"event", "terminated"}, {"code", 0}, {"signal", nullptr}}},
                      }));
    // An ended program is no longer the family's.
    auto late = call("stdin_write", {{"pid", pid}, {"data", "x"}});
    ASSERT_FALSE(late);
    EXPECT_NE(late.error().find("no program with the process id"), std::string::npos);
}

TEST_F(Family, KillEndsOnlyAProgramTheFamilyStarted) {
    auto started =
        call("spawn", Json{{"program", "/bin/sleep"}, {"args", {"30"}}, {"on_event", 1}});
    ASSERT_TRUE(started) << started.error();
    auto pid = started->get<int>();

    auto killed = call("kill", {{"pid", pid}});
    ASSERT_TRUE(killed) << killed.error();
    auto events = events_until_terminated();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()[1]["signal"], SIGKILL);

    for (auto other : {pid, static_cast<int>(::getpid()), 1}) {
        auto refused = call("kill", {{"pid", other}});
        ASSERT_FALSE(refused) << other;
        EXPECT_EQ(refused.error(), "no program with the process id " + std::to_string(other) +
                                       " was started by the shell family, or it has ended");
    }
    EXPECT_EQ(::kill(::getpid(), 0), 0) << "still here";
}

TEST_F(Family, AProgramWhosePageHasGoneIsStillReadToItsEnd) {
    auto started = call("spawn", [] {
        // More than a pipe holds: it ends only if its output is read.
        auto args = sh("head -c 1000000 /dev/zero | tr '\\0' 'x' | fold -w 100; echo done");
        args["on_event"] = 2;
        return args;
    }());
    ASSERT_TRUE(started) << started.error();
    auto pid = started->get<int>();
    // The page goes; the next one gets none of the old page's values.
    page_ = window_->channel.begin_page().shown;
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_NE(::kill(pid, 0), 0) << "the program is still waiting to write";
    EXPECT_EQ(window_->channel.take(page_), Json::array());
}

TEST_F(Family, ArgumentsItCannotUseAreRefusedWithTheirName) {
    struct Case {
        std::string_view operation;
        Json args;
        std::string error;
    };
    const std::string pid_range = "a whole number from 0 to 2147483647";
    const std::string bytes = "a string or an array of bytes (whole numbers from 0 to 255)";
    const Case cases[] = {
        {"execute", Json::object(), "the argument \"program\" is missing"},
        {"execute", {{"program", nullptr}}, "the argument \"program\" is missing"},
        {"execute", {{"program", 3}}, "the argument \"program\" must be a string"},
        {"execute",
         {{"program", "/bin/true"}, {"args", "-c"}},
         "the argument \"args\" must be an array of strings"},
        {"execute",
         {{"program", "/bin/true"}, {"args", {1}}},
         "the argument \"args\" must be an array of strings"},
        {"execute",
         {{"program", "/bin/true"}, {"options", 1}},
         "the argument \"options\" must be an object"},
        {"execute",
         {{"program", "/bin/true"}, {"options", {{"cwd", 1}}}},
         "the argument \"cwd\" must be a string"},
        {"execute",
         {{"program", "/bin/true"}, {"options", {{"env", {{"A=B", "c"}}}}}},
         "the argument \"env\" must be an object of strings"},
        {"execute",
         {{"program", "/bin/true"}, {"options", {{"env", {{"A", 1}}}}}},
         "the argument \"env\" must be an object of strings"},
        {"spawn", {{"program", "/bin/true"}}, "the argument \"on_event\" is missing"},
        {"spawn",
         {{"program", "/bin/true"}, {"on_event", -1}},
         "the argument \"on_event\" must be a whole number from 0 to 9007199254740991"},
        {"spawn",
         {{"program", "/bin/true"}, {"on_event", 9007199254740992}},
         "the argument \"on_event\" must be a whole number from 0 to 9007199254740991"},
        {"spawn",
         {{"program", "/bin/true"}, {"on_event", 1.5}},
         "the argument \"on_event\" must be a whole number from 0 to 9007199254740991"},
        {"kill", {{"pid", "12"}}, "the argument \"pid\" must be " + pid_range},
        {"kill", {{"pid", 2147483648}}, "the argument \"pid\" must be " + pid_range},
        // A whole number sent as a double is still that number.
        {"kill",
         {{"pid", 1.0}},
         "no program with the process id 1 was started by the shell family, or it has ended"},
        {"stdin_write",
         {{"pid", 1}, {"data", "x"}},
         "no program with the process id 1 was started by the shell family, or it has ended"},
        {"stdin_write", {{"pid", 1}}, "the argument \"data\" is missing"},
        {"stdin_write", {{"pid", 1}, {"data", 3}}, "the argument \"data\" must be " + bytes},
        {"stdin_write", {{"pid", 1}, {"data", {256}}}, "the argument \"data\" must be " + bytes},
        {"open", Json::object(), "the argument \"path\" is missing"},
        {"open",
         {{"path", "C:\\dossier\\fichier.pdf"}},
         "the address \"C:\\dossier\\fichier.pdf\" is not one pages may open"},
    };
    for (const auto& c : cases) {
        auto answer = call(c.operation, c.args);
        ASSERT_FALSE(answer) << c.operation << " " << c.args;
        EXPECT_EQ(answer.error(), c.error) << c.operation << " " << c.args;
    }
    auto missing = call("execute", {{"program", "/nonexistent/program"}});
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().empty());
}

TEST(OpenPattern, AcceptsMailTelephoneAndWebAddressesOnly) {
    for (std::string_view address :
         {"mailto:someone@example.com", "tel:0123456789", "http://ab", "https://example.com/x?y#z",
          "https://a.b", "mailto:a?subject=b", "https://ab\n", "https://a\u00e9"}) {
        EXPECT_TRUE(process::page_may_open(address)) << address;
    }
    // However long the address, the test takes no more than a few characters.
    EXPECT_TRUE(process::page_may_open("https://" + std::string(64 * 1024 * 1024, 'a')));
    for (std::string_view address :
         {"", "http://", "https://a", "http://-x", "mailto:", "tel:+33", "HTTP://example.com",
          "https://a\n", "https://a\r\n", "https://a\u2028", "mailto:x\u2029y",
          " https://example.com", "file:///etc/passwd", "C:\\dossier\\fichier.pdf",
          "javascript:alert(1)", "ftp://example.com", "/dossier/fichier.pdf"}) {
        EXPECT_FALSE(process::page_may_open(address)) << address;
    }
}

}  // namespace
