#include "platform/linux/download_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "detail/download_names.h"

namespace {

namespace fs = std::filesystem;

struct Numbered {
    std::string name;
    int number;
    std::string expected;
};

class NumberedName : public testing::TestWithParam<Numbered> {};

TEST_P(NumberedName, PutsTheNumberBeforeTheLastExtension) {
    EXPECT_EQ(host::numbered_name(GetParam().name, GetParam().number), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, NumberedName,
                         testing::Values(Numbered{"rapport.csv", 0, "rapport.csv"},
                                         Numbered{"rapport.csv", 1, "rapport (1).csv"},
                                         Numbered{"rapport.csv", 12, "rapport (12).csv"},
                                         Numbered{"archive.tar.gz", 1, "archive.tar (1).gz"},
                                         Numbered{"LISEZMOI", 2, "LISEZMOI (2)"},
                                         Numbered{".profile", 1, ".profile (1)"},
                                         Numbered{"élève à noter.pdf", 3,
                                                  "élève à noter (3).pdf"}));

TEST(DownloadName, KeepsAPlainNameAndRefusesWhatIsNone) {
    EXPECT_EQ(host::download_name("rapport.csv"), "rapport.csv");
    EXPECT_EQ(host::download_name("evil name.txt"), "evil name.txt");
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
    void SetUp() override {
        std::string pattern = (fs::path{testing::TempDir()} / "downloads-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path file(std::string_view name, std::string_view content) const {
        const auto path = folder_ / name;
        std::ofstream{path, std::ios::binary} << content;
        return path;
    }
    static std::string content(const fs::path& path) {
        std::ifstream in{path, std::ios::binary};
        return {std::istreambuf_iterator<char>{in}, {}};
    }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator{folder_}) {
            found.insert(entry.path().filename().string());
        }
        return found;
    }

    fs::path folder_;
};

TEST_F(DownloadFiles, ReservesTheFirstFreeNameAndLeavesTakenOnesAlone) {
    file("rapport.csv", "ancien");
    file("rapport (1).csv", "ancien aussi");
    // A link to nowhere takes its name too: it is not followed.
    fs::create_symlink(folder_ / "cible", folder_ / "rapport (2).csv");

    auto reserved = host::reserve_free_name(folder_ / "rapport.csv");
    ASSERT_TRUE(reserved) << reserved.error().message;
    EXPECT_EQ(reserved->path(), folder_ / "rapport (3).csv");
    EXPECT_EQ(fs::file_size(reserved->path()), 0u);
    EXPECT_EQ(content(folder_ / "rapport.csv"), "ancien");
    EXPECT_EQ(content(folder_ / "rapport (1).csv"), "ancien aussi");
    EXPECT_FALSE(fs::exists(folder_ / "cible"));

    // A free name is taken as it is.
    auto free = host::reserve_free_name(folder_ / "notes.txt");
    ASSERT_TRUE(free);
    EXPECT_EQ(free->path(), folder_ / "notes.txt");
}

TEST_F(DownloadFiles, AFolderThatIsMissingIsAnErrorThatNamesIt) {
    auto reserved = host::reserve_free_name(folder_ / "absent" / "rapport.csv");
    ASSERT_FALSE(reserved);
    EXPECT_NE(reserved.error().message.find((folder_ / "absent" / "rapport.csv").string()),
              std::string::npos)
        << reserved.error().message;
}

TEST_F(DownloadFiles, TheTemporaryTakesTheReservedPlace) {
    auto reserved = host::reserve_free_name(folder_ / "rapport.csv");
    auto temporary = host::create_temporary(folder_);
    ASSERT_TRUE(reserved && temporary);
    EXPECT_TRUE(temporary->filename().string().starts_with("."));
    file(temporary->filename().string(), "données");

    auto placed = host::move_into_place(*temporary, *reserved);
    ASSERT_TRUE(placed) << placed.error().message;
    EXPECT_EQ(*placed, folder_ / "rapport.csv");
    EXPECT_EQ(content(*placed), "données");
    EXPECT_EQ(names(), std::set<std::string>{"rapport.csv"});
}

TEST_F(DownloadFiles, AFileThatTookTheReservedNameMeanwhileIsKept) {
    auto reserved = host::reserve_free_name(folder_ / "rapport.csv");
    auto temporary = host::create_temporary(folder_);
    ASSERT_TRUE(reserved && temporary);
    file(temporary->filename().string(), "téléchargé");
    // Someone else saves a file of that name while the download runs.
    fs::remove(reserved->path());
    file("rapport.csv", "à garder");

    auto placed = host::move_into_place(*temporary, *reserved);
    ASSERT_TRUE(placed) << placed.error().message;
    EXPECT_EQ(*placed, folder_ / "rapport (1).csv");
    EXPECT_EQ(content(*placed), "téléchargé");
    EXPECT_EQ(content(folder_ / "rapport.csv"), "à garder");
    EXPECT_EQ(names(), (std::set<std::string>{"rapport.csv", "rapport (1).csv"}));

    // Releasing the old reservation now leaves that file alone too.
    host::release(*reserved);
    EXPECT_EQ(content(folder_ / "rapport.csv"), "à garder");
}

TEST_F(DownloadFiles, ReleaseRemovesOnlyTheHostsOwnEmptyFile) {
    auto reserved = host::reserve_free_name(folder_ / "rapport.csv");
    ASSERT_TRUE(reserved);
    host::release(*reserved);
    EXPECT_TRUE(names().empty());
}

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
