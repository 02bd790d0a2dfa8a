/*
 * For every pair of content and name, writes the content in binary to a file of that name in one
 * temporary folder, expects process::runs_code to be true when either case's flag is, and removes
 * the file before the next pair, so each check sees only its own file.
 */
#include "file_cases.h"

#include <gtest/gtest.h>

#include <fstream>

#include "process/open.h"
#include "support.h"

void expect_code_when_name_or_content_says_so(std::span<const ContentCase> contents,
                                              std::span<const NameCase> names) {
    const TemporaryFolder folder;
    for (const auto& content : contents) {
        for (const auto& name : names) {
            const auto file = folder.path() / name.name;
            std::ofstream{file, std::ios::binary} << content.content;
            EXPECT_EQ(process::runs_code(file), content.runs_code || name.runs_code)
                << content.kind << " named " << name.name.string();
            std::filesystem::remove(file);
        }
    }
}
