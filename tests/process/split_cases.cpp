/*
 * Builds the table of line-splitting cases: the writes the child makes and the lines the reader
 * must give back. A CR stays inside a line that an LF ends, but ends lines when no LF follows. A
 * trailing partial line is still delivered.
 */
#include "split_cases.h"

using namespace std::string_literals;

const std::vector<SplitCase>& split_cases() {
    // Built once on first call; callers share the returned reference.
    static const std::vector<SplitCase> cases = {
        {"lf", {"one\ntwo\n"}, {"one\n", "two\n"}},
        {"empty_lines", {"\n\n"}, {"\n", "\n"}},
        {"cr_lf_in_one_read", {"one\r\ntwo\r\n"}, {"one\r\n", "two\r\n"}},
        {"cr_then_lf_in_a_later_read", {"a\r", "b\n"}, {"a\r", "b\n"}},
        {"cr_lf_split_across_reads", {"a\r", "\n"}, {"a\r", "\n"}},
        {"cr_inside_a_line_that_has_lf", {"a\rb\n"}, {"a\rb\n"}},
        {"lf_first_then_cr_inside", {"a\nb\rc\n"}, {"a\n", "b\rc\n"}},
        {"cr_ends_lines_when_no_lf", {"a\rb\rc"}, {"a\r", "b\r", "c"}},
        {"line_in_progress_at_end", {"partial"}, {"partial"}},
        {"line_grows_across_reads", {"ab", "cd", "ef\n"}, {"abcdef\n"}},
        {"lines_across_the_buffer_end",
         {std::string(8000, 'x') + "\n" + std::string(1000, 'y') + "\n"},
         {std::string(8000, 'x') + "\n", std::string(1000, 'y') + "\n"}},
        {"cr_last_in_a_full_buffer_then_lf",
         {std::string(8191, 'x') + "\r", "\n"},
         {std::string(8191, 'x') + "\r", "\n"}},
        {"raw_bytes", {"\0\xff\xfe\x80\n"s}, {"\0\xff\xfe\x80\n"s}},
    };
    return cases;
}
