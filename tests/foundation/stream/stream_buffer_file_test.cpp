/*
 * Checks the transfer between a stream queue and a file in both directions, using files held in
 * memory. Reading appends what lies after the file position, and writing takes bytes from the
 * queue only as far as the file accepts them. Both calls answer 0 for success and 1 for failure.
 */
#include <string>

#include <gtest/gtest.h>

#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"

namespace {

// Takes at most `limit` bytes in all, then refuses.
class FullFile : public VMemoryFile {
public:
    explicit FullFile(std::uint32_t limit) : limit_(limit) { Create(0); }
    std::uint32_t Write(const void* buffer, std::uint32_t count) override {
        // Measures the room by the file length, which works because these tests only append and
        // the length never passes the limit. The short count returned is the sign of refusal.
        const std::uint32_t room = limit_ - GetLength();
        return VMemoryFile::Write(buffer, count < room ? count : room);
    }

private:
    std::uint32_t limit_;
};

std::string Pattern(std::size_t n) {
    std::string bytes(n, '\0');
    // The i / 256 term shifts the pattern every 256 bytes. Without it blocks of 4096 bytes would
    // look alike, and a lost or swapped one would go unnoticed.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 13 + i / 256);
    return bytes;
}

}  // namespace

TEST(VStreamBufferFiles, AppendsTheRestOfAFile) {
    for (const std::size_t size : {0u, 100u, 8192u, 20000u}) {
        const std::string data = Pattern(size);
        VMemoryFile file;
        file.Open(data.data(), static_cast<std::uint32_t>(size));
        // A file longer than 10 bytes is read from position 10, which proves that the current
        // position is respected and not reset.
        file.Seek(size > 10 ? 10 : 0, kSeekBegin);
        VStreamBuffer queue;
        queue.Write("head", 4);
        EXPECT_EQ(queue.AppendFromFile(&file), 0);
        std::string queued(queue.GetLength(), '\0');
        queue.Read(queued.data(), static_cast<std::uint32_t>(queued.size()));
        EXPECT_TRUE(queued == "head" + data.substr(size > 10 ? 10 : 0)) << size;
    }
    VStreamBuffer queue;
    EXPECT_EQ(queue.AppendFromFile(nullptr), 1);
}

TEST(VStreamBufferFiles, WritesTheQueueAndKeepsWhatTheFileRefused) {
    const std::string data = Pattern(20000);
    VMemoryFile file;
    file.Create(0);
    VStreamBuffer queue;
    queue.Write(data.data(), 20000);
    EXPECT_EQ(queue.WriteToFile(&file), 0);
    EXPECT_EQ(queue.GetLength(), 0u);
    EXPECT_EQ(file.GetLength(), 20000u);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(file.GetBuffer()), 20000) == data);

    // The file takes 9000 of the 20000 bytes, so the call fails and exactly the last 11000 must
    // stay queued, starting at byte 9000. A caller could then go on with another file without
    // loss.
    FullFile full(9000);
    queue.Write(data.data(), 20000);
    EXPECT_EQ(queue.WriteToFile(&full), 1);
    EXPECT_EQ(full.GetLength(), 9000u);
    ASSERT_EQ(queue.GetLength(), 11000u);
    std::string rest(11000, '\0');
    queue.Read(rest.data(), 11000);
    EXPECT_TRUE(rest == data.substr(9000));
    // A null file is refused before anything leaves the queue.
    queue.Write("x", 1);
    EXPECT_EQ(queue.WriteToFile(nullptr), 1);
    EXPECT_EQ(queue.GetLength(), 1u);
}
