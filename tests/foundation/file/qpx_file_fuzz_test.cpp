// Mutated containers through the reader: flipped bytes, cut files and changed record lengths must
// never make it crash, loop, or hand out bytes that are not where the records say they are.
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/file/qpx_file.h"
#include "qpx_test_streams.h"

namespace {

constexpr int kCases = 4000;
// Walk still runs at this depth but goes no deeper. Damaged data can look like records inside
// records, and this bounds the recursion.
constexpr int kMaxDepth = 4;

struct Sample {
    Bytes bytes;
    std::vector<std::size_t> lengthFields;  // offsets of every stored record length
};

// A small valid container with nested records, written by the container itself.
Sample MakeSample() {
    VMemoryFile stream;
    stream.Create(0);
    QPXFileHeader header;
    QPXFile::SetFileHeader(&header, 0xFFFFFFFF, "sample");
    Sample sample;
    // The file header is 64 bytes long and holds the root's length in its last eight, from 56 on.
    sample.lengthFields.push_back(56);
    QPXFile qpx;
    // EXPECT is used because an ASSERT can only stand in a function that returns void.
    EXPECT_EQ(qpx.Open(&stream, &header), 0);
    std::uint8_t fill = 0;
    auto descend = [&](const char* tag) {
        // Has to be noted before descending, while the stream still stands where the record header
        // will go: eight tag bytes come first, then the length.
        sample.lengthFields.push_back(stream.GetPosition() + 8);
        EXPECT_EQ(qpx.DescendRecord(tag), 0);
    };
    auto write = [&](int n) {
        // The value runs on from record to record, so the 22 data bytes all differ and a read from
        // the wrong place cannot match by chance.
        for (int i = 0; i < n; ++i, ++fill) qpx.Write(&fill, 1);
    };
    // The layout is alpha with one (10 bytes) and two, which holds deep (5 bytes) and an empty
    // deep, followed by beta (7 bytes) and an empty gamma. With 16 bytes for a record header, two
    // holds 21 + 16 = 37 bytes and alpha holds 26 + 53 = 79.
    descend("alpha   ");
    descend("one     ");
    write(10);
    qpx.AscendRecord();
    descend("two     ");
    descend("deep    ");
    write(5);
    qpx.AscendRecord();
    descend("deep    ");
    // Three calls in a row leave the second deep, then two, then alpha, so beta becomes a child of
    // the root.
    qpx.AscendRecord();
    qpx.AscendRecord();
    qpx.AscendRecord();
    descend("beta    ");
    write(7);
    qpx.AscendRecord();
    descend("gamma   ");
    qpx.AscendRecord();
    EXPECT_EQ(qpx.Close(), 0);
    // Taken after Close, when the stored lengths have their final values.
    sample.bytes = MemoryFileBytes(stream);
    return sample;
}

std::uint64_t InterestingLength(std::mt19937_64& random, std::uint64_t fileSize) {
    // Values at the edges where length arithmetic tends to go wrong: just below and at the 16-byte
    // record header, at and just past the file size, around the sign bit, and close enough to 2^64
    // that adding an offset wraps round.
    const std::uint64_t values[] = {0,
                                    1,
                                    15,
                                    16,
                                    fileSize,
                                    fileSize + 1,
                                    0x7FFFFFFFFFFFFFFF,
                                    0x8000000000000000,
                                    0xFFFFFFFFFFFFFFF0,
                                    UINT64_MAX,
                                    0xFFFFFFFF,
                                    random() % (2 * fileSize + 1),
                                    random()};
    return values[random() % std::size(values)];
}

Bytes Mutate(const Sample& sample, std::mt19937_64& random) {
    Bytes bytes = sample.bytes;
    const int mutations = 1 + static_cast<int>(random() % 4);
    for (int m = 0; m < mutations && !bytes.empty(); ++m) {
        switch (random() % 4) {
            case 0:  // flip bits of one byte
                // The mask is 1 to 255 and never 0, so the byte does change.
                bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
                break;
            case 1:  // cut the file
                // The new size is below the old one and may be 0. An empty file ends the loop, as
                // the remainder by its size would divide by zero.
                bytes.resize(random() % bytes.size());
                break;
            // Takes two of the four draws, so about half of the mutations hit a length.
            default: {  // change a stored length
                const std::size_t at = sample.lengthFields[random() % sample.lengthFields.size()];
                // An earlier cut may have removed this field or part of it.
                if (at + 8 > bytes.size()) break;
                const std::uint64_t value = InterestingLength(random, bytes.size());
                // Stored lengths are little-endian, so the lowest byte goes first.
                for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
                break;
            }
        }
    }
    return bytes;
}

// Walks every record below the current one, reading each one's data in random pieces and at
// random places, and checks each byte against the input at the place the record claims.
class Walker {
public:
    // The input must be the very bytes the container reads from, and it must outlive the walker,
    // which keeps only a pointer.
    Walker(const std::uint8_t* input, std::size_t size, std::mt19937_64& random)
        : input_(input), size_(size), random_(random) {}

    // Expects the position to be at the start of the current record, because descending searches
    // forward from where it stands.
    void Walk(QPXFile& qpx, int depth) {
        // Kept across the loop: entering and leaving a child must bring back this same frame
        // object, which is checked by address below.
        const QPXRecordFrame* parent = qpx.GetCurrentRecord();
        const std::uint64_t parentEnd = parent->dataStart + parent->length;
        while (qpx.DescendRecord(nullptr) == 0) {
            const QPXRecordFrame* frame = qpx.GetCurrentRecord();
            ASSERT_NE(frame, parent);
            ASSERT_GE(frame->dataStart, parent->dataStart + kQPXRecordHeaderSize);
            // Holds even for a stored length that reaches past the parent, since the container
            // cuts it to what the parent holds.
            ASSERT_LE(frame->dataStart + frame->length, parentEnd);
            ReadAll(qpx);
            ReadAtRandomPlaces(qpx);
            if (depth < kMaxDepth) {
                // The reads above left the position at a random place, and the search for children
                // has to begin at the first byte.
                qpx.SeekLarge(0, kSeekBegin);
                Walk(qpx, depth + 1);
            }
            // Computed before ascending, while the frame still belongs to the record.
            const std::uint64_t end = frame->dataStart + frame->length;
            ASSERT_EQ(qpx.AscendRecord(), 0);
            ASSERT_EQ(qpx.GetCurrentRecord(), parent);
            // Leaving must put the position right behind the record. As a record takes at least
            // its 16-byte header, the loop moves forward each time and comes to an end.
            ASSERT_EQ(parent->dataStart + qpx.GetLargePosition(), end);
        }
        ASSERT_LE(parent->dataStart + qpx.GetLargePosition(), parentEnd);
    }

private:
    // The want must not exceed 64, the size of the buffer; the callers ask for at most that.
    void CheckRead(QPXFile& qpx, std::uint32_t want) {
        const QPXRecordFrame* frame = qpx.GetCurrentRecord();
        const std::uint64_t position = qpx.GetLargePosition();
        std::uint8_t buffer[64];
        const std::uint32_t got = qpx.Read(buffer, want);
        ASSERT_LE(got, want);
        ASSERT_LE(position + got, frame->length);
        // Tested before the comparison below, so that memcmp itself stays inside the input.
        ASSERT_LE(frame->dataStart + position + got, size_);
        ASSERT_EQ(std::memcmp(buffer, input_ + frame->dataStart + position, got), 0);
        ASSERT_EQ(qpx.GetLargePosition(), position + got);
    }

    void ReadAll(QPXFile& qpx) {
        const std::uint64_t length = qpx.GetLargeLength();
        ASSERT_EQ(qpx.SeekLarge(0, kSeekBegin), 0u);
        while (qpx.GetLargePosition() < length) {
            const std::uint64_t before = qpx.GetLargePosition();
            CheckRead(qpx, 1 + static_cast<std::uint32_t>(random_() % 64));
            // At least one byte was asked for before the end, so a read that does not advance
            // would make this loop endless.
            ASSERT_GT(qpx.GetLargePosition(), before);
        }
        std::uint8_t byte;
        ASSERT_EQ(qpx.Read(&byte, 1), 0u);
    }

    void ReadAtRandomPlaces(QPXFile& qpx) {
        const std::uint64_t length = qpx.GetLargeLength();
        for (int i = 0; i < 4; ++i) {
            // Reaches from 4 before the start to 3 past the length, for example -4 to 13 for 10
            // bytes, so both clamps of the seek are used.
            const auto offset = static_cast<std::int64_t>(random_() % (length + 8)) - 4;
            const int method = static_cast<int>(random_() % 3);
            const std::uint64_t position = qpx.SeekLarge(offset, method);
            ASSERT_LE(position, length);
            CheckRead(qpx, static_cast<std::uint32_t>(random_() % 65));
        }
    }

    const std::uint8_t* input_;
    std::size_t size_;
    std::mt19937_64& random_;
};

}  // namespace

TEST(QPXFileFuzz, MutatedContainersAreReadSafely) {
    const Sample sample = MakeSample();
    ASSERT_FALSE(sample.bytes.empty());
    // The fixed seed repeats the same cases on each run. The walker draws from this generator too,
    // so a case can only be repeated by running those before it.
    std::mt19937_64 random(20240611);
    // In the undamaged sample deep lies below alpha and none does not exist, so a search from the
    // root finds neither.
    const char* tags[] = {"alpha   ", "beta    ", "gamma   ", "deep    ", "none    "};
    for (int i = 0; i < kCases; ++i) {
        const Bytes mutated = Mutate(sample, random);
        SCOPED_TRACE("case " + std::to_string(i));
        // An exact-size heap copy, so that a read past the input shows under the sanitizer.
        const std::size_t size = mutated.size();
        std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[size]);
        if (size != 0) std::memcpy(input.get(), mutated.data(), size);
        VMemoryFile view;
        view.Open(size != 0 ? input.get() : nullptr, static_cast<std::uint32_t>(size));
        QPXFile qpx;
        // Refusing a damaged header is a correct outcome, and there is nothing to walk.
        if (qpx.Open(&view, nullptr) != 0) continue;
        Walker walker(input.get(), size, random);
        walker.Walk(qpx, 0);
        // A failed ASSERT leaves only the function it stands in, so the walk returns here normally
        // and the test has to ask.
        if (HasFatalFailure()) return;

        // A search by tag from the start, and a duplicate that reads on where the search ended.
        qpx.SeekLarge(0, kSeekBegin);
        if (qpx.DescendRecord(tags[random() % std::size(tags)]) == 0) {
            std::unique_ptr<TZKFileObject> copy(qpx.Duplicate());
            ASSERT_NE(copy, nullptr);
            auto* duplicate = QPXFileCast(copy.get());
            ASSERT_NE(duplicate, nullptr);
            // The duplicate is already inside the record that was found. It is rewound to the
            // start of that record and walked one level below the root.
            duplicate->SeekLarge(0, kSeekBegin);
            walker.Walk(*duplicate, 1);
            if (HasFatalFailure()) return;
        }
        EXPECT_EQ(qpx.Close(), 0);
    }
}
