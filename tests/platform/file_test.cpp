/*
 * Tests file handles: what the open flags allow, transfers at given offsets, resizing, duplication
 * and file times. Failure shows in the return value alone: an invalid handle from opening or
 * duplicating, 0 bytes from a transfer, false from the other calls. Tests work in a temporary
 * directory and close their handles by hand with CloseFile.
 */
#include "platform/file.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_directory.h"

using platform::FileHandle;
using platform::kInvalidFileHandle;

namespace {

// Cuts the string to the bytes really read, so a range past the end gives a shorter or empty
// string, not padding. A failed read also gives an empty one.
std::string ReadAll(FileHandle h, std::uint64_t offset, std::uint32_t count) {
    std::string bytes(count, '\0');
    bytes.resize(platform::ReadFileAt(h, bytes.data(), count, offset));
    return bytes;
}

}  // namespace

TEST(File, OpenFlagsDecideWhatTheHandleMayDo) {
    TempDirectory dir;
    dir.WriteFile("old.txt", "old contents");
    dir.MakeDirectory("folder");
    const std::string old = dir.Join("old.txt");
    struct Case {
        std::string path;
        std::uint32_t flags;
        bool opens;
        bool reads;
        bool writes;
    };
    // With flags 0 an existing file opens but can be neither read nor written, while a folder does
    // not open even then. The rows share old.txt and write the same byte at offset 0, so one row
    // does not disturb the next.
    const Case cases[] = {
        {old, platform::kOpenRead | platform::kOpenShareRead, true, true, false},
        {old, platform::kOpenWrite, true, false, true},
        {old, platform::kOpenRead | platform::kOpenWrite, true, true, true},
        {old, 0, true, false, false},
        {dir.Join("missing.txt"), platform::kOpenRead, false, false, false},
        {dir.Join("folder"), platform::kOpenRead, false, false, false},
        {dir.Join("folder"), 0, false, false, false},
        {dir.Join("nothing/new.txt"), platform::kOpenCreate | platform::kOpenWrite, false, false, false},
    };
    for (const Case& c : cases) {
        const FileHandle h = platform::OpenFile(c.path.c_str(), c.flags);
        EXPECT_EQ(h != kInvalidFileHandle, c.opens) << c.path << " " << c.flags;
        char byte = 'z';
        // No special case for rows that do not open: on the invalid handle both transfers return
        // 0, matching the false columns.
        EXPECT_EQ(platform::ReadFileAt(h, &byte, 1, 0) == 1, c.reads) << c.flags;
        EXPECT_EQ(platform::WriteFileAt(h, "Q", 1, 0) == 1, c.writes) << c.flags;
        platform::CloseFile(h);
    }
    // Just the first byte differs: opening for writing without kOpenCreate keeps the old contents.
    EXPECT_EQ(dir.ReadFile("old.txt"), "Qld contents");
}

TEST(File, CreateReplacesAndMakesNoExecutableFile) {
    TempDirectory dir;
    dir.WriteFile("f.bin", "previous");
    // The first name already holds 8 bytes and the second is new; both must come out empty.
    for (const char* name : {"f.bin", "new.bin"}) {
        const std::string path = dir.Join(name);
        const FileHandle h = platform::OpenFile(path.c_str(), platform::kOpenCreate | platform::kOpenWrite);
        ASSERT_NE(h, kInvalidFileHandle);
        // Starts at a wrong value, so a call that reports success without storing a size is
        // caught.
        std::uint64_t size = 99;
        EXPECT_TRUE(platform::GetFileSize(h, &size));
        EXPECT_EQ(size, 0u);
        platform::CloseFile(h);
        const auto exec = std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                          std::filesystem::perms::others_exec;
        EXPECT_EQ(std::filesystem::status(path).permissions() & exec, std::filesystem::perms::none) << name;
    }
    // Without access the file is still made.
    const FileHandle bare = platform::OpenFile(dir.Join("bare").c_str(), platform::kOpenCreate);
    EXPECT_NE(bare, kInvalidFileHandle);
    platform::CloseFile(bare);
    EXPECT_TRUE(dir.Exists("bare"));
}

TEST(File, TransfersAtOffsetsAndResizes) {
    TempDirectory dir;
    const FileHandle h = platform::OpenFile(
        dir.Join("data").c_str(), platform::kOpenCreate | platform::kOpenRead | platform::kOpenWrite);
    ASSERT_NE(h, kInvalidFileHandle);
    EXPECT_EQ(platform::WriteFileAt(h, "abcdef", 6, 0), 6u);
    EXPECT_EQ(platform::WriteFileAt(h, "XY", 2, 10), 2u);  // past the end: the gap reads as zeros
    // The length 12 is given because the text holds NULs: 6 letters, 4 gap bytes and 2 letters.
    // Asking for 100 bytes returns what exists.
    EXPECT_EQ(ReadAll(h, 0, 100), std::string("abcdef\0\0\0\0XY", 12));
    EXPECT_EQ(ReadAll(h, 3, 2), "de");
    EXPECT_EQ(ReadAll(h, 50, 4), "");
    EXPECT_TRUE(platform::SetFileSize(h, 4));
    std::uint64_t size = 0;
    EXPECT_TRUE(platform::GetFileSize(h, &size));
    EXPECT_EQ(size, 4u);
    // Growing from 4 to 6 yields zeros, not the old "ef": bytes cut off by shrinking do not come
    // back.
    EXPECT_TRUE(platform::SetFileSize(h, 6));
    EXPECT_EQ(ReadAll(h, 0, 100), std::string("abcd\0\0", 6));
    // Positional transfers leave the handle's own offset alone.
    std::uint64_t offset = 7;
    EXPECT_TRUE(platform::GetFileOffset(h, &offset));
    EXPECT_EQ(offset, 0u);

    const FileHandle copy = platform::DuplicateFile(h);
    ASSERT_NE(copy, kInvalidFileHandle);
    // Closing the original leaves the duplicate usable, so each has to be closed separately.
    platform::CloseFile(h);
    EXPECT_EQ(ReadAll(copy, 0, 4), "abcd");
    platform::CloseFile(copy);
}

TEST(File, InvalidHandlesAndBuffersFailQuietly) {
    char buffer[4];
    std::uint64_t value = 5;
    EXPECT_EQ(platform::ReadFileAt(kInvalidFileHandle, buffer, 4, 0), 0u);
    EXPECT_EQ(platform::WriteFileAt(kInvalidFileHandle, buffer, 4, 0), 0u);
    EXPECT_EQ(platform::ReadFileStream(kInvalidFileHandle, buffer, 4), 0u);
    EXPECT_EQ(platform::WriteFileStream(kInvalidFileHandle, buffer, 4), 0u);
    EXPECT_FALSE(platform::GetFileSize(kInvalidFileHandle, &value));
    EXPECT_FALSE(platform::SetFileSize(kInvalidFileHandle, 0));
    EXPECT_FALSE(platform::GetFileOffset(kInvalidFileHandle, &value));
    // The failed queries must leave the caller's variable as it was.
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(platform::DuplicateFile(kInvalidFileHandle), kInvalidFileHandle);
    platform::CalendarTime t{};
    EXPECT_FALSE(platform::GetFileTimes(kInvalidFileHandle, &t, &t, &t));

    TempDirectory dir;
    const FileHandle h =
        platform::OpenFile(dir.Join("f").c_str(), platform::kOpenCreate | platform::kOpenWrite);
    EXPECT_EQ(platform::WriteFileAt(h, nullptr, 4, 0), 0u);
    // The offset is 2^63 - 1, valid by itself, but two bytes from there would end beyond it. The
    // write is refused whole, with no partial count.
    EXPECT_EQ(platform::WriteFileAt(h, "ab", 2, 0x7FFFFFFFFFFFFFFFull), 0u);  // beyond the largest offset
    platform::CloseFile(h);
}

TEST(FileTimes, LocalCalendarRoundTrip) {
    TempDirectory dir;
    const FileHandle h =
        platform::OpenFile(dir.Join("t").c_str(), platform::kOpenCreate | platform::kOpenWrite);
    ASSERT_NE(h, kInvalidFileHandle);
    // The third field is the day of the week and comes before the day. It is written as 0 and
    // worked out from the date on reading, counting from Sunday as 0, so Saturday reads as 6.
    const platform::CalendarTime written{2001, 2, 0, 3, 4, 5, 6, 789};
    const platform::CalendarTime accessed{1999, 12, 0, 31, 23, 59, 58, 0};
    // The order is creation, access, write, as in GetFileTimes; a null pointer leaves that time
    // out.
    EXPECT_TRUE(platform::SetFileTimes(h, nullptr, &accessed, &written));
    platform::CalendarTime w{}, a{}, c{};
    EXPECT_TRUE(platform::GetFileTimes(h, &c, &a, &w));
    const platform::CalendarTime expected{2001, 2, 6, 3, 4, 5, 6, 789};  // 3 February 2001 was a Saturday
    EXPECT_EQ(std::memcmp(&w, &expected, sizeof w), 0);
    EXPECT_EQ(a.year, 1999);
    EXPECT_EQ(a.dayOfWeek, 5);
    EXPECT_EQ(a.second, 58);
    // The creation time was not set here, so its exact value is unknown and just the lower limit
    // is checked; year 1600 is refused below.
    EXPECT_GE(c.year, 1601);
    EXPECT_TRUE(platform::GetFileTimes(h, nullptr, nullptr, nullptr));

    // Records that name no time change nothing; a creation time cannot be kept.
    const platform::CalendarTime bad[] = {
        {2001, 13, 0, 1, 0, 0, 0, 0},   {2001, 2, 0, 29, 0, 0, 0, 0}, {2001, 1, 0, 1, 24, 0, 0, 0},
        {2001, 1, 0, 1, 0, 0, 0, 1000}, {1600, 1, 0, 1, 0, 0, 0, 0},  {2001, 1, 0, 0, 0, 0, 0, 0},
    };
    for (const platform::CalendarTime& b : bad) {
        EXPECT_FALSE(platform::SetFileTimes(h, nullptr, nullptr, &b)) << b.month << "/" << b.day;
        EXPECT_FALSE(platform::SetFileTimes(h, &b, nullptr, nullptr)) << b.month << "/" << b.day;
    }
    const platform::CalendarTime leap{2000, 2, 0, 29, 12, 0, 0, 0};
    // False because of the creation time, yet the write time passed along is stored, as the next
    // read shows. A false result therefore does not mean that nothing changed.
    EXPECT_FALSE(platform::SetFileTimes(h, &leap, nullptr, &leap));
    EXPECT_TRUE(platform::GetFileTimes(h, nullptr, nullptr, &w));
    EXPECT_EQ(w.year, 2000);
    EXPECT_EQ(w.day, 29);
    platform::CloseFile(h);
}
