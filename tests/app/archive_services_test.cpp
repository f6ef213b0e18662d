// Archives on the file search list, read through the reader the program installs: members of
// every encoding open by name and read on their own, and a script image runs from an archive.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/archive_services.h"
#include "codec/archive/archive_builder.h"
#include "codec/archive/jvkop_directory.h"
#include "script/runtime/environment/environment.h"
#include "tests/app/app_test_support.h"
#include "tests/app/process_runner.h"
#include "tests/support/temp_directory.h"

namespace {

// A null file gives the text "(none)", so a member that did not open shows up as a mismatch in the
// caller's comparison and not as a crash.
std::string ReadAll(TZKFileObject* file) {
    std::string text;
    if (file == nullptr) return "(none)";
    char step[256];
    // Read returns the number of bytes it delivered and 0 at the end. The piece is appended with
    // that count because the buffer has no terminator and the last piece can be shorter than 256
    // bytes.
    for (std::uint32_t n; (n = file->Read(step, sizeof step)) != 0;) text.append(step, n);
    return text;
}

// The environment services are static and so shared by the whole test program. The fixture swaps
// in the archive services for the length of one test and puts the earlier ones back.
class ArchiveServices : public testing::Test {
protected:
    void SetUp() override {
        // This copy has to be taken before the installation, or TearDown would put back the
        // archive services themselves.
        saved_ = VQSEnvironment::GetServices();
        InstallArchiveServices();
    }
    void TearDown() override { VQSEnvironment::SetServices(saved_); }

    // Builds the archive from files below "data", each item given as name, encoding and text.
    void Build(const char* target, const JVKOPFileList& list, const char* key) {
        // The builder fills the message when it fails. The assertion leaves Build alone and not
        // the calling test, so after a failed build the test goes on and fails again where it uses
        // the archive.
        VString message;
        ASSERT_EQ(BuildArchive(list, directory_.Join("data").c_str(), directory_.Join(target).c_str(), key,
                               &message),
                  nullptr)
            << message.GetText();
    }

    // As a fixture member the directory outlives the locals of a test body, so environments and
    // open members are gone before it is.
    TempDirectory directory_;
    VQSEnvironmentServices saved_;
};

// Four members, one for each encoding name, are packed into one archive and opened through the
// environment while a second member is open beside them.
TEST_F(ArchiveServices, MembersOfEveryEncodingOpenByPathAndReadOnTheirOwn) {
    directory_.MakeDirectory("data");
    directory_.MakeDirectory("data/text");
    // Each string serves as the encoding's name, the member's file name and the end of its
    // content, so a mixed-up member or encoding shows in the text that is read.
    const char* const encodings[] = {"raw", "jvkop_code", "bshf_crypt", "jvkop_crypt"};
    JVKOPFileList list;
    // Entering the directory makes the files added afterwards its entries; they are found later as
    // text/raw and so on.
    list.AddDirectory("text");
    list.EnterDirectory("text");
    for (const char* encoding : encodings) {
        directory_.WriteFile(std::string("data/text/") + encoding, std::string("stored as ") + encoding);
        list.AddFile(
            encoding,
            JVKOPFileList::GetEncodingCode(VWideString::VWideStringFromNarrowText(encoding, -1).GetText()),
            nullptr);
    }
    // The key given here has to be the one passed to AddArchive below.
    Build("game.dat", list, "k");

    VQSEnvironment environment;
    // The base directory is what $(CURRENT) stands for in the archive paths that follow.
    environment.SetBaseDirectory(directory_.Path().c_str(), nullptr);
    ASSERT_EQ(environment.AddArchive(u"$(CURRENT)/game.dat", "k"), 0);
    for (const char* encoding : encodings) {
        for (const char* separator : {"/", "\\"}) {
            // The directory was stored as "text". Asking for "TEXT" with either separator shows
            // that the lookup ignores case and takes a slash and a backslash alike.
            const std::string name = std::string("TEXT") + separator + encoding;
            std::unique_ptr<TZKFileObject> member(
                environment.OpenFile(name.c_str(), kFileRead | kFileShareRead));
            ASSERT_NE(member, nullptr) << name;
            // A second member opened meanwhile does not disturb the first.
            std::unique_ptr<TZKFileObject> other(
                environment.OpenFile("text/raw", kFileRead | kFileShareRead));
            // The length is that of the decoded content: for raw it is 10 characters of "stored as
            // " and 3 of the name, 13 in all.
            EXPECT_EQ(member->GetLargeLength(), std::string("stored as ").size() + std::strlen(encoding))
                << name;
            // In the round for raw, both objects stand for the same entry, and each still has to
            // deliver the whole text from its own position.
            EXPECT_EQ(ReadAll(member.get()), std::string("stored as ") + encoding) << name;
            EXPECT_EQ(ReadAll(other.get()), "stored as raw");
        }
    }
    // An unknown member gives null. So does a path with "..", although it would lead to an
    // existing member if it were resolved.
    EXPECT_EQ(environment.OpenFile("text/missing", kFileRead), nullptr);
    EXPECT_EQ(environment.OpenFile("text/../text/raw", kFileRead), nullptr);
    // The same archive is listed once; a file that is no archive does not open.
    EXPECT_EQ(environment.AddArchive(u"$(CURRENT)/GAME.DAT", "k"), 0);
    // The file exists, so the 1 below comes from its content and not from a failed search for the
    // file.
    directory_.WriteFile("plain.txt", "no archive");
    EXPECT_EQ(environment.AddArchive(u"$(CURRENT)/plain.txt", "k"), 1);
}

TEST_F(ArchiveServices, AConfiguredProgramRunsItsImageFromAnArchiveAndAddsArchivesAtRunTime) {
    directory_.MakeDirectory("data");
    directory_.MakeDirectory("data/bin");
    // The image is written below "data", where Build takes its files from. The program starts one
    // level higher, where there is no bin/game.img on disk, so it can come from the archive alone.
    ASSERT_TRUE(app_test::WriteImage(
        directory_.Join("data/bin/game.img"),
        u"Function main(Array args)\n"
        u"  Return String(100 + OpenToAddArchiveFile(\"$(CURRENT)/extra.dat\", \"other\") * 10 + "
        u"OpenToAddArchiveFile(\"$(CURRENT)/missing.dat\", \"other\"))\n"
        u"EndFunc\n"));
    JVKOPFileList list;
    list.AddDirectory("bin");
    list.EnterDirectory("bin");
    list.AddFile("game.img", kJVKOPEncodingCodeCrypt, nullptr);
    Build("game.dat", list, "game-key");
    // This archive holds a directory entry and no file, which is enough for it to open at run
    // time.
    JVKOPFileList extra;
    extra.AddDirectory("bin");
    Build("extra.dat", extra, "other");
    // The key in the configuration must match the one game.dat was built with, since the image in
    // it is stored with the crypt encoding.
    directory_.WriteFile(
        "game.xml",
        "<script src=\"bin/game.img\"><archive path=\"$(CURRENT)/game.dat\" key=\"game-key\"/></script>\n");

    // The program runs as a child in the temporary directory, which also serves as its runtime
    // directory, apart from other running copies.
    const ProcessResult run =
        RunProcess({{QURELLO_DRAVEL, "game.xml"},
                    directory_.Path(),
                    {{"XDG_RUNTIME_DIR", directory_.Path()}, {"QURELLO_DUMP_FILE", ""}}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "101\n");  // 0 for the archive, 1 for the missing one
}

// The packager compiles a configured source; the source and what it includes come from the
// configuration's archive, and the packaged program needs neither.
TEST_F(ArchiveServices, APackagedSourceAndItsIncludeComeFromTheConfiguredArchive) {
    directory_.MakeDirectory("data");
    directory_.MakeDirectory("data/lib");
    // The sources lie below "data" too, so neither main.qs nor lib/helper.qs can be found on disk
    // from the configuration's directory.
    directory_.WriteFile(
        "data/main.qs",
        "Include \"lib/helper.qs\"\nFunction main(Array args)\n  Return Helper(\"archive\")\nEndFunc\n");
    directory_.WriteFile("data/lib/helper.qs",
                         "Function Helper(String from)\n  Return \"included from the \" + from\nEndFunc\n");
    JVKOPFileList list;
    // main.qs is added before lib is entered, which keeps it at the archive's root; helper.qs,
    // added afterwards, becomes lib/helper.qs.
    list.AddFile("main.qs", kJVKOPEncodingCode, nullptr);
    list.AddDirectory("lib");
    list.EnterDirectory("lib");
    list.AddFile("helper.qs", kJVKOPEncodingCodeCrypt, nullptr);
    Build("source.dat", list, "source-key");
    directory_.WriteFile(
        "game.xml",
        "<script src=\"main.qs\"><archive path=\"$(CURRENT)/source.dat\" key=\"source-key\"/></script>\n");
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"XDG_RUNTIME_DIR", directory_.Path()}, {"QURELLO_DUMP_FILE", ""}};
    const ProcessResult package =
        RunProcess({{QURELLO_DRAVEL, "--package", "game.xml", "packaged"}, directory_.Path(), environment});
    // The test stops here on failure, because the rename below throws when there is no packaged
    // file.
    ASSERT_EQ(package.status, 0) << package.err;
    directory_.MakeDirectory("shipped");
    // In its new directory the program has neither the configuration nor source.dat beside it.
    std::filesystem::rename(directory_.Join("packaged"), directory_.Join("shipped/game"));
    const ProcessResult run = RunProcess({{directory_.Join("shipped/game")}, directory_.Path(), environment});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "included from the archive\n");
}

TEST_F(ArchiveServices, TheArchiveToolBuildsFromAFileListWithTheKeyFromTheEnvironment) {
    directory_.MakeDirectory("data");
    directory_.MakeDirectory("data/voice");
    directory_.WriteFile("data/voice/line.txt", "spoken");
    directory_.WriteFile(
        "data/list.xml",
        "<directory name=\"voice\"><file name=\"line.txt\" encoding=\"jvkop_crypt\"/></directory>\n");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* key;  // null: the variable is removed
        int status;
    };
    const std::string list = directory_.Join("data/list.xml");
    const std::string target = directory_.Join("voice.dat");
    // The successful case has to come last. Its voice.dat stays in the directory, and the check in
    // the loop expects no such file after a failing case.
    const Case cases[] = {
        {"no key for a scrambled entry", {"--archive", list, target}, nullptr, 1},
        {"a missing list", {"--archive", directory_.Join("none.xml"), target}, "k", 1},
        {"a missing argument", {"--archive", list}, "k", 1},
        {"a key", {"--archive", list, target}, "tool-key", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {QURELLO_DRAVEL};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // A null key is handed over as an empty value.
        const ProcessResult run = RunProcess(
            {arguments, directory_.Path(), {{"QURELLO_ARCHIVE_KEY", c.key != nullptr ? c.key : ""}}});
        EXPECT_EQ(run.status, c.status) << c.what << run.err;
        // A failing run has to say something on the error output, and a successful one must leave
        // it empty.
        EXPECT_EQ(run.err.empty(), c.status == 0) << c.what << run.err;
        EXPECT_EQ(directory_.Exists("voice.dat"), c.status == 0) << c.what;
    }
    VQSEnvironment environment;
    environment.SetBaseDirectory(directory_.Path().c_str(), nullptr);
    // Opening the archive with the same key shows that the tool took it from the variable.
    ASSERT_EQ(environment.AddArchive(u"$(CURRENT)/voice.dat", "tool-key"), 0);
    std::unique_ptr<TZKFileObject> member(environment.OpenFile("voice/line.txt", kFileRead));
    EXPECT_EQ(ReadAll(member.get()), "spoken");
}

}  // namespace
