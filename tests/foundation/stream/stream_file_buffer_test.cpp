/*
 * Checks a byte queue that also answers as a file object. Writes add at the back while reads and
 * seeks take from the front, so the position stays at 0 and the length is what is still unread.
 * One test drains what a seek leaves behind; the other covers casts, attributes, duplication and
 * partial reads.
 */
#include "foundation/stream/stream_file_buffer.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string Drain(VStreamFileBuffer &file) {
    std::string bytes(file.GetLength(), '\0');
    // Resizing to Read's return value keeps a short read from leaving padding zeros in the result.
    bytes.resize(file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    return bytes;
}

}  // namespace

TEST(VStreamFileBuffer, SeekingDiscardsFromTheFront) {
    struct Case {
        std::int32_t count;
        int method;
        const char *left;
    };
    const Case cases[] = {
        {3, kSeekBegin, "defghij"},    {3, kSeekCurrent, "defghij"},
        {-4, kSeekEnd, "ghij"},        {0, kSeekEnd, ""},
        {50, kSeekBegin, ""},          {-3, kSeekBegin, "abcdefghij"},
        {-20, kSeekEnd, "abcdefghij"},
    };
    for (const Case &c : cases) {
        VStreamFileBuffer file;
        ASSERT_EQ(file.Write("abcdefghij", 10), 10u);
        // Targets outside the data are clamped. With 10 bytes, -4 from the end drops 6 and leaves
        // "ghij", 50 empties the queue and -20 drops nothing.
        EXPECT_EQ(file.Seek(c.count, c.method), 0u);
        EXPECT_EQ(file.GetPosition(), 0u);
        EXPECT_EQ(Drain(file), c.left) << c.count << "," << c.method;
    }
}

TEST(VStreamFileBuffer, IsAFileObjectAndAQueue) {
    VStreamFileBuffer file;
    EXPECT_EQ(file.GetAttributes(), kFileRead | kFileWrite);
    EXPECT_TRUE(file.IsKindOf("VStreamBuffer"));
    EXPECT_TRUE(file.IsKindOf("TZKFileObject"));
    EXPECT_EQ(file.DynamicCast("VStreamBuffer"), static_cast<void *>(static_cast<VStreamBuffer *>(&file)));
    EXPECT_EQ(file.SetEndOfFile(), 1);

    file.Write("queued", 6);
    std::unique_ptr<TZKFileObject> copy(file.Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetLength(), 0u);  // the data is not copied
    EXPECT_EQ(copy->GetAttributes(), kFileRead | kFileWrite);
    char out[4];
    // A null target takes nothing from the queue: the next read still starts at "q".
    EXPECT_EQ(file.Read(nullptr, 4), 0u);
    EXPECT_EQ(file.Read(out, 4), 4u);
    EXPECT_EQ(std::string(out, 4), "queu");
    EXPECT_EQ(file.GetLength(), 2u);
}
