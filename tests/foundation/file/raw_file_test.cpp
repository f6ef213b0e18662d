/*
 * Runs VRawFile against real files, borrowed handles and pipes, and pins down what callers
 * observe. Each file test works in its own temporary directory, where the platform layer or the
 * class itself creates the data. Open, AttachHandle, SetEndOfFile and the file time calls report 0
 * for success and 1 for failure, while reads, writes and seeks report a count or position, with 0
 * on failure.
 */
#include "foundation/file/raw_file.h"

#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/path.h"
#include "tests/support/temp_directory.h"

namespace {

// Shrinks the string to the count actually read, so a short read yields a shorter string and a
// failed read an empty one.
std::string ReadString(TZKFileObject& file, std::uint32_t count) {
    std::string bytes(count, '\0');
    bytes.resize(file.Read(bytes.data(), count));
    return bytes;
}

}  // namespace

TEST(VRawFile, OpensByNarrowPathAndKeepsTheFullPath) {
    TempDirectory dir;
    dir.MakeDirectory(Utf8(u8"データ"));
    dir.WriteFile(Utf8(u8"データ/Img.PNG"), "picture");
    // The current directory belongs to the whole process, so it is remembered here and put back at
    // the end of the test.
    const std::string saved = platform::GetCurrentDirectory();
    ASSERT_TRUE(platform::SetCurrentDirectory(dir.Path().c_str()));

    VRawFile file;
    // The path mixes backslashes, a parent step and a lower-case name for a file stored as
    // Img.PNG. The full path expected below has the parent step resolved but keeps the caller's
    // spelling of the name.
    ASSERT_EQ(file.Open("データ\\..\\データ\\img.png", kFileRead | kFileShareRead), 0);
    EXPECT_EQ(file.GetAttributes(), kFileRead | kFileShareRead);
    EXPECT_EQ(std::string(file.GetFullPath().GetText()), dir.Path() + "/データ/img.png");
    EXPECT_EQ(std::string(file.GetFileName()), "img.png");
    EXPECT_EQ(ReadString(file, 100), "picture");
    EXPECT_EQ(file.Write("x", 1), 0u);  // no write access

    // Failures leave the object closed and usable.
    for (const char* bad : {"C:\\データ\\img.png", "データ\\none.png", "データ", ""}) {
        // On the first pass the file is still open from above, so a failed Open must also drop the
        // earlier file. The inputs are a drive path, a missing file, a directory and an empty
        // path.
        EXPECT_EQ(file.Open(bad, kFileRead), 1) << bad;
        EXPECT_EQ(file.GetAttributes(), 0u);
        EXPECT_EQ(ReadString(file, 4), "");
        EXPECT_EQ(file.GetLength(), 0u);
        EXPECT_EQ(file.Seek(1, kSeekBegin), 0u);
        EXPECT_EQ(file.SetEndOfFile(), 1);
    }
    EXPECT_EQ(file.Open("データ\\IMG.png", kFileRead), 0);
    EXPECT_EQ(ReadString(file, 3), "pic");
    file.Close();
    EXPECT_EQ(file.GetAttributes(), 0u);
    EXPECT_EQ(std::string(file.GetFileName()), "IMG.png");  // still readable after closing
    EXPECT_TRUE(platform::SetCurrentDirectory(saved.c_str()));
}

TEST(VRawFile, SeeksOnSixtyFourBits) {
    TempDirectory dir;
    VRawFile file;
    ASSERT_EQ(file.Open(dir.Join("big").c_str(), kFileCreate | kFileRead | kFileWrite), 0);
    ASSERT_EQ(file.Write("0123456789", 10), 10u);
    struct Case {
        std::int64_t offset;
        int method;
        std::uint64_t position;  // after the call
        std::uint64_t result;
    };
    // The rows share one file and run in order, each starting where the previous one stopped. From
    // 10 bytes, end - 1 gives 9, then 9 - 2 gives 7, and 7 - 8 would be -1, so it is refused.
    const Case cases[] = {
        {4, kSeekBegin, 4, 4},
        {-1, kSeekEnd, 9, 9},
        {-2, kSeekCurrent, 7, 7},
        {-8, kSeekCurrent, 7, 0},  // before the start: fails, the position stays
        {3, 9, 7, 0},              // no such method
        {5LL << 30, kSeekBegin, 5LL << 30, 5LL << 30},
        {INT64_MAX, kSeekCurrent, 5LL << 30, 0},  // overflow
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file.SeekLarge(c.offset, c.method), c.result) << c.offset;
        EXPECT_EQ(file.GetLargePosition(), c.position) << c.offset;
    }
    // The 32-bit call returns the low half: 5368709120 becomes 1073741824.
    EXPECT_EQ(file.GetPosition(), static_cast<std::uint32_t>(5LL << 30));
    EXPECT_EQ(file.Seek(-1, kSeekCurrent), static_cast<std::uint32_t>((5LL << 30) - 1));  // sign-extended
    EXPECT_EQ(file.Write("end", 3), 3u);
    // The write began at 5 GiB - 1, so three bytes end at 5 GiB + 2.
    EXPECT_EQ(file.GetLargeLength(), (5ULL << 30) + 2);
    EXPECT_EQ(file.GetLength(), static_cast<std::uint32_t>((5ULL << 30) + 2));
    file.Seek(3, kSeekBegin);
    // Cuts the file at the current position, 3, which is why the seek comes first.
    EXPECT_EQ(file.SetEndOfFile(), 0);
    EXPECT_EQ(file.GetLargeLength(), 3u);
    file.Seek(0, kSeekBegin);
    EXPECT_EQ(ReadString(file, 10), "012");
}

TEST(VRawFile, DuplicatesKeepTheirOwnPositions) {
    TempDirectory dir;
    dir.WriteFile("d.txt", "abcdefgh");
    VRawFile file;
    ASSERT_EQ(file.Open(dir.Join("d.txt").c_str(), kFileRead | kFileWrite), 0);
    file.Seek(5, kSeekBegin);
    std::unique_ptr<TZKFileObject> reopened(file.Duplicate());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetAttributes(), file.GetAttributes());
    EXPECT_EQ(reopened->GetPosition(), 0u);  // opened again by path
    EXPECT_EQ(ReadString(*reopened, 2), "ab");
    EXPECT_EQ(ReadString(file, 2), "fg");
    // The copy has read two bytes, so this overwrites offsets 2 and 3. The original sees the
    // change because both objects refer to the same file on disk.
    EXPECT_EQ(reopened->Write("XY", 2), 2u);
    file.Seek(0, kSeekBegin);
    EXPECT_EQ(ReadString(file, 8), "abXYefgh");

    // Without a path the handle is duplicated at the same position.
    VRawFile attached;
    const platform::FileHandle h = platform::OpenFile(dir.Join("d.txt").c_str(), platform::kOpenRead);
    ASSERT_EQ(attached.AttachHandle(h, kFileRead), 0);
    // Closing the caller's handle must not matter: the seek and reads below work only if
    // AttachHandle kept a handle of its own.
    platform::CloseFile(h);
    EXPECT_TRUE(attached.GetFullPath().IsEmpty());
    attached.Seek(6, kSeekBegin);
    std::unique_ptr<TZKFileObject> copy(attached.Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPosition(), 6u);
    EXPECT_EQ(ReadString(*copy, 2), "gh");
    // Reading two bytes from the copy left the original at 6, so the two do not share a file
    // position.
    EXPECT_EQ(attached.GetPosition(), 6u);

    VRawFile closed;
    EXPECT_EQ(closed.Duplicate(), nullptr);
}

TEST(VRawFile, AttachedHandlesGetOnlyTheAccessOfTheFlags) {
    TempDirectory dir;
    dir.WriteFile("rw.txt", "data");
    // The handle itself permits writing, so the refusals below can only come from the narrower
    // flags given to AttachHandle.
    const platform::FileHandle h =
        platform::OpenFile(dir.Join("rw.txt").c_str(), platform::kOpenRead | platform::kOpenWrite);
    VRawFile file;
    ASSERT_EQ(file.AttachHandle(h, kFileRead), 0);
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_EQ(file.SetEndOfFile(), 1);
    EXPECT_EQ(ReadString(file, 8), "data");
    platform::CloseFile(h);
    // A failed attach also clears the attributes left by the previous successful one.
    EXPECT_EQ(file.AttachHandle(platform::kInvalidFileHandle, kFileRead), 1);
    EXPECT_EQ(file.GetAttributes(), 0u);
}

TEST(VRawFile, PipesAreStreamsWithoutPosition) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    VRawFile reader;
    VRawFile writer;
    ASSERT_EQ(reader.AttachHandle(fds[0], kFileRead), 0);
    ASSERT_EQ(writer.AttachHandle(fds[1], kFileWrite), 0);
    // The objects hold their own descriptors. A write end left open here would keep the pipe
    // alive, and the last read would wait instead of reporting the end.
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(writer.Write("stream", 6), 6u);
    EXPECT_EQ(writer.GetPosition(), 0u);
    EXPECT_EQ(writer.Seek(0, kSeekBegin), 0u);
    EXPECT_EQ(ReadString(reader, 3), "str");
    // Asking for 10 bytes returns the 3 that remain, without waiting for the rest.
    EXPECT_EQ(ReadString(reader, 10), "eam");
    writer.Close();
    EXPECT_EQ(ReadString(reader, 10), "");  // the writer is gone: end of the stream
}

TEST(VRawFile, OpensFilesRelativeToItself) {
    TempDirectory dir;
    dir.MakeDirectory("sub");
    dir.WriteFile("sub/inner.txt", "inner");
    dir.WriteFile("main.txt", "main");
    VRawFile file;
    ASSERT_EQ(file.Open((dir.Path() + "\\main.txt").c_str(), kFileRead), 0);
    // The name is resolved against the directory of main.txt, with backslashes and letter case
    // handled as in Open. The caller owns the returned object.
    std::unique_ptr<TZKFileObject> inner(
        file.OpenRelativeFile(u"SUB\\inner.txt", kFileRead | kFileShareRead));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(ReadString(*inner, 10), "inner");
    EXPECT_EQ(inner->GetAttributes(), kFileRead | kFileShareRead);
    EXPECT_EQ(file.OpenRelativeFile(u"sub\\none.txt", kFileRead), nullptr);
    EXPECT_EQ(file.OpenRelativeFile(u"C:\\main.txt", kFileRead), nullptr);
    std::unique_ptr<TZKFileObject> created(
        file.OpenRelativeFile(u"sub\\\u65B0.txt", kFileCreate | kFileWrite));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Write("new", 3), 3u);
    EXPECT_EQ(dir.ReadFile(Utf8(u8"sub/新.txt")), "new");
}

TEST(VRawFile, FileTimesNeedAnOpenFile) {
    TempDirectory dir;
    VRawFile file;
    // The day of the week is deliberately 0 here. Reading back 2 below shows that it is computed
    // from the date, not stored.
    platform::CalendarTime t{2010, 6, 0, 15, 10, 20, 30, 400};
    EXPECT_EQ(file.GetFileTime(&t, &t, &t), 1);
    EXPECT_EQ(file.SetFileTime(nullptr, nullptr, &t), 1);
    ASSERT_EQ(file.Open(dir.Join("t").c_str(), kFileCreate | kFileWrite), 0);
    EXPECT_EQ(file.SetFileTime(nullptr, &t, &t), 0);
    // Supplying only the first time is refused, whereas leaving only the first one out is accepted
    // above.
    EXPECT_EQ(file.SetFileTime(&t, nullptr, nullptr), 1);
    platform::CalendarTime written{};
    EXPECT_EQ(file.GetFileTime(nullptr, nullptr, &written), 0);
    EXPECT_EQ(written.year, 2010);
    EXPECT_EQ(written.milliseconds, 400);
    EXPECT_EQ(written.dayOfWeek, 2);  // 15 June 2010 was a Tuesday
}
