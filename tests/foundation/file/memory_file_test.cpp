/*
 * Checks a file object kept in memory, which either views bytes owned by the caller, after Open,
 * or owns a growing buffer, after Create. The two differ when the position passes the end: a view
 * keeps its length, while an owned buffer is lengthened by the seek itself. The first write to a
 * view moves the data into a buffer of its own, and from then on the caller's bytes play no part.
 */
#include "foundation/file/memory_file.h"

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

// Leaves the position at the end of the data, so a test that goes on must seek first. The string
// is cut to the count Read returns, which makes a short read visible as a shorter result.
std::string ReadAll(VMemoryFile& file) {
    file.Seek(0, kSeekBegin);
    std::string bytes(file.GetLength(), '\0');
    bytes.resize(file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    return bytes;
}

}  // namespace

TEST(VMemoryFile, SeekOnAViewClampsAndNeverExtends) {
    const char data[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    VMemoryFile file;
    ASSERT_EQ(file.Open(data, 10), 0);
    EXPECT_EQ(file.GetAttributes(), kFileRead);
    struct Case {
        std::int32_t offset;
        int method;
        std::uint32_t position;
    };
    // Each row starts where the last one ended, so their order matters: 10 - 5 = 5, then 5 - 20 is
    // held at 0, then 20 is accepted although the length is 10, the unknown method 7 changes
    // nothing, and 20 - 17 = 3.
    const Case cases[] = {
        {-5, kSeekEnd, 5}, {-20, kSeekCurrent, 0}, {20, kSeekBegin, 20}, {3, 7, 20}, {-17, kSeekCurrent, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(file.Seek(c.offset, c.method), c.position) << c.offset << "," << c.method;
    EXPECT_EQ(file.GetLength(), 10u);
    char out[16];
    // From position 3 of 10 there are 7 bytes left, however many are asked for.
    EXPECT_EQ(file.Read(out, 16), 7u);
    EXPECT_EQ(std::string(out, 7), "3456789");
    EXPECT_EQ(file.Read(out, 16), 0u);
    EXPECT_EQ(file.Read(nullptr, 4), 0u);
}

TEST(VMemoryFile, WritingGrowsByTwiceTheWriteRoundedToPages) {
    VMemoryFile file;
    ASSERT_EQ(file.Create(0), 0);
    EXPECT_EQ(file.GetAttributes(), kFileCreate | kFileRead | kFileWrite);
    const std::string block(3000, 'w');
    EXPECT_EQ(file.Write(block.data(), 3000), 3000u);
    EXPECT_EQ(file.GetCapacity(), 8192u);  // 6000 rounded up to 4096
    EXPECT_EQ(file.Write(block.data(), 3000), 3000u);
    // 6000 bytes still fit in 8192, so nothing is allocated.
    EXPECT_EQ(file.GetCapacity(), 8192u);
    EXPECT_EQ(file.Write(block.data(), 3000), 3000u);
    EXPECT_EQ(file.GetCapacity(), 12288u);  // 6000 + 2 * 3000 rounded up
    EXPECT_EQ(file.GetLength(), 9000u);
    EXPECT_EQ(ReadAll(file), std::string(9000, 'w'));
}

TEST(VMemoryFile, CallerMemoryIsNeverWritten) {
    char data[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    VMemoryFile file;
    ASSERT_EQ(file.Open(data, 8), 0);
    file.Seek(2, kSeekBegin);
    EXPECT_EQ(file.Write("XY", 2), 2u);
    EXPECT_EQ(std::string(data, 8), "abcdefgh");
    EXPECT_EQ(ReadAll(file), "abXYefgh");
    // The new address shows that the write went to a copy and not to the caller's array.
    EXPECT_NE(file.GetBuffer(), reinterpret_cast<std::uint8_t*>(data));

    // Past the end of a view: the gap reads as zeros, the caller's memory is still untouched.
    VMemoryFile other;
    ASSERT_EQ(other.Open(data, 4), 0);
    // The seek is allowed but the length stays 4. Only the write at 6 extends the data, to 7 bytes
    // with zeros at 4 and 5.
    EXPECT_EQ(other.Seek(6, kSeekBegin), 6u);
    EXPECT_EQ(other.Write("!", 1), 1u);
    // The length is given because the literal contains nulls, which would otherwise end the string
    // after abcd.
    EXPECT_EQ(ReadAll(other), std::string("abcd\0\0!", 7));
    other.Seek(9, kSeekBegin);
    // Moves the end from 7 to 9, again filling with zeros.
    EXPECT_EQ(other.SetEndOfFile(), 0);
    EXPECT_EQ(ReadAll(other), std::string("abcd\0\0!\0\0", 9));
    EXPECT_EQ(std::string(data, 8), "abcdefgh");

    VMemoryFile empty;
    // A null address is refused when a length comes with it, yet accepted as an empty view in the
    // last line.
    EXPECT_EQ(empty.Open(nullptr, 5), 1);
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_EQ(empty.Open(nullptr, 0), 0);
}

TEST(VMemoryFile, ExtendingShowsZerosOrDirectlyFilledBytes) {
    VMemoryFile file;
    ASSERT_EQ(file.Create(16), 0);
    // Fills the buffer completely, so that after the cut to 4 any old x left between 4 and 16
    // would show up in the extended data.
    EXPECT_EQ(file.Write("xxxxxxxxxxxxxxxx", 16), 16u);
    file.Seek(4, kSeekBegin);
    EXPECT_EQ(file.SetEndOfFile(), 0);
    EXPECT_EQ(file.GetLength(), 4u);
    // Past the capacity: everything after the old length is zero.
    EXPECT_EQ(file.Seek(100, kSeekBegin), 100u);
    EXPECT_EQ(file.GetLength(), 100u);
    EXPECT_EQ(ReadAll(file), "xxxx" + std::string(96, '\0'));

    // Within the capacity the bytes filled through the buffer become the data.
    VMemoryFile direct;
    // The argument sets the capacity, not the length. The length becomes 6 only through the seek
    // below, so the memcpy has to come first.
    ASSERT_EQ(direct.Create(64), 0);
    std::memcpy(direct.GetBuffer(), "filled", 6);
    EXPECT_EQ(direct.Seek(6, kSeekBegin), 6u);
    EXPECT_EQ(ReadAll(direct), "filled");
}

TEST(VMemoryFile, PositionsBeyondFourGigabytesAreRefused) {
    const char data[4] = {1, 2, 3, 4};
    VMemoryFile file;
    ASSERT_EQ(file.Open(data, 4), 0);
    file.Seek(0x7FFFFFFF, kSeekBegin);
    // Seek takes a signed 32-bit offset, so the top of the range needs two steps: 2 * 0x7FFFFFFF =
    // 0xFFFFFFFE.
    EXPECT_EQ(file.Seek(0x7FFFFFFF, kSeekCurrent), 0xFFFFFFFEu);
    EXPECT_EQ(file.Seek(2, kSeekCurrent), 0xFFFFFFFEu);  // would pass 2^32 - 1: unchanged
    // Three bytes from 0xFFFFFFFE would end at 0x100000001, past what 32 bits hold, so nothing is
    // written and neither length nor position changes.
    EXPECT_EQ(file.Write("abc", 3), 0u);
    EXPECT_EQ(file.GetLength(), 4u);
    EXPECT_EQ(file.GetLargePosition(), 0xFFFFFFFEu);
}

TEST(VMemoryFile, DuplicateIsAnIndependentOwnedCopy) {
    VMemoryFile file;
    ASSERT_EQ(file.Create(4), 0);
    file.Write("hello", 5);
    std::unique_ptr<TZKFileObject> copy(file.Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsKindOf("VMemoryFile"));
    // The copy starts at 0 although the original stands at 5 after its write.
    EXPECT_EQ(copy->GetPosition(), 0u);
    EXPECT_EQ(copy->GetAttributes(), kFileCreate | kFileRead | kFileWrite);
    copy->Write("J", 1);
    EXPECT_EQ(ReadAll(file), "hello");
    char out[8];
    copy->Seek(0, kSeekBegin);
    EXPECT_EQ(copy->Read(out, 8), 5u);
    EXPECT_EQ(std::string(out, 5), "Jello");

    // A closed file answers with zeros and null rather than failing, and a seek from its end stays
    // at 0.
    file.Close();
    EXPECT_EQ(file.GetAttributes(), 0u);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.Read(out, 8), 0u);
    EXPECT_EQ(file.SeekLarge(-1, kSeekEnd), 0u);
    EXPECT_EQ(file.OpenRelativeFile(u"x", kFileRead), nullptr);
}
