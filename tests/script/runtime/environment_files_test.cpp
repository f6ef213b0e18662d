// Opening files through the environment: the search list of directories and archives, downloads
// by URL, and the save directory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/runtime/environment/environment.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/script/runtime/environment_test_support.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace environment_test;

constexpr std::uint32_t kRead = 0x12;
constexpr std::uint32_t kCreateWrite = 0x07;

std::u16string WidePath(const std::string& path) {
    return Wide(VWideString::VWideStringFromNarrowText(path.c_str(), -1));
}

class EnvironmentFilesTest : public testing::Test {
protected:
    void SetUp() override {
        root_.MakeDirectory("A");
        root_.MakeDirectory("B");
        root_.MakeDirectory("save");
        environment_.SetBaseDirectory(root_.Path().c_str(), nullptr);
        environment_.SetSaveDirectory((root_.Path() + "/save").c_str());
    }
    std::string Path(const std::string& relative) const { return root_.Join(relative); }
    std::string Open(const char* name, std::uint32_t flags = kRead) {
        return OpenAndRead(environment_, name, flags);
    }
    // Creates the file through the environment and writes the text into it.
    bool Write(const char* name, const std::string& text) {
        std::unique_ptr<TZKFileObject> file(environment_.OpenFile(name, kCreateWrite));
        if (!file) return false;
        return file->Write(text.data(), static_cast<std::uint32_t>(text.size())) == text.size();
    }

    FakeServices services_;
    TempDirectory root_;
    VQSEnvironment environment_;
};

// Entries are tried in the order they were added; the save directory comes last.
TEST_F(EnvironmentFilesTest, SearchOrder) {
    root_.WriteFile("A/a.txt", "A a");
    root_.WriteFile("A/all.txt", "A all");
    root_.WriteFile("B/x.txt", "B x");
    root_.WriteFile("B/b.txt", "B b");
    root_.WriteFile("B/all.txt", "B all");
    root_.WriteFile("save/s.txt", "save s");
    root_.WriteFile("save/all.txt", "save all");
    root_.WriteFile("X.arc", ArchiveBytes({"x.txt=X x", "all.txt=X all", "dir\\deep.txt=X deep"}));
    EXPECT_EQ(environment_.AddSearchDirectory(u"$(CURRENT)/A"), 0);
    EXPECT_EQ(environment_.AddArchive(u"$(CURRENT)/X.arc", ""), 0);
    EXPECT_EQ(environment_.AddSearchDirectory(WidePath(Path("B") + "\\").c_str()), 0);
    struct Case {
        const char* name;
        const char* contents;
    };
    const Case cases[] = {
        {"a.txt", "A a"},    {"all.txt", "A all"},   {"x.txt", "X x"},           {"b.txt", "B b"},
        {"s.txt", "save s"}, {"none.txt", "<null>"}, {"dir/deep.txt", "X deep"}, {"DIR\\Deep.TXT", "X deep"},
    };
    for (const Case& c : cases) EXPECT_EQ(Open(c.name), c.contents) << c.name;
    EXPECT_EQ(FakeArchive::opened, 1);  // an open archive stays open between lookups
}

// Scripts written for a case-blind file system find their files.
TEST_F(EnvironmentFilesTest, NamesIgnoreCaseThroughThePlatform) {
    root_.MakeDirectory("A/data");
    root_.WriteFile("A/data/img.PNG", "picture");
    environment_.AddSearchDirectory(WidePath(Path("A")).c_str());
    EXPECT_EQ(Open("Data\\IMG.png"), "picture");
    EXPECT_EQ(Open("data/img.png"), "picture");
}

// A name that begins with a separator is opened as it is by every directory entry.
TEST_F(EnvironmentFilesTest, AbsoluteNamesInDirectoryEntries) {
    root_.WriteFile("elsewhere.txt", "outside");
    environment_.AddSearchDirectory(WidePath(Path("A")).c_str());
    EXPECT_EQ(Open(Path("elsewhere.txt").c_str()), "outside");
}

// With write access only the save directory is used, even for a name found along the search list.
TEST_F(EnvironmentFilesTest, WritesGoToTheSaveDirectory) {
    root_.WriteFile("A/data.sav", "old");
    environment_.AddSearchDirectory(WidePath(Path("A")).c_str());
    ASSERT_TRUE(Write("data.sav", "new"));
    EXPECT_EQ(root_.ReadFile("save/data.sav"), "new");
    EXPECT_EQ(root_.ReadFile("A/data.sav"), "old");
    EXPECT_EQ(Open("data.sav"), "old");             // reads find the search list first
    ASSERT_TRUE(Write("slot/1/data.sav", "deep"));  // the directories are made
    EXPECT_EQ(root_.ReadFile("save/slot/1/data.sav"), "deep");
}

// What is written through the save directory stays inside it: a name that would lead out keeps
// only its file name, and one without a file name opens nothing.
TEST_F(EnvironmentFilesTest, SaveDirectoryContainsWhatIsWrittenThroughIt) {
    const std::string absolute = Path("abs.txt");
    struct Case {
        std::string name;
        const char* inside;  // where the file lands, relative to the save directory; null: nowhere
    };
    const Case cases[] = {
        {"../escape1.txt", "escape1.txt"},
        {"..\\..\\escape2.txt", "escape2.txt"},
        {"sub/../../escape3.txt", "escape3.txt"},
        {"sub/..", nullptr},
        {"..", nullptr},
        {"/", nullptr},
        {absolute, "abs.txt"},
        {"C:\\Windows\\win.txt", "win.txt"},
        {"http://host/file.txt", "file.txt"},  // with write access a URL is only a name
        {"kept/inner.txt", "kept/inner.txt"},
        {"./dot.txt", "dot.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Write(c.name.c_str(), "data"), c.inside != nullptr) << c.name;
        if (c.inside != nullptr) {
            EXPECT_EQ(root_.ReadFile(std::string("save/") + c.inside), "data") << c.name;
        }
    }
    for (const char* outside : {"escape1.txt", "escape2.txt", "escape3.txt", "abs.txt", "win.txt"}) {
        EXPECT_FALSE(root_.Exists(outside)) << outside;
    }
    // Reads are held to the save directory the same way.
    root_.WriteFile("secret.txt", "secret");
    EXPECT_EQ(Open("../secret.txt"), "<null>");
}

// When other directories are accepted, the name decides where the file goes.
TEST_F(EnvironmentFilesTest, AcceptedOtherDirectories) {
    environment_.SetAcceptOtherDirectory(true);
    ASSERT_TRUE(Write("../beside.txt", "beside"));
    EXPECT_EQ(root_.ReadFile("beside.txt"), "beside");
    const std::string absolute = Path("A/absolute.txt");
    ASSERT_TRUE(Write(absolute.c_str(), "absolute"));
    EXPECT_EQ(root_.ReadFile("A/absolute.txt"), "absolute");
}

TEST_F(EnvironmentFilesTest, ArchivesAddedOnceAndRetried) {
    const std::u16string path = WidePath(Path("late.arc"));
    // A missing archive stays listed and is opened as soon as it can be.
    EXPECT_EQ(environment_.AddArchive(path.c_str(), ""), 1);
    ASSERT_EQ(environment_.GetSearchEntryCount(), 1);
    EXPECT_EQ(Open("m.txt"), "<null>");
    root_.WriteFile("late.arc", ArchiveBytes({"m.txt=member"}));
    EXPECT_EQ(Open("m.txt"), "member");
    // The same path in other case adds nothing.
    const std::u16string upper = WidePath(Path("LATE.ARC"));
    EXPECT_EQ(environment_.AddArchive(upper.c_str(), "other"), 0);
    EXPECT_EQ(environment_.GetSearchEntryCount(), 1);
    // A file that is no archive does not open.
    root_.WriteFile("plain.arc", "not an archive");
    EXPECT_EQ(environment_.AddArchive(WidePath(Path("plain.arc")).c_str(), ""), 1);
    EXPECT_FALSE(environment_.GetSearchEntry(1)->IsOpen());
    EXPECT_EQ(FakeArchive::opened, 1);
}

TEST_F(EnvironmentFilesTest, ArchiveMembersUseTheKeyAndReadOnTheirOwn) {
    root_.WriteFile("k.arc", ArchiveBytes({"hidden.txt:secret=hidden"}));
    ASSERT_EQ(environment_.AddArchive(WidePath(Path("k.arc")).c_str(), "secret"), 0);
    EXPECT_EQ(Open("hidden.txt"), "hidden");
    std::unique_ptr<TZKFileObject> first(environment_.OpenFile("hidden.txt", kRead));
    std::unique_ptr<TZKFileObject> second(environment_.OpenFile("hidden.txt", kRead));
    ASSERT_TRUE(first && second);
    EXPECT_NE(dynamic_cast<FakeArchive*>(first->GetUnderlyingFile()), nullptr);
    char c;
    ASSERT_EQ(first->Read(&c, 1), 1u);
    EXPECT_EQ(ReadAll(second.get()), "hidden");
}

// Until the archive reader is registered, no archive opens.
TEST(EnvironmentArchivesTest, NoReaderNoArchive) {
    FakeServices services(false);
    TempDirectory root;
    root.WriteFile("x.arc", ArchiveBytes({"m.txt=member"}));
    VQSEnvironment environment;
    EXPECT_EQ(environment.AddArchive(
                  Wide(VWideString::VWideStringFromNarrowText(root.Join("x.arc").c_str(), -1)).c_str(), ""),
              1);
    EXPECT_EQ(OpenAndRead(environment, "m.txt"), "<null>");
}

TEST_F(EnvironmentFilesTest, Downloads) {
    environment_.SetSaveDirectory((root_.Path() + "/new/save").c_str());
    EXPECT_EQ(Open("http://host/x"), "http http://host/x");
    EXPECT_EQ(Open("ftp://host/y"), "ftp ftp://host/y");
    EXPECT_EQ(FakeSession::made, 0);
    EXPECT_EQ(Open("https://host/z"), "https https://host/z");
    EXPECT_EQ(Open("https://host/w"), "https https://host/w");
    // One session, cached in the save directory's "temp", whose leading directories are made.
    EXPECT_EQ(FakeSession::made, 1);
    EXPECT_EQ(FakeSession::cacheDirectory, root_.Path() + "/new/save\\temp");
    EXPECT_TRUE(root_.Exists("new/save"));
    // Schemes compare exactly: anything else is a name to search.
    root_.WriteFile("new/save/x", "saved x");
    EXPECT_EQ(Open("HTTP://host/x"), "saved x");
    environment_.Clear();
    EXPECT_EQ(FakeSession::deleted, 1);
    EXPECT_EQ(environment_.GetInternetSession(), nullptr);
}

// Until the network subsystem registers its downloads, URLs open nothing and are not searched.
TEST(EnvironmentDownloadsTest, NoNetworkNoDownload) {
    FakeServices services(false);
    TempDirectory root;
    root.WriteFile("x", "a file");  // what the names would find as plain names
    VQSEnvironment environment;
    environment.SetSaveDirectory(root.Path().c_str());
    for (const char* url : {"http://host/x", "https://host/x", "ftp://host/x"}) {
        EXPECT_EQ(OpenAndRead(environment, url), "<null>") << url;
    }
    EXPECT_EQ(environment.GetInternetSession(), nullptr);
}

// A context with an environment opens every file through it.
TEST_F(EnvironmentFilesTest, ContextsOpenThroughTheEnvironment) {
    root_.WriteFile("A/found.txt", "found");
    environment_.AddSearchDirectory(WidePath(Path("A")).c_str());
    VQSContext context;
    context.SetEnvironment(&environment_);
    std::unique_ptr<TZKFileObject> file(context.OpenFile(u"found.txt", kRead));
    EXPECT_EQ(ReadAll(file.get()), "found");
    std::unique_ptr<TZKFileObject> written(context.OpenFile(u"../out.txt", kCreateWrite));
    ASSERT_TRUE(written);
    EXPECT_TRUE(root_.Exists("save/out.txt"));
}

}  // namespace
