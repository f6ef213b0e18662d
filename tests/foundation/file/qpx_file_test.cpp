/*
 * Checks a container of nested, tagged records that lies on top of another file object, both in
 * the bytes it writes and in what it hands out when stored lengths or the stream are wrong. Open
 * with a header starts writing and Open with null starts reading; DescendRecord enters a record,
 * Read, Write and SeekLarge then work on positions inside it, and AscendRecord leaves it. Expected
 * files are put together separately with QPXHeaderBytes and AppendRecord. The offsets in the tests
 * follow from a file header of 64 bytes and record headers of 16.
 */
#include "foundation/file/qpx_file.h"

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "foundation/file/raw_file.h"
#include "qpx_test_streams.h"
#include "tests/support/temp_directory.h"

namespace {

const Bytes kData3 = {0xA1, 0xA2, 0xA3};

// A container opened for writing on a new memory file, after the prefix bytes.
struct Writer {
    // Open begins at the stream's current position, so the container lies behind the prefix. The
    // result is kept in opened for the test to check.
    explicit Writer(const char* description = nullptr, const Bytes& prefix = {}) {
        stream.Create(0);
        stream.Write(prefix.data(), static_cast<std::uint32_t>(prefix.size()));
        QPXFileHeader header;
        QPXFile::SetFileHeader(&header, 5, description);
        opened = qpx.Open(&stream, &header);
    }
    // Declared before the container so that it is destroyed after it, as closing may still write
    // to the stream.
    VMemoryFile stream;
    QPXFile qpx;
    int opened;
};

// A memory file created for writing that holds the bytes, positioned at its start.
void FillMemoryFile(VMemoryFile& file, const Bytes& bytes) {
    file.Create(0);
    file.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Without this the container would look for its header behind the last byte.
    file.Seek(0, kSeekBegin);
}

// A read-only view over the bytes, opened as a container.
struct Reader {
    explicit Reader(const Bytes& bytes) : data(bytes) {
        view.Open(data.data(), static_cast<std::uint32_t>(data.size()));
        opened = qpx.Open(&view, nullptr);
    }
    // A copy of its own, so a temporary can be passed in. It stands before the view and the
    // container because both depend on it until they are destroyed.
    Bytes data;
    VMemoryFile view;
    QPXFile qpx;
    int opened;
};

// Asks for 8 bytes more than the record's length, so a read that ran past the end would return too
// many. It starts at the current position, not at the start of the record.
Bytes ReadRest(QPXFile& qpx) {
    Bytes out(qpx.GetLargeLength() + 8);
    out.resize(qpx.Read(out.data(), static_cast<std::uint32_t>(out.size())));
    return out;
}

// A tag is eight bytes without a terminator, so exactly eight are copied. The root's tag is eight
// nulls, which is how the tests recognise it.
std::string TagOf(const QPXRecordFrame* frame) {
    return frame != nullptr ? std::string(reinterpret_cast<const char*>(frame->tag), 8) : "<none>";
}

// Resets the process-wide signature when a test that changed it ends.
struct SignatureGuard {
    SignatureGuard() { QPXFile::GetSignature(saved); }
    ~SignatureGuard() { QPXFile::SetSignature(saved); }
    std::uint8_t saved[8];
};

}  // namespace

TEST(QPXFile, WritesHeaderAndRecordsByteForByte) {
    struct Case {
        const char* name;
        Bytes prefix;  // bytes in the stream before the container
        // An ASSERT that fails in here ends only the lambda, not the test.
        std::function<void(QPXFile&)> write;
        std::function<Bytes()> expected;
    };
    const Case cases[] = {
        {"two records, 3 and 0 bytes",
         {},
         [](QPXFile& qpx) {
             ASSERT_EQ(qpx.DescendRecord("first   "), 0);
             ASSERT_EQ(qpx.Write(kData3.data(), 3), 3u);
             ASSERT_EQ(qpx.AscendRecord(), 0);
             ASSERT_EQ(qpx.DescendRecord("second  "), 0);
             ASSERT_EQ(qpx.AscendRecord(), 0);
         },
         [] {
             // The root length is 35: 16 + 3 for the first record and 16 + 0 for the second.
             Bytes b = QPXHeaderBytes(5, 0, "undefined QPX file", 35);
             AppendRecord(b, "first   ", kData3);
             AppendRecord(b, "second  ", {});
             return b;
         }},
        {"nested records left open until Close",
         {},
         [](QPXFile& qpx) {
             ASSERT_EQ(qpx.DescendRecord("outer   "), 0);
             ASSERT_EQ(qpx.DescendRecord("inner   "), 0);
             ASSERT_EQ(qpx.Write(kData3.data(), 3), 3u);
             ASSERT_EQ(qpx.AscendRecord(), 0);
             // Both this record and outer are still open on return, so Close has to finish the two
             // of them.
             ASSERT_EQ(qpx.DescendRecord("empty   "), 0);
         },
         [] {
             Bytes inner;
             AppendRecord(inner, "inner   ", kData3);
             AppendRecord(inner, "empty   ", {});
             // The two inner records take 19 + 16 = 35 bytes, which is outer's length; the root
             // adds outer's own header and comes to 51.
             Bytes b = QPXHeaderBytes(5, 0, "undefined QPX file", 16 + inner.size());
             AppendRecord(b, "outer   ", inner);
             return b;
         }},
        {"container after other bytes",
         {'B', 'M', 1, 2, 3},
         [](QPXFile& qpx) {
             ASSERT_EQ(qpx.DescendRecord("title   "), 0);
             ASSERT_EQ(qpx.Write(kData3.data(), 2), 2u);
         },
         [] {
             Bytes b = {'B', 'M', 1, 2, 3};
             // The root length of 18 is 16 + 2 and leaves out the five bytes in front of the
             // container.
             const Bytes header = QPXHeaderBytes(5, 0, "undefined QPX file", 18);
             b.insert(b.end(), header.begin(), header.end());
             AppendRecord(b, "title   ", {0xA1, 0xA2});
             return b;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w(nullptr, c.prefix);
        ASSERT_EQ(w.opened, 0);
        c.write(w.qpx);
        EXPECT_EQ(w.qpx.Close(), 0);
        EXPECT_EQ(w.qpx.GetCurrentRecord(), nullptr);
        EXPECT_EQ(MemoryFileBytes(w.stream), c.expected());
    }
}

TEST(QPXFile, SetFileHeaderTakesTheDescriptionOrTheIdsStandardText) {
    const std::string fifty(50, 'd');
    struct Case {
        std::uint32_t fileId;
        // Null selects the standard text for the id, while an empty string counts as a description
        // and stays empty.
        const char* description;
        std::string expected;
    } cases[] = {
        {0x02000400, nullptr, "JVKOP-Archive file"},
        {0x03000100, nullptr, "Vosku Rasterized Image format"},
        {0x03001100, nullptr, "VZR-3D surface attribute file"},
        {0x03001200, nullptr, "VZR-3D model object file"},
        {5, nullptr, "undefined QPX file"},
        {0xFFFFFFFF, "Qurello Image file", "Qurello Image file"},
        {0x03001200, "", ""},
        {0x03000100, fifty.c_str(), std::string(41, 'd')},
    };
    for (const Case& c : cases) {
        QPXFileHeader header;
        // Filled with a value other than zero, so that a byte SetFileHeader leaves alone shows up
        // in the reserved word or the padding.
        std::memset(&header, 0xCC, sizeof header);
        QPXFile::SetFileHeader(&header, c.fileId, c.description);
        EXPECT_EQ(std::memcmp(header.signature, "Vosku\x1A\0\0", 8), 0);
        EXPECT_EQ(header.fileId, c.fileId);
        EXPECT_EQ(header.reserved, 0u);
        std::string padded = c.expected;
        // The rest of the 48-byte field must be zero. Fifty characters are cut to 41, which leaves
        // seven zeros.
        padded.resize(48, '\0');
        EXPECT_EQ(std::string(header.description, 48), padded) << c.fileId;
    }
}

TEST(QPXFile, ClosedFileKeepsThirtyTwoDescriptionCharacters) {
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    Writer w(forty.c_str());
    ASSERT_EQ(w.opened, 0);
    // As first written, the header holds all forty characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.stream.GetBuffer()) + 16, 40), forty);
    // The description field runs from offset 16 to 63, but the root's length is stored at 56.
    // Closing writes the root's record header over 48 to 63, and 32 characters remain in front of
    // it.
    w.qpx.Close();
    EXPECT_EQ(MemoryFileBytes(w.stream), QPXHeaderBytes(5, 0, forty, 0));
}

TEST(QPXFile, OpenRefusesForeignOrShortHeaders) {
    Bytes valid = QPXHeaderBytes(5, 0, "x", 0);
    AppendRecord(valid, "data    ", kData3);
    struct Case {
        std::string name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    Bytes reserved = valid;
    // The reserved word follows the signature (0 to 7) and the id (8 to 11).
    reserved[12] = 1;
    cases.push_back({"reserved word 1", reserved});
    for (int i = 0; i < 8; ++i) {
        Bytes signature = valid;
        // Changes a single bit in each of the eight bytes in turn, so the comparison has to cover
        // the trailing nulls of the signature as well.
        signature[i] ^= 0x20;
        cases.push_back({"signature byte " + std::to_string(i), signature});
    }
    // One byte less than a whole header.
    cases.push_back({"63 bytes", Bytes(valid.begin(), valid.begin() + 63)});
    cases.push_back({"empty", {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(c.bytes);
        EXPECT_EQ(r.opened, 1);
        // After a refused Open the container is as if never opened: there is no record, reads give
        // nothing, descending fails, and Close still succeeds.
        EXPECT_EQ(r.qpx.GetCurrentRecord(), nullptr);
        std::uint8_t out[4];
        EXPECT_EQ(r.qpx.Read(out, 4), 0u);
        EXPECT_EQ(r.qpx.DescendRecord(nullptr), 1);
        EXPECT_EQ(r.qpx.Close(), 0);
    }
    Reader good(valid);
    EXPECT_EQ(good.opened, 0);
}

TEST(QPXFile, CreatedStreamWithoutHeaderIsRead) {
    Bytes bytes = QPXHeaderBytes(0x03000100, 0, "other id", 12345);  // the stored root length is ignored
    AppendRecord(bytes, "data    ", kData3);
    VMemoryFile stream;
    FillMemoryFile(stream, bytes);
    QPXFile qpx;
    ASSERT_EQ(qpx.Open(&stream, nullptr), 0);
    // The stream was created for writing, but the null header puts the container in read mode, and
    // its attributes say so.
    EXPECT_EQ(qpx.GetAttributes() & kFileCreate, 0u);
    EXPECT_EQ(qpx.GetFileHeader().fileId, 0x03000100u);
    // Comes from the bytes present behind the header, 16 + 3, and not from the 12345 stored there.
    EXPECT_EQ(qpx.GetLargeLength(), 19u);
    // Read mode: writes are clipped to the record, and closing patches nothing.
    qpx.Seek(0, kSeekEnd);
    EXPECT_EQ(qpx.Write(kData3.data(), 3), 0u);
    qpx.Close();
    EXPECT_EQ(MemoryFileBytes(stream), bytes);
}

TEST(QPXFile, DescendSearchesForwardInsideTheCurrentRecord) {
    // A stored root length of 0 does no harm, since reading takes the root's length from the
    // stream.
    Bytes bytes = QPXHeaderBytes(5, 0, "", 0);
    AppendRecord(bytes, "first   ", {1, 1});
    AppendRecord(bytes, "second  ", {2, 2, 2});
    AppendRecord(bytes, "third   ", {3});
    struct Step {
        std::int64_t seekTo;  // position inside the root before the search; -1: stay
        const char* tag;
        int result;
        Bytes data;  // what the record found holds
        // The records take 18, 19 and 17 bytes, so a search that finds nothing stops at 54, the
        // end of the root.
        std::uint64_t positionAfterFailure;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"any tag takes the next record", {{-1, nullptr, 0, {1, 1}, 0}, {-1, nullptr, 0, {2, 2, 2}, 0}}},
        {"records in front are skipped", {{-1, "third   ", 0, {3}, 0}}},
        {"the search never rewinds",
         {{-1, "second  ", 0, {2, 2, 2}, 0}, {-1, "first   ", 1, {}, 54}, {0, "first   ", 0, {1, 1}, 0}}},
        {"a missing tag reads to the end", {{-1, "fourth  ", 1, {}, 54}}},
        {"tags compare all eight bytes", {{-1, "first  x", 1, {}, 54}}},
        {"nothing after the last record", {{-1, "third   ", 0, {3}, 0}, {-1, nullptr, 1, {}, 54}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(bytes);
        ASSERT_EQ(r.opened, 0);
        for (const Step& s : c.steps) {
            if (s.seekTo >= 0) r.qpx.SeekLarge(s.seekTo, kSeekBegin);
            ASSERT_EQ(r.qpx.DescendRecord(s.tag), s.result);
            if (s.result != 0) {
                // The failed search stays in the root, whose tag is all nulls.
                EXPECT_EQ(TagOf(r.qpx.GetCurrentRecord()), std::string(8, '\0'));
                EXPECT_EQ(r.qpx.GetLargePosition(), s.positionAfterFailure);
                continue;
            }
            EXPECT_EQ(ReadRest(r.qpx), s.data);
            // Leaves the record so that the next step searches the root again, from behind this
            // record.
            EXPECT_EQ(r.qpx.AscendRecord(), 0);
        }
    }
}

TEST(QPXFile, ReadsStopAtTheRecordsEnd) {
    Bytes data(10);
    // Each byte holds its own offset, so a read from the wrong position gives wrong values and not
    // just a wrong count.
    for (int i = 0; i < 10; ++i) data[i] = static_cast<std::uint8_t>(i);
    Bytes bytes = QPXHeaderBytes(5, 0, "", 0);
    AppendRecord(bytes, "ten     ", data);
    AppendRecord(bytes, "after   ", {0xEE, 0xEE});
    struct Case {
        std::int64_t start;
        std::uint32_t count;
        Bytes expected;
    } cases[] = {
        {0, 100, data}, {4, 3, {4, 5, 6}}, {7, 0x80000000u, {7, 8, 9}}, {10, 5, {}}, {9, 0xFFFFFFFFu, {9}},
    };
    for (const Case& c : cases) {
        Reader r(bytes);
        ASSERT_EQ(r.qpx.DescendRecord("ten     "), 0);
        r.qpx.SeekLarge(c.start, kSeekBegin);
        // Only 16 bytes, although a case asks for up to 0xFFFFFFFF. This works because the
        // container clips the count to the record, at most 10 bytes, before it touches the buffer.
        Bytes out(16, 0);
        const std::uint32_t n = r.qpx.Read(out.data(), c.count);
        out.resize(n);
        EXPECT_EQ(out, c.expected) << c.start << " " << c.count;
    }
}

TEST(QPXFile, StreamOutsideTheRecordReadsNothing) {
    Bytes bytes = QPXHeaderBytes(5, 0, "", 0);
    AppendRecord(bytes, "ten     ", Bytes(10, 7));
    AppendRecord(bytes, "after   ", Bytes(40, 9));
    // Where a subclass moved the shared stream itself: onto the record header, or past the end.
    for (std::int32_t streamAt : {64, 64 + 15, 80 + 10, 80 + 30}) {
        Reader r(bytes);
        ASSERT_EQ(r.qpx.DescendRecord("ten     "), 0);
        r.view.Seek(streamAt, kSeekBegin);
        std::uint8_t out[4];
        EXPECT_EQ(r.qpx.Read(out, 4), 0u) << streamAt;
        EXPECT_EQ(r.qpx.Write(out, 4), 0u) << streamAt;
        // A refused read or write must also leave the stream where it was.
        EXPECT_EQ(r.view.GetPosition(), static_cast<std::uint32_t>(streamAt));
    }
}

TEST(QPXFile, RecordLengthsAreCutToWhatTheEnclosingRecordHolds) {
    const std::uint64_t kAll = UINT64_MAX;
    struct Case {
        const char* name;
        std::uint64_t outerStored, innerStored;
        std::size_t innerData;  // bytes actually present after the inner header
        // A length in effect is the smaller of the stored one and what remains in the enclosing
        // record. With 20 stored for outer, inner gets 20 - 16 = 4 even though 100 is stored and 6
        // bytes are present.
        std::uint64_t outerLength, innerLength;
    } cases[] = {
        {"exact lengths", 16 + 6, 6, 6, 22, 6},
        {"every bit set reaches the end of the stream", kAll, kAll, 6, 22, 6},
        {"inner longer than the outer record", 16 + 4, 100, 6, 20, 4},
        {"outer longer than the stream", 500, 6, 6, 22, 6},
        {"inner every bit set stops at the outer end", 16 + 2, kAll, 6, 18, 2},
        {"huge lengths", 0x8000000000000000u, 0xFFFFFFFFFFFFFFF0u, 6, 22, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = QPXHeaderBytes(5, 0, "", 0);
        AppendRecordHeader(bytes, "outer   ", c.outerStored);
        AppendRecordHeader(bytes, "inner   ", c.innerStored);
        for (std::size_t i = 0; i < c.innerData; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
        Reader r(bytes);
        ASSERT_EQ(r.qpx.DescendRecord("outer   "), 0);
        EXPECT_EQ(r.qpx.GetLargeLength(), c.outerLength);
        ASSERT_EQ(r.qpx.DescendRecord("inner   "), 0);
        EXPECT_EQ(r.qpx.GetLargeLength(), c.innerLength);
        EXPECT_EQ(ReadRest(r.qpx).size(), c.innerLength);
        EXPECT_EQ(r.qpx.SeekLarge(0, kSeekEnd), c.innerLength);
        EXPECT_EQ(r.qpx.AscendRecord(), 0);
        // Leaving moves by the length that was cut, not by the stored one, and so lands inside
        // outer.
        EXPECT_EQ(r.qpx.GetLargePosition(), 16 + c.innerLength);
    }
}

TEST(QPXFile, SkippingAnOverlongRecordEndsTheSearch) {
    // Lengths that would move a plain relative seek backwards or past the data.
    for (std::uint64_t stored :
         std::initializer_list<std::uint64_t>{UINT64_MAX, 0xFFFFFFFFFFFFFFF0u, 0x8000000000000000u, 1000u}) {
        // The root holds 16 + 19 = 35 bytes. Even 1000 reaches past that, and 0xFFFFFFFFFFFFFFF0
        // plus a 16-byte header would wrap to 0. The wanted record then counts as data of the
        // skipped one, and the search ends at 35.
        Bytes bytes = QPXHeaderBytes(5, 0, "", 0);
        AppendRecordHeader(bytes, "skipped ", stored);
        AppendRecord(bytes, "wanted  ", kData3);
        Reader r(bytes);
        EXPECT_EQ(r.qpx.DescendRecord("wanted  "), 1) << stored;
        EXPECT_EQ(r.qpx.GetLargePosition(), bytes.size() - 64) << stored;
    }
}

TEST(QPXFile, SeeksStayInsideARecordBeingRead) {
    Bytes bytes = QPXHeaderBytes(5, 0, "", 0);
    // Records on both sides mean that a seek which escaped would land on real bytes and not be
    // stopped by the end of the stream.
    AppendRecord(bytes, "before  ", {9, 9});
    AppendRecord(bytes, "ten     ", Bytes(10, 7));
    AppendRecord(bytes, "after   ", {9, 9});
    struct Case {
        // Each seek starts from position 4 in a record of 10 bytes, and results are held between 0
        // and 10. The unknown method 7 counts from the start here, and the two extreme offsets
        // would overflow if simply added.
        std::int64_t offset;
        int method;
        std::uint64_t position;
    } cases[] = {
        {3, kSeekBegin, 3},       {3, kSeekCurrent, 7},
        {-2, kSeekEnd, 8},        {2, 7, 2},
        {20, kSeekBegin, 10},     {1, kSeekEnd, 10},
        {-5, kSeekBegin, 0},      {-6, kSeekCurrent, 0},
        {-11, kSeekEnd, 0},       {INT64_MAX, kSeekCurrent, 10},
        {INT64_MIN, kSeekEnd, 0},
    };
    for (const Case& c : cases) {
        Reader r(bytes);
        ASSERT_EQ(r.qpx.DescendRecord("ten     "), 0);
        r.qpx.SeekLarge(4, kSeekBegin);
        EXPECT_EQ(r.qpx.SeekLarge(c.offset, c.method), c.position) << c.offset << "," << c.method;
        EXPECT_EQ(r.qpx.GetLargePosition(), c.position);
        EXPECT_EQ(r.qpx.GetLargeLength(), 10u);
        // Seek takes a 32-bit offset, so it is tried only with the rows that fit, after going back
        // to 4.
        if (c.offset >= INT32_MIN && c.offset <= INT32_MAX) {
            r.qpx.SeekLarge(4, kSeekBegin);
            EXPECT_EQ(r.qpx.Seek(static_cast<std::int32_t>(c.offset), c.method), c.position);
        }
    }
}

TEST(QPXFile, WrittenRecordLengthFollowsTheFarthestPosition) {
    struct Case {
        const char* name;
        std::function<void(QPXFile&)> write;
        std::uint64_t length;
    } cases[] = {
        {"a seek past the end lengthens the record", [](QPXFile& qpx) { qpx.SeekLarge(100, kSeekBegin); },
         100},
        {"writes then a seek back keep the farthest",
         [](QPXFile& qpx) {
             qpx.Write("abcdefgh", 8);
             EXPECT_EQ(qpx.GetLength(), 0u);  // writes alone do not move the length
             // A seek by 0 moves nothing but makes the record take in the 8 bytes written so far.
             EXPECT_EQ(qpx.SeekLarge(0, kSeekCurrent), 8u);
             EXPECT_EQ(qpx.GetLength(), 8u);
             // The length does not shrink when the position goes back.
             qpx.SeekLarge(2, kSeekBegin);
         },
         8},
        {"the end of file cuts the record",
         [](QPXFile& qpx) {
             qpx.Write("abcdefgh", 8);
             qpx.SeekLarge(5, kSeekBegin);
             // Unlike a seek, this does shorten the record, from 8 to the current position 5.
             EXPECT_EQ(qpx.SetEndOfFile(), 0);
         },
         5},
        {"a seek before the start goes to the start",
         [](QPXFile& qpx) {
             qpx.Write("abc", 3);
             EXPECT_EQ(qpx.SeekLarge(-10, kSeekCurrent), 0u);
         },
         3},
        {"a seek from the end",
         [](QPXFile& qpx) {
             qpx.Write("abc", 3);
             // The end includes the three bytes just written, although writing alone has not moved
             // the length: 3 + 4 = 7.
             EXPECT_EQ(qpx.SeekLarge(4, kSeekEnd), 7u);
         },
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w;
        ASSERT_EQ(w.opened, 0);
        ASSERT_EQ(w.qpx.DescendRecord("record  "), 0);
        c.write(w.qpx);
        ASSERT_EQ(w.qpx.AscendRecord(), 0);
        EXPECT_EQ(w.qpx.GetLargePosition(), 16 + c.length);
        w.qpx.Close();
        const Bytes bytes = MemoryFileBytes(w.stream);
        // Makes sure the 16 bytes of the record header behind the file header exist before they
        // are sliced out.
        ASSERT_GE(bytes.size(), 80u);
        Bytes stored(bytes.begin() + 64, bytes.begin() + 80);
        Bytes expected;
        AppendRecordHeader(expected, "record  ", c.length);
        EXPECT_EQ(stored, expected);
    }
}

TEST(QPXFile, WriteIsClippedOnlyWhenReading) {
    Writer w;
    ASSERT_EQ(w.opened, 0);
    ASSERT_EQ(w.qpx.DescendRecord("record  "), 0);
    EXPECT_EQ(w.qpx.Write("0123456789", 10), 10u);  // the record length is still 0
    w.qpx.Close();

    const Bytes bytes = MemoryFileBytes(w.stream);
    VMemoryFile copy;
    FillMemoryFile(copy, bytes);
    QPXFile reader;
    ASSERT_EQ(reader.Open(&copy, nullptr), 0);
    ASSERT_EQ(reader.DescendRecord("record  "), 0);
    reader.SeekLarge(6, kSeekBegin);
    // Four bytes remain from 6 to the record's end at 10. The stream below would take all eight,
    // so the limit comes from the container.
    EXPECT_EQ(reader.Write("xxxxxxxx", 8), 4u);
    EXPECT_EQ(copy.GetLength(), bytes.size());
}

TEST(QPXFile, AscendRecordReportsAFailedLengthPatch) {
    struct Case {
        const char* name;
        std::function<void(FaultyFile&)> fault;
    } cases[] = {
        {"the header write is refused", [](FaultyFile& f) { f.refuseWritesBefore = f.GetLength(); }},
        {"the header write is short", [](FaultyFile& f) { f.writeBudget = 8; }},
        {"the seek to the header fails", [](FaultyFile& f) { f.seeksFail = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultyFile stream;
        QPXFileHeader header;
        QPXFile::SetFileHeader(&header, 5, nullptr);
        QPXFile qpx;
        ASSERT_EQ(qpx.Open(&stream, &header), 0);
        ASSERT_EQ(qpx.DescendRecord("outer   "), 0);
        ASSERT_EQ(qpx.DescendRecord("inner   "), 0);
        ASSERT_EQ(qpx.Write(kData3.data(), 3), 3u);
        // Set only after the data has been written, so the fault meets the writing of the lengths
        // and not the record itself.
        c.fault(stream);
        EXPECT_EQ(qpx.AscendRecord(), 1);
        EXPECT_EQ(TagOf(qpx.GetCurrentRecord()), "outer   ");  // the record is left all the same
        // The fault is still in place, so closing outer and the root fails as well. The container
        // lets go of the stream nevertheless.
        EXPECT_EQ(qpx.Close(), 1);
        EXPECT_EQ(qpx.GetCurrentRecord(), nullptr);
        EXPECT_EQ(qpx.GetUnderlyingFile(), nullptr);
    }
}

TEST(QPXFile, ShortHeaderWritesFailAndLeaveNothingOpen) {
    QPXFileHeader header;
    QPXFile::SetFileHeader(&header, 5, nullptr);
    {
        FaultyFile stream;
        // One byte less than the file header needs.
        stream.writeBudget = 63;
        QPXFile qpx;
        EXPECT_EQ(qpx.Open(&stream, &header), 1);
        EXPECT_EQ(qpx.GetCurrentRecord(), nullptr);
    }
    FaultyFile stream;
    QPXFile qpx;
    ASSERT_EQ(qpx.Open(&stream, &header), 0);
    ASSERT_EQ(qpx.DescendRecord("whole   "), 0);
    ASSERT_EQ(qpx.AscendRecord(), 0);
    // Enough for the eight tag bytes and two of the length, but not for the whole 16-byte header.
    stream.writeBudget = 10;
    EXPECT_EQ(qpx.DescendRecord("partial "), 1);
    EXPECT_EQ(TagOf(qpx.GetCurrentRecord()), std::string(8, '\0'));
    // The partial header is taken back, so the root ends after the whole record.
    EXPECT_EQ(qpx.GetLargePosition(), 16u);
    EXPECT_EQ(qpx.DescendRecord(nullptr), 1);  // writing needs a tag
    // Close has to write the root's length, which the used-up budget would refuse.
    stream.writeBudget = UINT64_MAX;
    EXPECT_EQ(qpx.Close(), 0);
    Bytes expected = QPXHeaderBytes(5, 0, "undefined QPX file", 16);
    AppendRecord(expected, "whole   ", {});
    // The ten bytes that got through stay in the stream, but behind the root's length of 16, so a
    // reader does not take them for a record.
    expected.insert(expected.end(), {'p', 'a', 'r', 't', 'i', 'a', 'l', ' ', 0, 0});
    EXPECT_EQ(stream.Contents(), expected);
}

TEST(QPXFile, DuplicateReadsOnIndependently) {
    Bytes inner;
    AppendRecord(inner, "leaf    ", {1, 2, 3, 4, 5, 6});
    Bytes bytes = QPXHeaderBytes(5, 0, "", 0);
    AppendRecord(bytes, "branch  ", inner);
    AppendRecord(bytes, "next    ", {7});
    Reader r(bytes);
    ASSERT_EQ(r.qpx.DescendRecord("branch  "), 0);
    ASSERT_EQ(r.qpx.DescendRecord("leaf    "), 0);
    std::uint8_t two[2];
    ASSERT_EQ(r.qpx.Read(two, 2), 2u);

    auto* copy = QPXFileCast(r.qpx.Duplicate());
    ASSERT_NE(copy, nullptr);
    // A separate stream gives the two containers separate positions, so reading one cannot move
    // the other.
    EXPECT_NE(copy->GetUnderlyingFile(), &r.view);
    EXPECT_EQ(ReadRest(r.qpx), (Bytes{3, 4, 5, 6}));
    // The duplicate must go on working after the original is closed, including its place two
    // records deep.
    r.qpx.Close();
    EXPECT_EQ(copy->GetLargePosition(), 2u);
    EXPECT_EQ(ReadRest(*copy), (Bytes{3, 4, 5, 6}));
    // The two calls leave leaf and then branch, so the search below runs in the root and finds the
    // record behind branch.
    EXPECT_EQ(copy->AscendRecord(), 0);
    EXPECT_EQ(copy->AscendRecord(), 0);
    ASSERT_EQ(copy->DescendRecord(nullptr), 0);
    EXPECT_EQ(TagOf(copy->GetCurrentRecord()), "next    ");
    delete copy;

    // Without a copy of the stream there can be no duplicate, so the container returns null.
    FaultyFile cannotDuplicate;
    QPXFile writer;
    QPXFileHeader header;
    QPXFile::SetFileHeader(&header, 5, nullptr);
    ASSERT_EQ(writer.Open(&cannotDuplicate, &header), 0);
    EXPECT_EQ(writer.Duplicate(), nullptr);
}

TEST(QPXFile, RoundTripOnDisk) {
    TempDirectory dir;
    const std::string path = dir.Join("save.dat");
    {
        // The file is declared before the container, so at the end of this block the container is
        // destroyed first and can still write the lengths.
        VRawFile file;
        ASSERT_EQ(file.Open(path.c_str(), kFileCreate | kFileRead | kFileWrite), 0);
        QPXFileHeader header;
        QPXFile::SetFileHeader(&header, 0xFFFFFFFF, "dravel context file");
        QPXFile qpx;
        ASSERT_EQ(qpx.Open(&file, &header), 0);
        ASSERT_EQ(qpx.DescendRecord("title   "), 0);
        ASSERT_EQ(qpx.Write("heading", 7), 7u);
        ASSERT_EQ(qpx.AscendRecord(), 0);
        ASSERT_EQ(qpx.DescendRecord("object  "), 0);
        ASSERT_EQ(qpx.DescendRecord("part    "), 0);
        ASSERT_EQ(qpx.Write("payload", 7), 7u);
        // Destruction closes both records.
    }
    VRawFile file;
    // Read sharing is requested as the duplicate opens the same path while this handle is still
    // open.
    ASSERT_EQ(file.Open(path.c_str(), kFileRead | kFileShareRead), 0);
    // The file header, title with 16 + 7 bytes, the header of object, and part with 16 + 7 bytes.
    EXPECT_EQ(file.GetLargeLength(), 64u + 23 + 16 + 23);
    QPXFile qpx;
    ASSERT_EQ(qpx.Open(&file, nullptr), 0);
    EXPECT_EQ(std::string(qpx.GetFileHeader().description), "dravel context file");
    ASSERT_EQ(qpx.DescendRecord("object  "), 0);
    ASSERT_EQ(qpx.DescendRecord("part    "), 0);
    char text[4];
    ASSERT_EQ(qpx.Read(text, 4), 4u);
    // A disk duplicate reopens the file by path and is moved to the same place.
    auto* copy = QPXFileCast(qpx.Duplicate());
    ASSERT_NE(copy, nullptr);
    // Zero-filled, so the three bytes left of payload after its first four form a terminated
    // string.
    char rest[8] = {};
    EXPECT_EQ(copy->Read(rest, 8), 3u);
    EXPECT_STREQ(rest, "oad");
    delete copy;
    ASSERT_EQ(qpx.AscendRecord(), 0);
    ASSERT_EQ(qpx.AscendRecord(), 0);
    // The search never goes back by itself, and title lies in front of object.
    qpx.SeekLarge(0, kSeekBegin);
    ASSERT_EQ(qpx.DescendRecord("title   "), 0);
    EXPECT_EQ(qpx.GetLength(), 7u);
}

TEST(QPXFile, SignatureIsProcessWide) {
    // Restores the signature on every way out, including a failed ASSERT; otherwise later tests
    // would run with the changed one.
    SignatureGuard guard;
    std::uint8_t signature[8];
    QPXFile::GetSignature(signature);
    EXPECT_EQ(std::memcmp(signature, "Vosku\x1A\0\0", 8), 0);
    // Built before the change, so these bytes carry the standard signature.
    const Bytes standard = QPXHeaderBytes(5, 0, "", 0);

    const std::uint8_t other[8] = {'O', 't', 'h', 'e', 'r', 0x1A, 0, 1};
    QPXFile::SetSignature(other);
    QPXFileHeader header;
    QPXFile::SetFileHeader(&header, 5, nullptr);
    EXPECT_EQ(std::memcmp(header.signature, other, 8), 0);
    EXPECT_EQ(Reader(standard).opened, 1);
    Bytes own = standard;
    std::copy(other, other + 8, own.begin());
    EXPECT_EQ(Reader(own).opened, 0);
}

TEST(QPXFile, OpeningAgainClosesWhatWasOpen) {
    // Declared before the writer because its container is attached to this stream at the end and
    // has to be destroyed first.
    VMemoryFile second;
    second.Create(0);
    Writer w;
    ASSERT_EQ(w.qpx.DescendRecord("record  "), 0);
    w.qpx.Write(kData3.data(), 3);

    QPXFileHeader header;
    QPXFile::SetFileHeader(&header, 5, nullptr);
    // The record is still open here. Opening again must first finish it and the root in the old
    // stream, so that the first file is complete with length 16 + 3 = 19.
    ASSERT_EQ(w.qpx.Open(&second, &header), 0);
    Bytes expected = QPXHeaderBytes(5, 0, "undefined QPX file", 19);
    AppendRecord(expected, "record  ", kData3);
    EXPECT_EQ(MemoryFileBytes(w.stream), expected);
    EXPECT_EQ(w.qpx.GetUnderlyingFile(), &second);
}

TEST(QPXFile, DetachedContainerAnswersEmpty) {
    QPXFile qpx;
    std::uint8_t buffer[4];
    EXPECT_EQ(qpx.Read(buffer, 4), 0u);
    EXPECT_EQ(qpx.Write(buffer, 4), 0u);
    EXPECT_EQ(qpx.GetLargeLength(), 0u);
    EXPECT_EQ(qpx.GetLargePosition(), 0u);
    EXPECT_EQ(qpx.SeekLarge(5, kSeekBegin), 0u);
    EXPECT_EQ(qpx.SetEndOfFile(), 1);
    EXPECT_EQ(qpx.DescendRecord("record  "), 1);
    // Leaving when nothing was entered counts as success, whereas entering a record or setting the
    // end fails without a stream.
    EXPECT_EQ(qpx.AscendRecord(), 0);
    EXPECT_EQ(qpx.Duplicate(), nullptr);
    EXPECT_EQ(qpx.OpenRelativeFile(u"x", kFileRead), nullptr);
    EXPECT_EQ(qpx.Open(nullptr, nullptr), 1);
    EXPECT_EQ(qpx.Close(), 0);
}

TEST(QPXFile, ClassNameAndCast) {
    QPXFile qpx;
    VMemoryFile memory;
    EXPECT_STREQ(qpx.GetClassName(), "QPXFile");
    // The name of a base class is accepted as well as the class's own.
    EXPECT_TRUE(qpx.IsKindOf("TZKFileObject"));
    EXPECT_EQ(QPXFileCast(&qpx), &qpx);
    // A file object of another class gives null, so a caller has to test the result before using
    // it.
    EXPECT_EQ(QPXFileCast(&memory), nullptr);
    EXPECT_EQ(QPXFileCast(nullptr), nullptr);
}
