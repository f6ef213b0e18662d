/*
 * Checks how narrow paths, written with either separator and in any case, are matched to entries
 * of a case-sensitive disk whose names are UTF-8. The fixture builds a small tree in a temporary
 * directory, and its tests send paths through ResolvePath, which returns success and hands back
 * the disk spelling through its last argument. GetFullPath is checked as work on text alone, with
 * paths that need not exist. One test moves the current directory of the whole process and has to
 * put it back.
 */
#include "platform/path.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_directory.h"

namespace {

// data/img.PNG, data/Sub/x.txt, 表示/a.txt (the first character's trail byte is 0x5C), upper/, UPPER/.
class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.MakeDirectory("data/Sub");
        dir.WriteFile("data/img.PNG", "png");
        dir.WriteFile("data/Sub/x.txt", "x");
        dir.MakeDirectory(Utf8(u8"表示"));
        dir.WriteFile(Utf8(u8"表示/a.txt"), "a");
        dir.MakeDirectory("upper");
        dir.MakeDirectory("UPPER");
    }
    // The backslash after the temporary directory makes the tests with full paths mix separators:
    // "/" inside the directory's own path, "\" before the relative part.
    std::string Narrow(const std::string& relative) const { return dir.Path() + "\\" + relative; }
    TempDirectory dir;
};

}  // namespace

TEST_F(PathTest, FindsExistingEntriesWithoutRegardToCase) {
    struct Case {
        const char* written;
        bool forCreate;
        std::string expected;  // relative disk path, empty when nothing fits
    };
    const Case cases[] = {
        {"data\\img.PNG", false, "data/img.PNG"},
        {"Data\\IMG.png", false, "data/img.PNG"},
        {"DATA/sub\\X.TXT", false, "data/Sub/x.txt"},
        {"data\\.\\Sub\\..\\img.png", false, "data/img.PNG"},
        {"data\\missing\\..\\img.png", false, "data/img.PNG"},  // ".." is taken away by the text
        {"表示\\a.txt", false, Utf8(u8"表示/a.txt")},
        {"表示\\A.TXT", false, Utf8(u8"表示/a.txt")},
        {"Upper", false, "UPPER"},  // two matches: the first in byte order
        {"data\\new.txt", false, ""},
        {"nothing\\img.png", false, ""},
        {"Data\\New.txt", true, "data/New.txt"},  // a new name is taken as written
        {"DATA\\IMG.PNG", true, "data/img.PNG"},  // an existing one keeps its disk name
        {"nothing\\new.txt", true, ""},           // only the last component may be new
    };
    for (const Case& c : cases) {
        std::string disk;
        const bool found = platform::ResolvePath(Narrow(c.written).c_str(), c.forCreate, &disk);
        // An empty expectation stands for failure, so the table needs no separate result column.
        // The disk name is compared only on success.
        EXPECT_EQ(found, !c.expected.empty()) << c.written;
        if (found) {
            EXPECT_EQ(disk, dir.Join(c.expected)) << c.written;
        }
    }
}

TEST_F(PathTest, DriveLettersAndEmptyPathsNameNothing) {
    // Creation is allowed here, so a missing last component alone would not be refused; "Z:" fails
    // for its drive letter. A failed call leaves the output string as it was.
    for (const char* written : {"C:\\data\\img.png", "c:data", "Z:", ""}) {
        std::string disk = "unchanged";
        EXPECT_FALSE(platform::ResolvePath(written, true, &disk)) << written;
        EXPECT_EQ(disk, "unchanged");
    }
    EXPECT_FALSE(platform::ResolvePath(nullptr, false, nullptr));
}

TEST_F(PathTest, RelativePathsStartAtTheCurrentDirectory) {
    // The current directory belongs to the process, so it is saved here and restored below for the
    // tests that follow.
    const std::string saved = platform::GetCurrentDirectory();
    ASSERT_TRUE(platform::SetCurrentDirectory(Narrow("DATA").c_str()));
    EXPECT_EQ(platform::GetCurrentDirectory(), dir.Join("data"));
    std::string disk;
    ASSERT_TRUE(platform::ResolvePath("SUB\\x.txt", false, &disk));
    // A relative path stays relative: only the case and the separators change, and the current
    // directory is not put in front.
    EXPECT_EQ(disk, "Sub/x.txt");
    ASSERT_TRUE(platform::ResolvePath("..\\表示\\a.txt", false, &disk));
    EXPECT_EQ(disk, Utf8(u8"../表示/a.txt"));
    // No data/x.txt exists, only data/Sub/x.txt. The full path is still given, because "sub\.." is
    // cancelled in the text without looking at the disk.
    EXPECT_EQ(platform::GetFullPath("sub\\..\\x.txt"), dir.Join("data/x.txt"));
    EXPECT_TRUE(platform::SetCurrentDirectory(saved.c_str()));
    EXPECT_FALSE(platform::SetCurrentDirectory(Narrow("nothing").c_str()));
}

TEST(FullPath, TakesDotsAwayAndUsesSlashes) {
    struct Case {
        const char* written;
        const char* full;
    };
    // Surplus ".." at the root is dropped, a trailing separator is kept as "/", and a path with a
    // drive letter comes back unchanged, dots included.
    const Case cases[] = {
        {"\\a\\b\\..\\c.txt", "/a/c.txt"},
        {"/a/./b//c", "/a/b/c"},
        {"\\..\\..\\x", "/x"},
        {"\\a\\dir\\", "/a/dir/"},
        {"\\表\\x", "/表/x"},  // the trail byte 0x5C of the first character does not separate
        {"C:\\x\\..\\y", "C:\\x\\..\\y"},
        {"\\", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::GetFullPath(c.written), c.full) << c.written;
}
