/*
 * Tests a stream that one thread fills while another reads it, with an optional backing file for
 * full blocks. Written data collects in 16384-byte blocks; a full block goes to the backing file
 * and is loaded again when a read reaches it. A reader that has caught up waits for more data
 * until Finish marks the end, so the tests call Finish before draining a stream.
 */
#include "foundation/file/sync_stream_file.h"

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/file/memory_file.h"
#include "foundation/file/raw_file.h"
#include "tests/support/temp_directory.h"

namespace {

// A backing file that counts its transfers and can be told to fail them.
class SpyFile : public VMemoryFile {
public:
    SpyFile() { Create(0); }
    std::uint32_t Write(const void *buffer, std::uint32_t count) override {
        ++writes;
        // A short write really stores half the bytes, so the backing file holds incomplete data
        // that the stream must not rely on.
        return VMemoryFile::Write(buffer, shortWrites ? count / 2 : count);
    }
    std::uint32_t Read(void *buffer, std::uint32_t count) override {
        ++reads;
        return failReads ? 0 : VMemoryFile::Read(buffer, count);
    }
    // Atomic because the producer thread can trigger writes while the consumer triggers reads.
    std::atomic<int> writes{0};
    std::atomic<int> reads{0};
    std::atomic<bool> shortWrites{false};
    std::atomic<bool> failReads{false};
};

std::string Pattern(std::size_t n) {
    std::string bytes(n, '\0');
    // The i / 251 term keeps blocks distinct. Bytes 0 and 16384 would both be 0 from i * 7 alone,
    // but the second becomes 65, so a swapped block is noticed.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Stops at the first read of 0 bytes, which means either the end or a failed reload. On an
// unfinished stream the last read would wait for more data.
std::string ReadAll(VSyncStreamFile &stream, std::uint32_t piece = 5000) {
    std::string bytes;
    std::string buffer(piece, '\0');
    while (const std::uint32_t n = stream.Read(buffer.data(), piece)) bytes.append(buffer, 0, n);
    return bytes;
}

}  // namespace

TEST(VSyncStreamFile, ProducerAndConsumerMoveAMegabyte) {
    TempDirectory dir;
    VRawFile disk;
    ASSERT_EQ(disk.Open(dir.Join("backing").c_str(), kFileCreate | kFileRead | kFileWrite), 0);
    SpyFile memory;
    // The same transfer runs without a backing file, with one in memory and with one on disk.
    TZKFileObject *const backings[] = {nullptr, &memory, &disk};
    const std::string data = Pattern(1 << 20);
    for (TZKFileObject *backing : backings) {
        VSyncStreamFile stream;
        stream.Initialize(VSyncStreamFile::kUnknownLength, backing);
        std::thread producer([&] {
            std::mt19937 random(1);
            for (std::size_t at = 0; at < data.size();) {
                // Pieces of 1 to 5000 bytes against reads of 1 to 7000 make both sides cross block
                // edges at unrelated places. The fixed seeds repeat the same sizes on each run.
                const std::size_t n = std::min<std::size_t>(random() % 5000 + 1, data.size() - at);
                ASSERT_EQ(stream.Write(data.data() + at, static_cast<std::uint32_t>(n)), n);
                at += n;
            }
            // Lets the consumer's final read return 0; without it that loop would wait forever.
            stream.Finish();
        });
        std::string received;
        std::mt19937 random(2);
        std::string buffer(7000, '\0');
        for (;;) {
            const std::uint32_t n = stream.Read(buffer.data(), random() % 7000 + 1);
            if (n == 0) break;
            received.append(buffer, 0, n);
        }
        producer.join();
        EXPECT_EQ(received.size(), data.size());
        EXPECT_TRUE(received == data) << (backing == nullptr ? "memory only" : backing->GetClassName());
        EXPECT_EQ(stream.GetLength(), data.size());
    }
    EXPECT_GT(memory.writes.load(), 0);
    EXPECT_GT(disk.GetLength(), 0u);
}

TEST(VSyncStreamFile, FullBlocksSpillAndComeBackWhenRead) {
    SpyFile backing;
    VSyncStreamFile stream;
    stream.Initialize(40000, &backing);
    const std::string data = Pattern(40000);
    // 40000 bytes fill two blocks, 32768 bytes, and leave 7232 in the third, which stays in
    // memory.
    EXPECT_EQ(stream.Write(data.data(), 40000), 40000u);
    EXPECT_EQ(backing.writes.load(),
              2);  // blocks 0 and 1; block 2 is partly filled
    EXPECT_EQ(backing.GetLength(), 32768u);
    EXPECT_EQ(stream.GetLength(), 40000u);

    char first[10];
    EXPECT_EQ(stream.Read(first, 10), 10u);
    EXPECT_EQ(backing.reads.load(), 1);  // block 0 reloaded
    EXPECT_EQ(std::string(first, 10), data.substr(0, 10));
    stream.Finish();
    EXPECT_EQ(stream.GetAttributes(), kFileRead);
    EXPECT_EQ(data.substr(10), ReadAll(stream));
}

TEST(VSyncStreamFile, ShortWritesKeepBlocksInMemory) {
    SpyFile backing;
    backing.shortWrites = true;
    VSyncStreamFile stream;
    stream.Initialize(VSyncStreamFile::kUnknownLength, &backing);
    const std::string data = Pattern(100000);
    // Each full block gets only 8192 of its 16384 bytes accepted, so it counts as not spilled. The
    // complete data must still come back from memory.
    EXPECT_EQ(stream.Write(data.data(), 100000), 100000u);
    stream.Finish();
    EXPECT_EQ(backing.reads.load(), 0);
    EXPECT_TRUE(ReadAll(stream) == data);
}

TEST(VSyncStreamFile, ABlockThatCannotBeReloadedStopsTheRead) {
    SpyFile backing;
    VSyncStreamFile stream;
    stream.Initialize(VSyncStreamFile::kUnknownLength, &backing);
    const std::string data = Pattern(20000);
    stream.Write(data.data(), 20000);
    stream.Finish();
    // The first 16384 of the 20000 bytes were spilled, so reading from position 0 needs the
    // backing file.
    backing.failReads = true;
    char buffer[100];
    EXPECT_EQ(stream.Read(buffer, 100), 0u);
    // The failed read did not move the position, so the same bytes can be read once reloading
    // works again.
    EXPECT_EQ(stream.GetPosition(), 0u);
    backing.failReads = false;
    EXPECT_TRUE(ReadAll(stream) == data);
}

TEST(VSyncStreamFile, ReadsWithoutWaitingOrWithALimit) {
    VSyncStreamFile stream;
    stream.Initialize(VSyncStreamFile::kUnknownLength, nullptr);
    char buffer[16];
    // The true argument means not waiting at all, so even an infinite limit returns at once with
    // nothing.
    EXPECT_EQ(stream.ReadWithTimeout(buffer, 16, true, platform::kInfinite), 0u);
    EXPECT_EQ(stream.ReadWithTimeout(buffer, 16, false, 20), 0u);
    stream.Write("abc", 3);
    EXPECT_EQ(stream.ReadWithTimeout(buffer, 16, true, platform::kInfinite), 3u);
    stream.Write("de", 2);
    EXPECT_EQ(stream.ReadWithTimeout(buffer, 16, false, 20),
              2u);  // what came before the limit
    stream.Write("fgh", 3);
    stream.Finish();
    // Finish ends the wait for 16 bytes, and the read delivers the 3 that exist.
    EXPECT_EQ(stream.Read(buffer, 16), 3u);
    EXPECT_EQ(std::string(buffer, 3), "fgh");
    EXPECT_EQ(stream.Read(buffer, 16), 0u);
    EXPECT_EQ(stream.Read(nullptr, 16), 0u);
    EXPECT_EQ(stream.Write(nullptr, 4), 0u);
}

TEST(VSyncStreamFile, AWakeUpWithoutNewDataKeepsWaiting) {
    VSyncStreamFile stream;
    stream.Initialize(VSyncStreamFile::kUnknownLength, nullptr);
    char buffer[100];
    stream.Write("early", 5);
    EXPECT_EQ(stream.Read(buffer, 5),
              5u);  // consumed without waiting: the data event stays set
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stream.Write("late", 4);
        stream.Finish();
    });
    // The event still set from "early" can wake this read before anything new is there. It must
    // check again and wait, since returning 0 would look like the end of the stream.
    EXPECT_EQ(stream.Read(buffer, 100), 4u);
    producer.join();
    EXPECT_EQ(std::string(buffer, 4), "late");
}

TEST(VSyncStreamFile, SeekWaitsForTheTargetOrTheEnd) {
    VSyncStreamFile stream;
    stream.Initialize(VSyncStreamFile::kUnknownLength, nullptr);
    const std::string data = Pattern(50000);
    std::thread producer([&] {
        for (std::size_t at = 0; at < data.size(); at += 1000) stream.Write(data.data() + at, 1000);
        stream.Finish();
    });
    // Blocks until the producer has reached offset 40000, so the following read finds its data.
    EXPECT_EQ(stream.Seek(40000, kSeekBegin), 40000u);
    char buffer[4];
    EXPECT_EQ(stream.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), data.substr(40000, 4));
    EXPECT_EQ(stream.Seek(60000, kSeekBegin),
              40004u);  // finished first: the position stays
    producer.join();
    struct Case {
        std::int32_t offset;
        int method;
        std::uint32_t position;
    };
    // A refused seek returns the unchanged position, unlike VRawFile, which returns 0. From length
    // 50000, end - 10 is 49990 and 90 back is 49900; the last two rows stay there.
    const Case cases[] = {
        {-10, kSeekEnd, 49990}, {-90, kSeekCurrent, 49900}, {-1, kSeekBegin, 49900}, {5, 7, 49900}};
    for (const Case &c : cases) EXPECT_EQ(stream.Seek(c.offset, c.method), c.position) << c.offset;
}

TEST(VSyncStreamFile, LengthIsTheTotalOnceKnown) {
    VSyncStreamFile stream;
    EXPECT_EQ(stream.GetLength(), 0u);
    stream.Initialize(1000, nullptr);
    EXPECT_EQ(stream.GetAttributes(), kFileCreate | kFileRead | kFileWrite);
    EXPECT_EQ(stream.GetLength(), 1000u);
    // Writing past the announced 1000 bytes is allowed, and the length then follows the data.
    stream.Write(Pattern(1500).data(), 1500);
    EXPECT_EQ(stream.GetLength(), 1500u);
    // Initializing again discards the previous content and length, so the count restarts from 0.
    stream.Initialize(VSyncStreamFile::kUnknownLength, nullptr);
    stream.Write("abc", 3);
    EXPECT_EQ(stream.GetLength(), 3u);
    EXPECT_EQ(stream.SetEndOfFile(), 0);
    EXPECT_EQ(stream.GetLargeLength(), 3u);
}

TEST(VSyncStreamFile, DuplicateCopiesEverythingWrittenSoFar) {
    SpyFile backing;
    VSyncStreamFile stream;
    stream.Initialize(VSyncStreamFile::kUnknownLength, &backing);
    const std::string data = Pattern(40000);
    stream.Write(data.data(), 40000);
    char buffer[16];
    stream.Read(buffer, 16);
    // The copy must gather blocks from both memory and the backing file, and it takes over the
    // read position, 16. Reading it therefore yields the remaining 39984 bytes.
    std::unique_ptr<TZKFileObject> copy(stream.Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsKindOf("VMemoryFile"));
    EXPECT_EQ(copy->GetLength(), 40000u);
    EXPECT_EQ(copy->GetPosition(), 16u);
    std::string rest(40000, '\0');
    rest.resize(copy->Read(rest.data(), 40000));
    EXPECT_TRUE(rest == data.substr(16));

    backing.failReads = true;  // block 1 is spilled and cannot come back: no partial copy
    // The first duplicate left block 1 spilled, so this one has to reload it and fails.
    EXPECT_EQ(stream.Duplicate(), nullptr);
}
