// However the process that started a child ends, and whatever ends one of the
// two processes that keep the child's tree (its keeper, and the guard above
// the keeper), the whole tree ends: the child, and a worker of its that left
// its process group.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "children.h"
#include "process/platform/linux/after_fork.h"
#include "process/platform/linux/unique_fd.h"
#include "process/process.h"
#include "support.h"

namespace {

// The parent of a process, from /proc/PID/stat ("PID (NAME) STATE PARENT ...").
int parent_of(int pid) {
    std::ifstream file{"/proc/" + std::to_string(pid) + "/stat"};
    const std::string stat{std::istreambuf_iterator<char>(file), {}};
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) {
        return -1;
    }
    std::istringstream rest{stat.substr(name_end + 1)};
    std::string state;
    int parent = -1;
    rest >> state >> parent;
    return parent;
}

int worker_of(const std::string& line) {
    return line.starts_with("worker ") ? std::stoi(line.substr(7)) : -1;
}

TEST(Keeper, TheTreeEndsWhenItsKeeperOrGuardIsKilled) {
    struct Case {
        const char* name;
        const char* behaviour;
        int generations_up;  // 1: the keeper, 2: the guard; 0: the child kills its keeper
    };
    for (const Case& killed : {Case{"the keeper", "leave-worker setsid wait", 1},
                               Case{"the guard", "leave-worker setsid wait", 2},
                               Case{"the keeper, by the child", "leave-worker setsid kill-parent", 0}}) {
        auto spawned = spawn_child(killed.behaviour);
        ASSERT_TRUE(spawned) << spawned.error().message;
        const int child_pid = spawned->child.pid();
        const EndWatch child{child_pid};
        const EndWatch worker{worker_of(next_event(spawned->events))};
        ASSERT_TRUE(child.valid() && worker.valid()) << killed.name;

        int target = child_pid;
        for (int up = 0; up < killed.generations_up; ++up) {
            target = parent_of(target);
            ASSERT_GT(target, 1) << killed.name;
            ASSERT_NE(target, ::getpid()) << killed.name;
        }
        if (killed.generations_up > 0) {
            ASSERT_EQ(::kill(target, SIGKILL), 0) << killed.name;
        } else {
            auto input = spawned->child.take_input();
            ASSERT_TRUE(input && input->write("go\n")) << killed.name;
        }
        EXPECT_TRUE(child.ends_within(patience)) << killed.name;
        EXPECT_TRUE(worker.ends_within(patience)) << killed.name;
        // The facility tells of it and lets go: the channel closes.
        collect(spawned->events);
    }
}

// Reads one line from the descriptor, byte by byte.
std::string read_line(int fd) {
    std::string line;
    char byte = 0;
    while (::read(fd, &byte, 1) == 1 && byte != '\n') {
        line += byte;
    }
    return line;
}

TEST(Keeper, TheTreeEndsWhenTheProcessThatStartedItIsKilled) {
    // The process that starts the child stands for the shell; started here
    // without the facility, so that nothing of the test's keeps its tree.
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const process::linux::UniqueFd from_shell{ends[0]};
    process::linux::UniqueFd to_test{ends[1]};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, to_test.get(), STDOUT_FILENO);
    set_child_variable("keep-a-tree");
    const std::string program = this_program().string();
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t shell = -1;
    const int failure = ::posix_spawn(&shell, program.c_str(), &actions, nullptr, arguments, environ);
    set_child_variable(std::nullopt);
    ::posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(failure, 0);
    to_test.reset();

    const std::string child_line = read_line(from_shell.get());
    ASSERT_TRUE(child_line.starts_with("child ")) << child_line;
    const EndWatch child{std::stoi(child_line.substr(6))};
    const EndWatch worker{worker_of(read_line(from_shell.get()))};
    ASSERT_TRUE(child.valid() && worker.valid());

    ASSERT_EQ(::kill(shell, SIGKILL), 0);
    ::waitpid(shell, nullptr, 0);
    EXPECT_TRUE(child.ends_within(patience));
    EXPECT_TRUE(worker.ends_within(patience));
}

// On a kernel that does not list a process's children, the keeper finds
// them by their parent in /proc. Tried in a process forked for it, whose
// only children are its own.
TEST(Keeper, ChildrenFoundByTheirParentAreKilled) {
    const pid_t tried = ::fork();
    ASSERT_NE(tried, -1);
    if (tried == 0) {
        pid_t children[3];
        for (pid_t& child : children) {
            child = ::fork();
            if (child == 0) {
                // Bounded: unless killed, it ends by SIGALRM.
                ::alarm(static_cast<unsigned>(patience.count()));
                ::pause();
                ::_exit(0);
            }
        }
        process::linux::kill_children_found_by_parent();
        int killed = 0;
        for (const pid_t child : children) {
            int status = 0;
            if (::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
                WTERMSIG(status) == SIGKILL) {
                ++killed;
            }
        }
        ::_exit(killed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(tried, &status, 0), tried);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
