/*
 * Tests the helpers that name and place a download. `numbered_name` puts " (n)" before the last
 * extension and keeps the result within a byte limit without cutting a UTF-8 character.
 * `offers_name_with_nul` and `download_name` judge an offered header and a suggested name.
 * `choose_free_name`, `create_temporary` and `move_into_place` work in a folder that each
 * DownloadFiles test makes with mkdtemp and that TearDown removes. The file tests take the steps
 * in this order: a free name is chosen without creating anything, a hidden temporary is made in
 * the same folder, and the temporary is then moved onto the name, which fails without overwriting
 * if a file took the name meanwhile.
 */
#include "host/platform/linux/download_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "host/detail/download_names.h"

namespace {

namespace fs = std::filesystem;

// One case: the offered name, the number to add (0 adds none, as the first case shows), the byte
// limit, and the name expected.
struct Numbered {
    std::string name;
    int number;
    std::size_t max_bytes;
    std::string expected;
};

class NumberedName : public testing::TestWithParam<Numbered> {};

TEST_P(NumberedName, PutsTheNumberBeforeTheLastExtensionWithinTheLimit) {
    const auto& c = GetParam();
    const auto numbered = host::numbered_name(c.name, c.number, c.max_bytes);
    EXPECT_EQ(numbered, c.expected);
    // The limit is on bytes of the native string, not characters, so multi-byte names are checked
    // by their real length.
    EXPECT_LE(numbered.native().size(), c.max_bytes);
}

const std::string e_acute = "\xc3\xa9";

// Concatenates `unit` `count` times, so repeated(e_acute, 150) is 300 bytes but 150 characters.
std::string repeated(const std::string& unit, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

// Traces with limit 255: 300 'a' plus ".pdf" keeps 255-4 = 251 'a'; with " (1)" four more bytes
// go, leaving 247. For 150 "é", 251 bytes is odd, so 125 characters (250 bytes) remain rather than
// half a character; " (10)" takes 5, leaving 246 bytes = 123. With limit 16, ".csv" and " (1)"
// take 8, leaving "rapporta". A leading dot as in ".profile" counts as no extension.
INSTANTIATE_TEST_SUITE_P(
    Names, NumberedName,
    testing::Values(
        Numbered{"rapport.csv", 0, 255, "rapport.csv"},
        Numbered{"rapport.csv", 1, 255, "rapport (1).csv"},
        Numbered{"rapport.csv", 12, 255, "rapport (12).csv"},
        Numbered{"archive.tar.gz", 1, 255, "archive.tar (1).gz"},
        Numbered{"LISEZMOI", 2, 255, "LISEZMOI (2)"}, Numbered{".profile", 1, 255, ".profile (1)"},
        Numbered{"élève à noter.pdf", 3, 255, "élève à noter (3).pdf"},
        // Too long: shortened before the extension, to the byte.
        Numbered{std::string(300, 'a') + ".pdf", 0, 255, std::string(251, 'a') + ".pdf"},
        Numbered{std::string(251, 'a') + ".pdf", 1, 255, std::string(247, 'a') + " (1).pdf"},
        // Never inside a character: "é" is two bytes.
        Numbered{repeated(e_acute, 150) + ".pdf", 0, 255, repeated(e_acute, 125) + ".pdf"},
        Numbered{repeated(e_acute, 150) + ".pdf", 10, 255, repeated(e_acute, 123) + " (10).pdf"},
        // An extension that leaves no room is shortened with the rest.
        Numbered{"a." + std::string(300, 'x'), 0, 255, "a." + std::string(253, 'x')},
        Numbered{"rapportannuel.csv", 1, 16, "rapporta (1).csv"}));

// Only the extended `filename*` parameter counts, whatever its case or language tag, quoted or
// not; %00 in plain `filename`, a truncated "%0", a `filename*` inside a quoted value, one with no
// charset part, and headers with no name at all give false.
TEST(DownloadName, ANulInTheOfferedExtendedNameMakesItNoName) {
    const struct {
        std::string_view header;
        bool nul;
    } cases[] = {
        {"attachment; filename*=UTF-8''rapport%00.exe", true},
        {"attachment; filename=\"secours.pdf\"; filename*=UTF-8''a%00b.pdf", true},
        {"attachment;FILENAME*=utf-8'fr'%00", true},
        {"attachment; filename*=\"UTF-8''x%00.pdf\"", true},
        {"attachment; filename*=UTF-8''%C3%A9l%C3%A8ve.pdf", false},
        {"attachment; filename=\"a%00b.pdf\"", false},
        {"attachment; filename*=UTF-8''%0", false},
        {"attachment; filename=\"x;filename*=UTF-8''%00\"", false},
        {"attachment; filename*=%00", false},
        {"inline", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The header is streamed so a failing case can be told apart from the others.
        EXPECT_EQ(host::offers_name_with_nul(c.header), c.nul) << c.header;
    }
}

// A plain name, spaces included, comes back unchanged; empty, dot, dot-dot, a path with a parent
// step, an absolute path and a name holding NUL all become "download".
TEST(DownloadName, KeepsAPlainNameAndRefusesWhatIsNone) {
    EXPECT_EQ(host::download_name("rapport.csv"), "rapport.csv");
    EXPECT_EQ(host::download_name("evil name.txt"), "evil name.txt");
    // The NUL case is built with an explicit length of 7, since a literal taken as a C string
    // would stop at the NUL.
    for (std::string_view refused :
         {std::string_view{""}, std::string_view{"."}, std::string_view{".."},
          std::string_view{"../x.txt"}, std::string_view{"/etc/passwd"},
          std::string_view{"a\0b.txt", 7}}) {
        EXPECT_EQ(host::download_name(refused), "download") << refused;
    }
}

// A folder of the test's own, with files in it as a user would have them.
class DownloadFiles : public testing::Test {
  protected:
    // mkdtemp rewrites the X's in the buffer it is given, so the rewritten `pattern` is the
    // folder's real name; ASSERT in SetUp ends the test before it runs when the folder cannot be
    // made.
    void SetUp() override {
        std::string pattern = (fs::path{testing::TempDir()} / "downloads-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    // Runs whether or not the test passed, so no folder outlives its test.
    void TearDown() override { fs::remove_all(folder_); }

    // Binary mode keeps the bytes of `content` as given, UTF-8 included, so `content()` can
    // compare them exactly.
    fs::path file(std::string_view name, std::string_view content) const {
        const auto path = folder_ / name;
        std::ofstream{path, std::ios::binary} << content;
        return path;
    }
    static std::string content(const fs::path& path) {
        std::ifstream in{path, std::ios::binary};
        return {std::istreambuf_iterator<char>{in}, {}};
    }
    // Lists only the names directly inside the folder, which lets tests prove a step created or
    // removed nothing else.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator{folder_}) {
            found.insert(entry.path().filename().string());
        }
        return found;
    }

    // A predicate that reports no name as chosen by another download.
    static bool none_here(const fs::path&) { return false; }

    fs::path folder_;
};

// Trace: "rapport.csv" and "(1)" exist, "(2)" is a dangling link, "(3)" is claimed by the
// predicate, so "(4)" is the first free one, and the folder still holds just the three entries
// made here.
TEST_F(DownloadFiles, ChoosesTheFirstFreeNameAndMakesNothing) {
    file("rapport.csv", "ancien");
    file("rapport (1).csv", "ancien aussi");
    // A link to nowhere takes its name too: it is not followed.
    fs::create_symlink(folder_ / "cible", folder_ / "rapport (2).csv");
    // A name another download has chosen is taken as well.
    const auto chosen_here = [this](const fs::path& name) {
        // The predicate receives whole paths inside the folder, not bare names.
        return name == folder_ / "rapport (3).csv";
    };

    auto chosen = host::choose_free_name(folder_ / "rapport.csv", chosen_here);
    ASSERT_TRUE(chosen) << chosen.error().message;
    EXPECT_EQ(*chosen, folder_ / "rapport (4).csv");
    EXPECT_EQ(names(),
              (std::set<std::string>{"rapport.csv", "rapport (1).csv", "rapport (2).csv"}));
    EXPECT_EQ(content(folder_ / "rapport.csv"), "ancien");

    // A free name is taken as it is.
    auto free = host::choose_free_name(folder_ / "notes.txt", none_here);
    ASSERT_TRUE(free);
    EXPECT_EQ(*free, folder_ / "notes.txt");
}

// 300 'n' plus ".pdf" is over 255 bytes; writing the file proves the folder's file system accepts
// the 251-byte result, and with that name taken the next choice drops four more bytes for " (1)".
TEST_F(DownloadFiles, ANameTooLongForTheFileSystemIsShortenedToFit) {
    const std::string stem(300, 'n');
    auto chosen = host::choose_free_name(folder_ / (stem + ".pdf"), none_here);
    ASSERT_TRUE(chosen) << chosen.error().message;
    EXPECT_EQ(chosen->filename(), std::string(251, 'n') + ".pdf");
    // The shortened name is one the file system takes, and so is the next.
    file(chosen->filename().string(), "premier");
    auto next = host::choose_free_name(folder_ / (stem + ".pdf"), none_here);
    ASSERT_TRUE(next) << next.error().message;
    EXPECT_EQ(next->filename(), std::string(247, 'n') + " (1).pdf");
    file(next->filename().string(), "second");
    EXPECT_EQ(names().size(), 2u);
}

TEST_F(DownloadFiles, AFolderThatIsMissingIsAnErrorThatNamesIt) {
    file("fichier", "");
    // The parent "fichier" is a plain file, so the folder cannot exist; the error text must hold
    // the whole wanted path.
    for (const auto& wanted : {folder_ / "fichier" / "rapport.csv"}) {
        auto chosen = host::choose_free_name(wanted, none_here);
        ASSERT_FALSE(chosen);
        EXPECT_NE(chosen.error().message.find(wanted.string()), std::string::npos)
            << chosen.error().message;
    }
}

// The temporary is a file already made, hidden by its leading dot; writing to it here replaces its
// content.
TEST_F(DownloadFiles, TheTemporaryTakesTheFinalNameOnlyWhenComplete) {
    auto temporary = host::create_temporary(folder_);
    ASSERT_TRUE(temporary) << temporary.error().message;
    EXPECT_TRUE(temporary->filename().string().starts_with("."));
    file(temporary->filename().string(), "données");
    // Until then, the final name holds nothing.
    EXPECT_EQ(names(), std::set<std::string>{temporary->filename().string()});

    // Placement::placed means the name was free: afterwards only the final name exists, with the
    // temporary's bytes.
    auto placed = host::move_into_place(*temporary, folder_ / "rapport.csv");
    ASSERT_TRUE(placed) << placed.error().message;
    EXPECT_EQ(*placed, host::Placement::placed);
    EXPECT_EQ(content(folder_ / "rapport.csv"), "données");
    EXPECT_EQ(names(), std::set<std::string>{"rapport.csv"});
}

// When the name is taken the existing file keeps its content and the temporary stays in place with
// the download, so neither is lost.
TEST_F(DownloadFiles, AFileThatTookTheNameMeanwhileIsKept) {
    auto temporary = host::create_temporary(folder_);
    ASSERT_TRUE(temporary);
    file(temporary->filename().string(), "téléchargé");
    // Someone else saves a file of that name while the download runs.
    file("rapport.csv", "à garder");

    auto placed = host::move_into_place(*temporary, folder_ / "rapport.csv");
    ASSERT_TRUE(placed) << placed.error().message;
    EXPECT_EQ(*placed, host::Placement::name_taken);
    EXPECT_EQ(content(folder_ / "rapport.csv"), "à garder");
    EXPECT_EQ(content(*temporary), "téléchargé");
}

// Fifty calls must give fifty distinct paths, all directly in the folder, and each must leave a
// file behind, as the count of names shows.
TEST_F(DownloadFiles, TemporaryNamesAreNeverTheSame) {
    std::set<fs::path> made;
    for (int i = 0; i < 50; ++i) {
        auto temporary = host::create_temporary(folder_);
        ASSERT_TRUE(temporary) << temporary.error().message;
        EXPECT_EQ(temporary->parent_path(), folder_);
        made.insert(*temporary);
    }
    EXPECT_EQ(made.size(), 50u);
    EXPECT_EQ(names().size(), 50u);
}

}  // namespace
