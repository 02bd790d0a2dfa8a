#pragma once

// The file-type decision's tests on real files: contents, each written under
// several names.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

// First bytes of files of several kinds.
namespace contents {
inline const std::string windows_program =
    std::string{"MZ\x90\0\3\0\0\0\4\0\0\0\xff\xff\0\0", 16} + std::string(240, '\0');
inline const std::string elf_program =
    std::string{"\177ELF\2\1\1\0\0\0\0\0\0\0\0\0\2\0\x3e\0\1\0\0\0", 24} + std::string(232, '\0');
inline const std::string shell_script = "#!/bin/sh\necho bonjour\n";
inline const std::string html_page = "<!DOCTYPE html>\n<html><script>alert(1)</script></html>\n";
inline const std::string pdf_document = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n";
inline const std::string plain_text = "élève;note\nCamille;18\n";
}  // namespace contents

struct ContentCase {
    std::string_view kind;
    std::string content;
    bool runs_code;
};

struct NameCase {
    std::filesystem::path name;
    bool runs_code;
};

// Writes each content under each name, and expects the file to count as code
// when either says so.
void expect_code_when_name_or_content_says_so(std::span<const ContentCase> contents,
                                              std::span<const NameCase> names);
