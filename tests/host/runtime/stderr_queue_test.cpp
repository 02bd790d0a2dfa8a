#include "host/stderr_queue.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "child_run.h"

namespace {

using namespace std::chrono_literals;

std::string numbered_line(int number) {
    auto line = "ligne " + std::to_string(number) + " ";
    line.append(90, 'x');
    return line + "\n";
}

// Whether the text is whole numbered lines, each one after the one before.
bool whole_lines_in_order(const std::string& text, int& count) {
    int last = -1;
    count = 0;
    for (std::size_t at = 0; at < text.size();) {
        auto end = text.find('\n', at);
        if (end == std::string::npos) {
            return false;
        }
        auto line = text.substr(at, end + 1 - at);
        int number = std::stoi(line.substr(6));
        if (number <= last || line != numbered_line(number)) {
            return false;
        }
        last = number;
        ++count;
        at = end + 1;
    }
    return true;
}

// Standard error is a pipe that nobody reads, until long after the program
// has written twenty megabytes to it: queuing never waits, lines past what
// the queue holds are dropped whole, and those kept come whole, in order.
TEST(QueueStderr, APipeNobodyReadsHoldsNoWriterAndLinesStayWhole) {
    constexpr int lines = 200'000;
    auto run = run_in_child([] {
        auto unread = leave_stderr_unread();
        for (int i = 0; i < lines; ++i) {
            host::queue_stderr(numbered_line(i));
        }
        // Stuck: it gives up after its patience.
        host::flush_stderr(50ms);

        std::string text;
        std::thread reader{[&] {
            char buffer[65536];
            ssize_t got = 0;
            while ((got = read(unread.read_end, buffer, sizeof buffer)) > 0) {
                text.append(buffer, static_cast<std::size_t>(got));
            }
        }};
        host::flush_stderr(30s);
        // The pipe's last writer goes: the reader sees its end.
        dup2(unread.report, STDERR_FILENO);
        reader.join();
        int count = 0;
        bool whole = whole_lines_in_order(text, count);
        auto said = (whole ? "whole " : "broken ") + std::to_string(count) + "\n";
        (void)write(unread.report, said.data(), said.size());
    });
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    ASSERT_TRUE(run.stderr_text.starts_with("whole ")) << run.stderr_text;
    int count = std::stoi(run.stderr_text.substr(6));
    EXPECT_GT(count, 0);
    EXPECT_LT(count, lines);
}

TEST(QueueStderr, WhatARunningProgramQueuesComesOutWholeAndInOrder) {
    auto run = run_in_child([] {
        for (int i = 0; i < 1000; ++i) {
            host::queue_stderr(numbered_line(i));
        }
        host::flush_stderr(30s);
    });
    int count = 0;
    EXPECT_TRUE(whole_lines_in_order(run.stderr_text, count));
    EXPECT_EQ(count, 1000);
}

}  // namespace
