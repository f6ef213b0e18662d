/*
 * Checks a byte queue built from a linked list of chunks, both by the bytes it delivers and by the
 * chunks it keeps. Data enters by copying or through a write area that is committed later, and
 * leaves by copying or through a view that is released later; range pointers give access in
 * between. The helpers fill the queue with a numbered pattern and list the chunks, so a test can
 * tell a merge, a compaction or a released chunk from its shape. The last test mixes these
 * operations and compares the queue with a plain deque.
 */
#include "foundation/stream/stream_buffer.h"

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Bytes 0, 1, 2, ... (mod 251) starting at `first`.
std::vector<std::uint8_t> Pattern(std::size_t n, std::size_t first = 0) {
    // The period of 251 does not divide the chunk size of 4096, so bytes displaced by a whole
    // chunk do not match.
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((first + i) % 251);
    return bytes;
}

// dataLength counts the unread bytes only, so a partly read chunk shows less than was written to
// it.
struct ChunkShape {
    std::uint32_t capacity, dataLength;
    bool operator==(const ChunkShape&) const = default;
};

// Lets a failed comparison print the shapes as readable pairs.
std::ostream& operator<<(std::ostream& out, const ChunkShape& c) {
    return out << "{" << c.capacity << ", " << c.dataLength << "}";
}

std::vector<ChunkShape> Shape(const VStreamBuffer& queue) {
    std::vector<ChunkShape> shape;
    for (const VStreamBufferChunk* c = queue.GetHeadChunk(); c != nullptr; c = c->next) {
        shape.push_back({c->capacity, c->dataLength});
    }
    return shape;
}

// Writes each size as its own Write call, continuing the pattern.
void WriteSizes(VStreamBuffer& queue, const std::vector<std::uint32_t>& sizes) {
    // Takes the queue length as the start of the pattern, which continues it only if nothing has
    // been read. After 60 of 100 bytes are read, the next write begins at pattern position 40, not
    // 100.
    std::size_t written = queue.GetLength();
    for (std::uint32_t n : sizes) {
        const std::vector<std::uint8_t> bytes = Pattern(n, written);
        ASSERT_EQ(queue.Write(bytes.data(), n), n);
        written += n;
    }
}

// Empties the queue, so shapes and lengths have to be checked before this is called.
std::vector<std::uint8_t> ReadAll(VStreamBuffer& queue) {
    std::vector<std::uint8_t> out(queue.GetLength());
    EXPECT_EQ(queue.Read(out.data(), static_cast<std::uint32_t>(out.size())), out.size());
    return out;
}

}  // namespace

// A write is not split: 97 bytes do not fit in the 96 left after 4000, so they go whole into a new
// chunk and the 96 stay unused. New chunks are rounded up to a multiple of 4096, so 5000 bytes get
// 8192. Even an empty write creates the first chunk, but it adds none behind a full one.
TEST(VStreamBuffer, WritesFillTheTailOrAddChunks) {
    struct Case {
        std::vector<std::uint32_t> writes;
        std::vector<ChunkShape> shape;
    } cases[] = {
        {{10}, {{4096, 10}}},          {{10, 5000}, {{4096, 10}, {8192, 5000}}},
        {{4000, 96}, {{4096, 4096}}},  {{4000, 97}, {{4096, 4000}, {4096, 97}}},
        {{4096, 0}, {{4096, 4096}}},   {{0}, {{4096, 0}}},
        {{8193, 10}, {{12288, 8203}}},
    };
    for (const Case& c : cases) {
        VStreamBuffer queue;
        WriteSizes(queue, c.writes);
        const std::uint32_t total = queue.GetLength();
        EXPECT_EQ(Shape(queue), c.shape) << c.writes.size() << " " << c.writes[0];
        EXPECT_EQ(ReadAll(queue), Pattern(total));
    }
}

// Bytes already read from the tail count as room, since a write can compact the chunk: 100 written
// and 60 read leave 4096 - 40 = 4056. Room in earlier chunks does not count, and a queue without
// chunks has none.
TEST(VStreamBuffer, TailRoomIsWhatAWriteCanTakeWithoutANewChunk) {
    struct Case {
        std::vector<std::uint32_t> writes;
        std::uint32_t read;  // consumed from the head afterwards
        std::uint32_t room;
    } cases[] = {
        {{}, 0, 0},        {{10}, 0, 4086},   {{4096}, 0, 0},           {{4000, 97}, 0, 3999},
        {{100}, 60, 4056}, {{5000}, 0, 3192}, {{4000, 97}, 4000, 3999}, {{10}, 10, 0},
    };
    for (const Case& c : cases) {
        VStreamBuffer queue;
        WriteSizes(queue, c.writes);
        ASSERT_EQ(queue.Read(nullptr, c.read), c.read);
        EXPECT_EQ(queue.GetTailRoom(), c.room) << c.writes.size() << " " << c.read;
        // Without room there is no such write to try; even an empty one could add a chunk to an
        // empty queue.
        if (c.room == 0) continue;
        // A write of exactly that room stays in the tail chunk.
        const std::size_t chunks = Shape(queue).size();
        WriteSizes(queue, {c.room});
        EXPECT_EQ(Shape(queue).size(), chunks) << c.writes.size() << " " << c.read;
        EXPECT_EQ(queue.GetTailRoom(), 0u);
    }
}

TEST(VStreamBuffer, WritingCompactsTheTailChunk) {
    VStreamBuffer queue;
    WriteSizes(queue, {100});
    std::uint8_t skipped[60];
    ASSERT_EQ(queue.Read(skipped, 60), 60u);
    WriteSizes(queue, {4000});  // 40 unread + 4000 fit in 4096 only after compaction
    EXPECT_EQ(Shape(queue), (std::vector<ChunkShape>{{4096, 4040}}));
    // The unread bytes were moved to the start of the chunk, so pointers taken before such a write
    // no longer point at the same data.
    EXPECT_EQ(queue.GetHeadChunk()->readOffset, 0u);
    // The first 40 bytes are what the read left of the original 100. The rest starts again at 40,
    // because WriteSizes counts from the queue length.
    std::vector<std::uint8_t> expected = Pattern(40, 60);
    const std::vector<std::uint8_t> more = Pattern(4000, 40);
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(ReadAll(queue), expected);
}

// The 200 bytes do not fit behind the 4000 and open a second chunk, which the 300 then join.
// Reading 4100 empties and frees the first chunk and takes 100 from the second. The second read
// asks for more than is left and gets the remaining 400.
TEST(VStreamBuffer, ReadReleasesEmptiedChunks) {
    VStreamBuffer queue;
    WriteSizes(queue, {4000, 200, 300});
    ASSERT_EQ(Shape(queue), (std::vector<ChunkShape>{{4096, 4000}, {4096, 500}}));
    std::vector<std::uint8_t> out(4100);
    ASSERT_EQ(queue.Read(out.data(), 4100), 4100u);
    EXPECT_EQ(out, Pattern(4100));
    EXPECT_EQ(Shape(queue), (std::vector<ChunkShape>{{4096, 400}}));
    ASSERT_EQ(queue.Read(out.data(), 4100), 400u);
    EXPECT_EQ(queue.GetHeadChunk(), nullptr);
    EXPECT_EQ(queue.Read(out.data(), 10), 0u);
    WriteSizes(queue, {5});  // the queue is usable after its last chunk went
    EXPECT_EQ(Shape(queue), (std::vector<ChunkShape>{{4096, 5}}));
    ASSERT_EQ(queue.Read(nullptr, 3), 3u);  // a null buffer only consumes
    EXPECT_EQ(queue.GetLength(), 2u);
}

// A view must be contiguous, so when the head holds too little, the bytes asked for are gathered
// in a new head chunk. Asking for 11 moves the 10 of the head and one byte of the next chunk,
// leaving 4999 there. A length of 0, or one beyond the queue, means everything. Merging changes
// the chunks but not the content, as the final ReadAll shows.
TEST(VStreamBuffer, ReadViewsMergeIntoANewHeadChunk) {
    struct Case {
        std::vector<std::uint32_t> writes;
        std::uint32_t asked;
        std::uint32_t length;
        std::vector<ChunkShape> shape;
    } cases[] = {
        {{10, 5000}, 0, 5010, {{8192, 5010}}},
        {{10, 5000}, 9, 9, {{4096, 10}, {8192, 5000}}},  // the head holds them: no merge
        {{10, 5000}, 11, 11, {{4096, 11}, {8192, 4999}}},
        {{10, 5000}, 99999, 5010, {{8192, 5010}}},
        {{4000, 200, 300}, 4200, 4200, {{8192, 4200}, {4096, 300}}},
        {{4000, 200, 300}, 4500, 4500, {{8192, 4500}}},
    };
    for (const Case& c : cases) {
        VStreamBuffer queue;
        WriteSizes(queue, c.writes);
        const std::uint32_t total = queue.GetLength();
        const VByteBlock view = queue.GetReadBuffer(c.asked);
        ASSERT_EQ(view.length, c.length) << c.asked;
        EXPECT_EQ(std::vector<std::uint8_t>(view.data, view.data + view.length), Pattern(c.length))
            << c.asked;
        EXPECT_EQ(Shape(queue), c.shape) << c.asked;
        EXPECT_EQ(queue.GetLength(), total);  // nothing consumed
        EXPECT_EQ(ReadAll(queue), Pattern(total));
    }
    VStreamBuffer empty;
    const VByteBlock none = empty.GetReadBuffer(0);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.length, 0u);
}

// After the first release the head has 3900 bytes left, so releasing 5000 takes only those and
// leaves the 200 of the next chunk. Unlike Read, a release keeps the emptied chunk in the list.
// The following view has to step over it to reach the bytes from pattern position 4000.
TEST(VStreamBuffer, ReleasingAViewConsumesFromTheHeadChunkOnly) {
    VStreamBuffer queue;
    WriteSizes(queue, {4000, 200});
    VByteBlock view = queue.GetReadBuffer(100);
    ASSERT_EQ(view.length, 100u);
    queue.ReleaseReadBuffer(100);
    EXPECT_EQ(queue.GetLength(), 4100u);
    queue.ReleaseReadBuffer(5000);  // clipped to the head chunk, which stays when emptied
    EXPECT_EQ(queue.GetLength(), 200u);
    EXPECT_EQ(Shape(queue), (std::vector<ChunkShape>{{4096, 0}, {4096, 200}}));
    view = queue.GetReadBuffer(0);
    ASSERT_EQ(view.length, 200u);
    EXPECT_EQ(std::vector<std::uint8_t>(view.data, view.data + 200), Pattern(200, 4000));
    queue.ReleaseReadBuffer(0);  // ends the view
    EXPECT_EQ(queue.GetLength(), 200u);
}

// After the first commit the chunk has 4093 bytes free, and the oversized commit is cut to those.
// Only the length and the shape are compared, because the area beyond "abc" was never filled.
TEST(VStreamBuffer, CommitIsClippedToTheWriteArea) {
    VStreamBuffer queue;
    std::uint8_t* area = queue.GetWriteBuffer(3);
    ASSERT_NE(area, nullptr);
    std::memcpy(area, "abc", 3);
    queue.CommitWriteBuffer(3);
    area = queue.GetWriteBuffer(10);
    ASSERT_NE(area, nullptr);
    queue.CommitWriteBuffer(100000);  // only what fits in the chunk counts
    EXPECT_EQ(queue.GetLength(), 4096u);
    EXPECT_EQ(Shape(queue), (std::vector<ChunkShape>{{4096, 4096}}));
    VStreamBuffer none;
    none.CommitWriteBuffer(10);  // no write area: nothing
    EXPECT_EQ(none.GetLength(), 0u);
}

// The sizes are chosen to overflow when added to the 10 queued bytes: 0xFFFFFFF6 + 10 wraps to 0
// in 32 bits, and 0xFFFFFFFF + 10 wraps to 9. Either sum would seem to fit in the chunk if it were
// not checked first.
TEST(VStreamBuffer, OversizedWritesFailWithoutTouchingTheQueue) {
    VStreamBuffer queue;
    WriteSizes(queue, {10});
    const std::uint8_t small[4] = {1, 2, 3, 4};
    EXPECT_EQ(queue.Write(small, 0xFFFFFFFFu), 0u);  // never read past the four bytes
    EXPECT_EQ(queue.GetWriteBuffer(0xFFFFFFF6u), nullptr);
    EXPECT_EQ(queue.GetWriteBuffer(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(queue.Write(nullptr, 5), 0u);
    EXPECT_EQ(queue.GetLength(), 10u);
    EXPECT_EQ(Shape(queue), (std::vector<ChunkShape>{{4096, 10}}));
    EXPECT_EQ(ReadAll(queue), Pattern(10));
}

// If the range crosses a chunk border, bytes are gathered from the start of its first chunk to the
// end of the range: offset 3998 with 4 bytes gives a chunk of 4002 and leaves 198. A range inside
// a later chunk merges nothing. Offset plus length must not wrap, and a range past the end is
// refused before any chunk changes. An offset at the very end gives null even for a length of 0.
TEST(VStreamBuffer, RangePointersJoinChunks) {
    struct Case {
        std::vector<std::uint32_t> writes;
        std::uint32_t offset, n;
        bool found;
        std::vector<ChunkShape> shape;  // after the call
    } cases[] = {
        {{102}, 100, 4, false, {{4096, 102}}},
        {{102}, 100, 2, true, {{4096, 102}}},
        {{102}, 102, 0, false, {{4096, 102}}},
        {{102}, 0xFFFFFFFFu, 2, false, {{4096, 102}}},
        {{102}, 100, 0xFFFFFFFFu, false, {{4096, 102}}},
        {{4000, 200}, 3998, 4, true, {{4096, 4002}, {4096, 198}}},
        {{4000, 200}, 4000, 4, true, {{4096, 4000}, {4096, 200}}},
        {{4000, 200, 5000}, 3990, 300, true, {{8192, 4290}, {8192, 4910}}},
        {{4000, 200, 5000}, 3990, 5210, true, {{12288, 9200}}},
        {{4000, 200, 5000}, 3990, 5211, false, {{4096, 4000}, {4096, 200}, {8192, 5000}}},
    };
    for (const Case& c : cases) {
        VStreamBuffer queue;
        WriteSizes(queue, c.writes);
        const std::uint32_t total = queue.GetLength();
        const std::uint8_t* p = queue.GetRangePointer(c.offset, c.n);
        ASSERT_EQ(p != nullptr, c.found) << c.offset << " " << c.n;
        if (p != nullptr) {
            EXPECT_EQ(std::vector<std::uint8_t>(p, p + c.n), Pattern(c.n, c.offset)) << c.offset;
        }
        EXPECT_EQ(Shape(queue), c.shape) << c.offset << " " << c.n;
        EXPECT_EQ(queue.GetLength(), total);
        // Reading everything back proves that the merge lost and reordered nothing, also outside
        // the requested range.
        EXPECT_EQ(ReadAll(queue), Pattern(total));
    }
}

// Offsets are relative to the unread data, so after three bytes are read offset 0 is pattern byte
// 3. Writing through the pointer is visible to later reads because it points into the chunk, not
// at a copy.
TEST(VStreamBuffer, RangePointerCountsFromTheFirstUnreadByte) {
    VStreamBuffer queue;
    WriteSizes(queue, {13});
    std::uint8_t first[3];
    ASSERT_EQ(queue.Read(first, 3), 3u);
    const std::uint8_t* p = queue.GetRangePointer(0, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 3);
    // Used as a random-access buffer: patching through the pointer changes the queued bytes.
    std::uint8_t* patch = queue.GetRangePointer(5, 2);
    ASSERT_NE(patch, nullptr);
    patch[0] = 0xEE;
    patch[1] = 0xFF;
    std::vector<std::uint8_t> expected = Pattern(10, 3);
    expected[5] = 0xEE;
    expected[6] = 0xFF;
    EXPECT_EQ(ReadAll(queue), expected);
}

TEST(VStreamBuffer, CopiesBytesOnConstruction) {
    const std::vector<std::uint8_t> bytes = Pattern(6000);
    VStreamBuffer fromBytes(bytes.data(), 6000);
    // The cast is needed because the block holds a pointer to mutable bytes; the constructor only
    // reads them.
    VStreamBuffer fromBlock(VByteBlock{const_cast<std::uint8_t*>(bytes.data()), 20});
    EXPECT_EQ(ReadAll(fromBytes), bytes);
    EXPECT_EQ(ReadAll(fromBlock), Pattern(20));
    EXPECT_STREQ(fromBytes.GetClassName(), "VStreamBuffer");
    fromBytes.Write(bytes.data(), 10);
    fromBytes.RemoveAll();
    EXPECT_EQ(fromBytes.GetLength(), 0u);
    EXPECT_EQ(fromBytes.GetHeadChunk(), nullptr);
}

// Random writes, reads, views and range accesses against a plain model of the queue.
TEST(VStreamBuffer, BehavesAsAByteQueueUnderRandomUse) {
    // The fixed seed repeats the same sequence on each run with the same library, so a failing
    // step can be reproduced.
    std::mt19937 random(20240611);
    auto upTo = [&](std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n)(random); };
    VStreamBuffer queue;
    std::deque<std::uint8_t> model;
    std::uint8_t next = 0;
    std::vector<std::uint8_t> scratch;
    for (int step = 0; step < 4000; ++step) {
        // About a quarter of the sizes go up to 12000, enough to span several chunks; the others
        // stay below 301 and exercise filling, compacting and partial reads. The bounds of upTo
        // are inclusive, so 0 occurs too.
        const std::uint32_t size = upTo(3) == 0 ? upTo(12000) : upTo(300);
        switch (upTo(5)) {
            case 0: {  // copy in
                scratch.resize(size);
                for (auto& b : scratch) b = next++;
                ASSERT_EQ(queue.Write(scratch.data(), size), size);
                model.insert(model.end(), scratch.begin(), scratch.end());
                break;
            }
            case 1: {  // write area, committing part of it
                std::uint8_t* area = queue.GetWriteBuffer(size);
                ASSERT_NE(area, nullptr);
                // Committing less than was asked for must queue only the first bytes of the area.
                // The model therefore receives just the used ones.
                const std::uint32_t used = upTo(size);
                for (std::uint32_t i = 0; i < used; ++i) model.push_back(area[i] = next++);
                queue.CommitWriteBuffer(used);
                break;
            }
            case 2: {  // copy out
                scratch.resize(size);
                const std::uint32_t got = queue.Read(scratch.data(), size);
                ASSERT_EQ(got, std::min<std::size_t>(size, model.size()));
                ASSERT_TRUE(std::equal(scratch.begin(), scratch.begin() + got, model.begin()));
                model.erase(model.begin(), model.begin() + got);
                break;
            }
            case 3: {  // view, then release part of it
                const VByteBlock view = queue.GetReadBuffer(size);
                // A size of 0 asks for the whole queue, as does one that exceeds it.
                const std::size_t expected = size == 0 || size > model.size() ? model.size() : size;
                ASSERT_EQ(view.length, expected);
                ASSERT_TRUE(std::equal(view.data, view.data + view.length, model.begin()));
                // Never more than the view holds, so the clipping of a release does not come into
                // play and the model can drop the same number.
                const std::uint32_t released = upTo(view.length);
                queue.ReleaseReadBuffer(released);
                model.erase(model.begin(), model.begin() + released);
                break;
            }
            default: {  // random access, patching the bytes
                // The upper bound includes the queue length itself, so the offset just past the
                // last byte is tried as well.
                const std::uint32_t offset = upTo(static_cast<std::uint32_t>(model.size()));
                std::uint8_t* p = queue.GetRangePointer(offset, size);
                // The sum is formed in 64 bits so that it cannot wrap. The break below leaves only
                // the switch, so the chunk checks still run after a refused range.
                if (std::uint64_t{offset} + size > model.size() || offset == model.size()) {
                    ASSERT_EQ(p, nullptr);
                    break;
                }
                ASSERT_NE(p, nullptr);
                ASSERT_TRUE(std::equal(p, p + size, model.begin() + offset));
                // Stores each new byte in both the queue and the model, so later reads check that
                // the patch lasted.
                for (std::uint32_t i = 0; i < size; ++i) model[offset + i] = p[i] = next++;
                break;
            }
        }
        ASSERT_EQ(queue.GetLength(), model.size()) << step;
        std::uint64_t sum = 0;
        // These rules must hold after each step, whatever the operation was: capacities are whole
        // units, the unread bytes lie inside their chunk, and the chunk lengths add up to the
        // length the queue reports. An empty chunk is allowed, since a release can leave one.
        for (const VStreamBufferChunk* c = queue.GetHeadChunk(); c != nullptr; c = c->next) {
            ASSERT_EQ(c->capacity % VStreamBufferChunk::kUnit, 0u);
            ASSERT_LE(std::uint64_t{c->readOffset} + c->dataLength, c->capacity);
            sum += c->dataLength;
        }
        ASSERT_EQ(sum, model.size()) << step;
    }
    // The last step has already shown that both lengths agree, so comparing by the model's length
    // stays inside the bytes read. The temporary vector lives until the whole expression ends.
    EXPECT_TRUE(std::equal(model.begin(), model.end(), ReadAll(queue).begin()));
}
