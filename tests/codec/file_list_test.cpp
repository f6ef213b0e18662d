// The file list of an archive to be built: its XML form read and written, the current directory,
// and building an archive from it out of a directory of files.
#include <gtest/gtest.h>

#include <string>

#include "codec/archive/archive_builder.h"
#include "codec/archive/jvkop_archive.h"
#include "codec/archive/jvkop_file_list.h"
#include "foundation/file/memory_file.h"
#include "foundation/file/raw_file.h"
#include "tests/support/temp_directory.h"

namespace {

// Expectations are used here because a fatal gtest assertion needs a function returning void; a
// failed save is still reported against the test that called this. The length is passed along, so
// the result does not depend on a terminating zero.
std::string Saved(const JVKOPFileList& list) {
    VMemoryFile file;
    file.Create(0);
    EXPECT_EQ(list.Save(&file), 0);
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), file.GetLength());
}

// Hands back the result of Load unchecked, because one test wants it to fail: 0 for a list that
// was read, 1 for a broken document.
int LoadText(JVKOPFileList* list, const std::string& text) {
    VMemoryFile file;
    file.Open(text.data(), static_cast<std::uint32_t>(text.size()));
    return list->Load(&file);
}

// The list as one line: names, encodings and passwords, directories in brackets.
std::string Shape(const VObjArray<JVKOPFileList::VFileItem>& items) {
    // Directories recurse into their children. A space follows every item, the last one too, so an
    // expected text has one before each closing bracket, as in "dir[x:raw ] ".
    std::string shape;
    for (std::int32_t i = 0; i < items.GetCount(); ++i) {
        const JVKOPFileList::VFileItem& item = *items.GetAt(i);
        shape += item.name.GetText();
        if (item.IsDirectory()) {
            shape += "[" + Shape(item.children) + "]";
        } else {
            shape += ":" + std::string(JVKOPFileList::GetEncodingName(item.encoding));
            // Only a non-empty password adds a slash, so its absence from the line proves that
            // none was loaded.
            if (!item.password.IsEmpty()) shape += std::string("/") + item.password.GetText();
        }
        shape += " ";
    }
    return shape;
}

TEST(ArchiveFileList, LoadingReadsFilesAndDirectoriesWhateverTheCaseOfTheirNames) {
    JVKOPFileList list;
    // Covers what the reader tolerates: element and encoding names in any case, an unknown element
    // that is skipped without failing the load, and an encoding that is unknown ("zip") or left
    // out, both of which become raw.
    ASSERT_EQ(LoadText(&list,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<FILE name=\"a.txt\" encoding=\"JVKOP_Code\"/>\n"
                       "<note name=\"ignored\"/>\n"
                       "<Directory name=\"sub\">\n"
                       "  <file name=\"s.bin\" encoding=\"bshf_crypt\" password=\"pw\"/>\n"
                       "  <directory name=\"deep\"><file name=\"d\" encoding=\"jvkop_crypt\"/></directory>\n"
                       "</Directory>\n"
                       "<file name=\"r\" encoding=\"zip\"/>\n"
                       "<file name=\"\xE5\x90\x8D\"/>\n"),
              0);
    // The UTF-8 name becomes Shift-JIS.
    EXPECT_EQ(Shape(list.GetItems()),
              "a.txt:jvkop_code sub[s.bin:bshf_crypt/pw deep[d:jvkop_crypt ] ] r:raw \x96\xBC:raw ");
}

TEST(ArchiveFileList, SavingWritesEveryItemButNoPasswordAndLoadsBackAlike) {
    JVKOPFileList list;
    ASSERT_EQ(list.AddFile("one", kJVKOPEncodingCodeCrypt, "secret"), 0);
    ASSERT_EQ(list.AddDirectory("dir"), 0);
    // The directory was added as "dir", so this also checks that names are matched without regard
    // to case. The next two files go inside it.
    ASSERT_EQ(list.EnterDirectory("DIR"), 0);
    // The ampersand and the angle brackets have a meaning in XML, so the name only survives the
    // round trip if it is escaped on saving and restored on loading.
    ASSERT_EQ(list.AddFile("two & <three>", kJVKOPEncodingCode, nullptr), 0);
    // One Shift-JIS character whose second byte is 0x5C, the code of the backslash. Handling that
    // looked at single bytes would take it for a path separator.
    ASSERT_EQ(list.AddFile("\x95\x5C", kJVKOPEncodingRaw, nullptr), 0);
    list.LeaveDirectory();
    // An encoding value without a name of its own; after the round trip it is raw.
    ASSERT_EQ(list.AddFile("four", 0x1234, nullptr), 0);
    const std::string text = Saved(list);
    // Neither the value nor the attribute may appear. The loaded list therefore differs from the
    // saved one in this: "one" is still jvkop_crypt but has no password.
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_EQ(text.find("password"), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text;

    JVKOPFileList loaded;
    ASSERT_EQ(LoadText(&loaded, text), 0) << text;
    EXPECT_EQ(Shape(loaded.GetItems()),
              "one:jvkop_crypt dir[two & <three>:jvkop_code \x95\x5C:raw ] four:raw ");
}

TEST(ArchiveFileList, ABrokenDocumentLeavesAnEmptyList) {
    JVKOPFileList list;
    ASSERT_EQ(list.AddFile("kept?", 0, nullptr), 0);
    // The closing tag does not match the open directory. By then "a" is well formed and "kept?" is
    // already in the list, and both must be gone after the failure.
    EXPECT_EQ(LoadText(&list, "<file name=\"a\"/>\n<directory name=\"x\">\n</file>\n</directory>\n"), 1);
    EXPECT_EQ(list.GetItems().GetCount(), 0);
}

TEST(ArchiveFileList, TheCurrentDirectoryMovesByNameAndByPath) {
    JVKOPFileList list;
    list.AddDirectory("a");
    list.EnterDirectory("a");
    list.AddDirectory("b");
    list.EnterDirectory("b");
    list.AddFile("f", 0, nullptr);
    EXPECT_STREQ(list.GetCurrentPath().GetText(), "a\\b\\");
    EXPECT_EQ(list.EnterDirectory("f"), 1);  // a file is no directory
    list.LeaveDirectory();
    list.LeaveDirectory();
    // Two levels were entered and this is the third step up: leaving the root stays at the root.
    list.LeaveDirectory();
    EXPECT_STREQ(list.GetCurrentPath().GetText(), "");
    struct Case {
        const char* path;
        int result;
        const char* reached;
    };
    const Case cases[] = {{"a\\b", 0, "a\\b\\"}, {"A\\B\\", 0, "a\\b\\"},
                          {"\\a", 0, "a\\"},     {"a\\c", 1, "a\\"},
                          {"", 0, ""},           {"b", 1, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(list.SetCurrentPath(c.path), c.result) << c.path;
        EXPECT_STREQ(list.GetCurrentPath().GetText(), c.reached) << c.path;
    }
    list.SetCurrentPath("a\\b");
    // The one item is the file f, so these are the children of the current directory and not those
    // of the root.
    EXPECT_EQ(list.GetCurrentItems().GetCount(), 1);
}

// Source directory and target archive lie side by side in a temporary directory, and the names in
// the list are relative to the source.
class ArchiveBuild : public testing::Test {
protected:
    void SetUp() override {
        directory_.MakeDirectory("data");
        directory_.MakeDirectory("data/sub");
        directory_.WriteFile("data/plain.txt", "plain text");
        directory_.WriteFile("data/sub/coded.txt", std::string(5000, 'x') + "end");
        directory_.WriteFile("data/sub/secret.txt", "for the key holder");
        MakeList();
    }

    void MakeList() {
        // Clearing first lets a test call this again to drop the items it added.
        list_.Clear();
        list_.AddFile("plain.txt", kJVKOPEncodingRaw, nullptr);
        list_.AddDirectory("sub");
        list_.EnterDirectory("sub");
        list_.AddFile("coded.txt", kJVKOPEncodingCode, nullptr);
        list_.AddFile("secret.txt", kJVKOPEncodingCodeCrypt, nullptr);
        // Back to the root, because tests add further files afterwards and expect them beside
        // plain.txt, not in sub.
        list_.LeaveDirectory();
    }

    // Returns null on success; otherwise message_ holds a text about the failure.
    TZKError Build(const char* key) {
        return BuildArchive(list_, Source().c_str(), Target().c_str(), key, &message_);
    }
    std::string Source() const { return directory_.Join("data"); }
    std::string Target() const { return directory_.Join("game.dat"); }

    // Failures come back as texts in parentheses, so that a test can compare every outcome with
    // one EXPECT_EQ. A wrong key counts as "(missing)", just like an absent entry.
    std::string ReadEntry(const char* path, const char* key) {
        VRawFile file;
        if (file.Open(Target().c_str(), kFileRead) != 0) return "(no archive)";
        JVKOPArchive archive;
        if (archive.Open(&file, nullptr) != 0 || archive.DescendFileByPath(path, key, false) != 0)
            return "(missing)";
        std::string text(archive.GetLength(), '\0');
        // Cut to what was really read, so a short read shows up as a difference instead of as
        // trailing zeros.
        text.resize(archive.Read(text.data(), static_cast<std::uint32_t>(text.size())));
        return text;
    }

    TempDirectory directory_;
    JVKOPFileList list_;
    VString message_;
};

TEST_F(ArchiveBuild, TheArchiveHoldsEveryListedFileAndReplacesTheTargetWhenComplete) {
    directory_.WriteFile("game.dat", "an older archive");
    ASSERT_EQ(Build("build-key"), nullptr) << message_.GetText();
    EXPECT_EQ(ReadEntry("plain.txt", nullptr), "plain text");
    EXPECT_EQ(ReadEntry("sub\\coded.txt", nullptr), std::string(5000, 'x') + "end");
    EXPECT_EQ(ReadEntry("sub\\secret.txt", "build-key"), "for the key holder");
    EXPECT_EQ(ReadEntry("sub\\secret.txt", "another"), "(missing)");
    // The archive is written under the target's name with ".building" added, and nothing of that
    // name may remain.
    EXPECT_FALSE(directory_.Exists("game.dat.building"));
}

TEST_F(ArchiveBuild, AFailedBuildLeavesTheTargetAsItWasAndNoTemporaryFile) {
    struct Case {
        const char* what;
        const char* name;  // added to the root
        const char* key;
    };
    // In the separator case the file does exist as coded.txt in sub, so the name itself is
    // refused; "../game.dat" would lead from the source directory to the target. The last case
    // adds no file: secret.txt is scrambled and has no password of its own, so an empty key cannot
    // serve it.
    const Case cases[] = {
        {"a name leading up", "..", "k"},
        {"a name with a separator", "sub\\coded.txt", "k"},
        {"a name with a slash", "../game.dat", "k"},
        {"a name on a drive", "C:boot", "k"},
        {"an empty name", "", "k"},
        {"a missing source file", "absent.txt", "k"},
        {"a scrambled entry without a key", nullptr, ""},
    };
    for (const Case& c : cases) {
        // Target and list are set up anew for each case, or an item refused in one case would make
        // all later ones fail too.
        directory_.WriteFile("game.dat", "the previous archive");
        MakeList();
        if (c.name != nullptr) list_.AddFile(c.name, kJVKOPEncodingRaw, nullptr);
        EXPECT_NE(Build(c.key), nullptr) << c.what;
        EXPECT_FALSE(message_.IsEmpty()) << c.what;
        EXPECT_EQ(directory_.ReadFile("game.dat"), "the previous archive") << c.what;
        EXPECT_FALSE(directory_.Exists("game.dat.building")) << c.what;
    }
}

TEST_F(ArchiveBuild, AnItemsOwnPasswordScramblesItInsteadOfTheKey) {
    // Works on the list from SetUp, whose secret.txt still takes the build key, so both kinds of
    // key are used in one archive.
    list_.AddFile("own.txt", kJVKOPEncodingCrypt, "own-password");
    directory_.WriteFile("data/own.txt", "mine");
    ASSERT_EQ(Build("build-key"), nullptr) << message_.GetText();
    EXPECT_EQ(ReadEntry("own.txt", "own-password"), "mine");
    EXPECT_EQ(ReadEntry("own.txt", "build-key"), "(missing)");
}

}  // namespace
