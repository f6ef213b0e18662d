/*
 * Runs the path functions on a real temporary directory and checks their effect through
 * TempDirectory. Names passed to the platform are Shift-JIS, match without regard to case and may
 * use either slash, while the names on disk are checked as UTF-8. Each test has its own directory,
 * but the steps inside a test build on one another.
 */
#include "platform/directory.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_directory.h"

using platform::PathKind;

TEST(Directory, KindsCreationAndRemoval) {
    TempDirectory dir;
    dir.WriteFile("File.txt", "12345");
    const std::string base = dir.Path() + "\\";
    EXPECT_EQ(platform::GetPathKind((base + "file.TXT").c_str()), PathKind::kFile);
    EXPECT_EQ(platform::GetPathKind(dir.Path().c_str()), PathKind::kDirectory);
    EXPECT_EQ(platform::GetPathKind((base + "none").c_str()), PathKind::kMissing);
    // A drive root counts as missing, not as a directory.
    EXPECT_EQ(platform::GetPathKind("C:\\"), PathKind::kMissing);

    EXPECT_TRUE(platform::CreateDirectory((base + "Saves").c_str()));
    EXPECT_FALSE(platform::CreateDirectory((base + "SAVES").c_str()));  // exists under another case
    EXPECT_FALSE(platform::CreateDirectory((base + "a\\b").c_str()));   // parent missing
    EXPECT_TRUE(platform::CreateDirectory((base + "saves\\セーブ").c_str()));
    EXPECT_TRUE(dir.Exists(Utf8(u8"Saves/セーブ")));
    // Refused because of the folder made inside it above; once that is removed, the same call
    // succeeds.
    EXPECT_FALSE(platform::RemoveDirectory((base + "saves").c_str()));     // not empty
    EXPECT_FALSE(platform::DeleteFile((base + "saves\\セーブ").c_str()));  // a directory
    EXPECT_TRUE(platform::RemoveDirectory((base + "saves\\セーブ").c_str()));
    EXPECT_TRUE(platform::RemoveDirectory((base + "SAVES").c_str()));
    EXPECT_FALSE(dir.Exists("Saves"));

    EXPECT_TRUE(platform::DeleteFile((base + "FILE.txt").c_str()));
    // The file went with the call before, and deleting a missing file is a failure.
    EXPECT_FALSE(platform::DeleteFile((base + "FILE.txt").c_str()));
}

TEST(Directory, MoveReplacesOnlyWhenAsked) {
    TempDirectory dir;
    dir.WriteFile("a.txt", "a");
    dir.WriteFile("b.txt", "b");
    const std::string base = dir.Path() + "/";
    // Neither name is spelled as on disk. B.txt still finds b.txt, so the move would replace a
    // file and is refused.
    EXPECT_FALSE(platform::MoveFile((base + "A.TXT").c_str(), (base + "B.txt").c_str(), false));
    EXPECT_EQ(dir.ReadFile("b.txt"), "b");
    EXPECT_TRUE(platform::MoveFile((base + "A.TXT").c_str(), (base + "B.txt").c_str(), true));
    // The target keeps the spelling it had on disk, b.txt, not the B.txt that was asked for.
    EXPECT_EQ(dir.ReadFile("b.txt"), "a");
    EXPECT_FALSE(dir.Exists("a.txt"));
    EXPECT_FALSE(platform::MoveFile((base + "a.txt").c_str(), (base + "c.txt").c_str(), true));  // gone
    // A change of case renames the entry itself.
    EXPECT_TRUE(platform::MoveFile((base + "b.txt").c_str(), (base + "B.TXT").c_str(), false));
    EXPECT_TRUE(dir.Exists("B.TXT"));
    EXPECT_FALSE(dir.Exists("b.txt"));
}

TEST(Directory, ListingIsOrderedAndNarrow) {
    TempDirectory dir;
    dir.WriteFile("beta.txt", "12345");
    dir.WriteFile("Alpha.txt", "");
    dir.MakeDirectory(Utf8(u8"画像"));
    dir.WriteFile(Utf8(u8"caf\u00E9"), "x");  // no Shift-JIS code for e with accent
    std::vector<platform::DirectoryEntry> entries;
    ASSERT_TRUE(platform::ListDirectory(dir.Path().c_str(), &entries));
    ASSERT_EQ(entries.size(), 4u);
    // beta.txt was written first, so this order comes from the listing and not from creation.
    EXPECT_EQ(entries[0].name, "Alpha.txt");
    EXPECT_EQ(entries[1].name, "beta.txt");
    EXPECT_EQ(entries[1].size, 5u);
    EXPECT_FALSE(entries[1].isDirectory);
    // A character without a code becomes a question mark; the entry is still listed, though its
    // name differs from the one on disk.
    EXPECT_EQ(entries[2].name, "caf?");
    EXPECT_EQ(entries[3].name, "画像");
    EXPECT_TRUE(entries[3].isDirectory);
    EXPECT_FALSE(platform::ListDirectory((dir.Path() + "/none").c_str(), &entries));
}

TEST(Directory, MakeExecutableLetsEveryReaderRunTheFile) {
    namespace fs = std::filesystem;
    TempDirectory dir;
    dir.WriteFile("game", "#!/bin/sh\n");
    const fs::path path = dir.Join("game");
    // Mode 0640: the owner and the group may read, others may not. Execute is added just where
    // read is set, which gives 0750.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(platform::MakeExecutable(path.c_str()));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::owner_exec | fs::perms::group_read |
                                                  fs::perms::group_exec);
    // A missing path and a directory are both refused.
    EXPECT_FALSE(platform::MakeExecutable(dir.Join("missing").c_str()));
    EXPECT_FALSE(platform::MakeExecutable(dir.Path().c_str()));
}
