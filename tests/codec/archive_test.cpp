// The archive file: entries of every encoding written and read back through directories, lookups
// by name and path, the stored sizes, check values, and archives whose directories lie.
#include <gtest/gtest.h>

#include <cstring>

#include "codec/archive/jvkop_archive.h"
#include "foundation/core/little_endian.h"
#include "tests/codec/archive_test_support.h"

namespace {

// Every archive in these tests is written with this key. The raw and jvkop_code entries never need
// it, so several tests open those with a null key.
constexpr char kPassword[] = "table-key";

struct EncodingCase {
    const char* what;
    std::uint32_t encoding;
};

// Tests that loop over these expect the same plain data from each encoding. The raw one stores no
// check value, so tests of failing checks have to skip it.
constexpr EncodingCase kEncodings[] = {
    {"raw", kJVKOPEncodingRaw},
    {"jvkop_code", kJVKOPEncodingCode},
    {"bshf_crypt", kJVKOPEncodingCrypt},
    {"jvkop_crypt", kJVKOPEncodingCodeCrypt},
};

// An archive over the bytes, opened for reading.
class ReadArchive {
public:
    // Copies the bytes, so a caller may pass a temporary and later changes to its buffer don't
    // reach this archive. The result of opening is kept rather than asserted, because some tests
    // expect a refusal.
    explicit ReadArchive(const Bytes& bytes) : bytes_(bytes) {
        file_.Open(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
        opened_ = archive_.Open(&file_, nullptr);
    }
    int opened() const { return opened_; }
    JVKOPArchive& operator*() { return archive_; }
    JVKOPArchive* operator->() { return &archive_; }

private:
    // The order of these members matters: they are destroyed in reverse, so the archive goes
    // before the file it was opened on, and the file before the bytes it was opened over.
    Bytes bytes_;
    VMemoryFile file_;
    JVKOPArchive archive_;
    int opened_;
};

// Offsets in an archive whose root holds one file: container header, root record header,
// "DirEntry" record header, then the entry count and the first entry.
constexpr std::size_t kFirstEntry = 64 + 16 + 4;
// The offsets below are relative to the first entry. This field is 64 bits wide; the two lengths
// and the entry count are 32 bits wide.
constexpr std::size_t kPlainSizeAt = kFirstEntry;
constexpr std::size_t kExtraLengthAt = kFirstEntry + 32;
// The name's own bytes start 4 bytes further on, since the entry written here has no extra
// information before them. The test of forbidden names overwrites them there.
constexpr std::size_t kNameLengthAt = kFirstEntry + 36;
constexpr std::size_t kCountAt = kFirstEntry - 4;

// The sizes cover the edges: 100000 bytes of text, 3000 random bytes that don't fill a whole
// number of 32-byte blocks, a single byte, and none at all.
TEST(ArchiveFile, EveryEncodingReadsBackThroughNestedDirectoriesWithAndWithoutStreaming) {
    const Bytes text = TextBytes(100000, 1);
    const Bytes random = RandomBytes(3000, 2);
    for (const EncodingCase& c : kEncodings) {
        const std::vector<ArchiveItem> items = {
            FileItem("top.txt", c.encoding, text),
            FileItem("empty", c.encoding, {}),
            DirectoryItem("a", {DirectoryItem("b", {FileItem("c.bin", c.encoding, random)}),
                                FileItem("one", c.encoding, Bytes{42})}),
        };
        const Bytes bytes = WriteArchive(items, kPassword);
        ASSERT_FALSE(bytes.empty()) << c.what;
        struct Lookup {
            const char* path;
            const Bytes* data;
        };
        const Bytes one{42};
        const Bytes none;
        // Null data marks a path that must not be found: one with "..", one with forward slashes,
        // one that skips a level, and one naming a directory. A leading backslash and a difference
        // in case are accepted.
        const Lookup lookups[] = {
            {"top.txt", &text},     {"a\\b\\c.bin", &random}, {"a\\one", &one},
            {"\\empty", &none},     {"A\\B\\C.BIN", &random}, {"a\\b\\..\\one", nullptr},
            {"a/b/c.bin", nullptr}, {"a\\c.bin", nullptr},    {"a", nullptr}};
        for (const bool streaming : {false, true}) {
            // One archive serves all the lookups of a mode, so each path has to resolve from the
            // root whatever directory the lookup before it ended in.
            ReadArchive archive(bytes);
            ASSERT_EQ(archive.opened(), 0) << c.what;
            for (const Lookup& lookup : lookups) {
                const int found = archive->DescendFileByPath(lookup.path, kPassword, streaming);
                if (lookup.data == nullptr) {
                    EXPECT_EQ(found, 1) << c.what << " " << lookup.path;
                    EXPECT_EQ(archive->GetOpenEntry(), nullptr);
                    continue;
                }
                ASSERT_EQ(found, 0) << c.what << " " << lookup.path << " streaming " << streaming;
                EXPECT_EQ(archive->GetLargeLength(), lookup.data->size()) << c.what << " " << lookup.path;
                EXPECT_EQ(ReadOpenEntry(*archive), *lookup.data) << c.what << " " << lookup.path;
                // A streamed entry is checked only here, against what was read, so the read to the
                // end above has to come first. Zero means the check value matched.
                EXPECT_EQ(archive->AscendFile(), 0) << c.what << " " << lookup.path;
            }
        }
    }
}

TEST(ArchiveFile, ScrambledDataTakesWholeBlocksAndAFourByteCheckValue) {
    struct Case {
        std::uint32_t encoding;
        std::size_t plain;
        std::uint64_t record;
    };
    // Scrambled data is padded to blocks of 32 bytes and followed by the check value: 33 bytes
    // take two blocks, 64 + 4 = 68, while 32 take exactly one, 32 + 4 = 36. An empty entry still
    // stores its 4 check bytes. Raw data gets neither padding nor check.
    const Case cases[] = {
        {kJVKOPEncodingCrypt, 33, 64 + 4}, {kJVKOPEncodingCrypt, 32, 32 + 4}, {kJVKOPEncodingCrypt, 0, 0 + 4},
        {kJVKOPEncodingRaw, 33, 33},       {kJVKOPEncodingRaw, 0, 0},
    };
    for (const Case& c : cases) {
        const Bytes data = RandomBytes(c.plain, 7);
        ReadArchive archive(WriteArchive({FileItem("f", c.encoding, data)}, kPassword));
        ASSERT_EQ(archive.opened(), 0);
        ASSERT_EQ(archive->DescendFile("f", kPassword, true), 0);
        // While an entry is open the current record is the entry's own, so its length is the
        // stored size, not the plain one.
        EXPECT_EQ(archive->GetCurrentRecord()->length, c.record) << c.plain;
        EXPECT_EQ(ReadOpenEntry(*archive), data) << c.plain;
        EXPECT_EQ(archive->AscendFile(), 0);
        // The stored form, read without decoding.
        std::unique_ptr<TZKFileObject> stored(archive->OpenRelativeFile(u"F", kFileRead));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->GetLargeLength(), c.record);
    }
}

TEST(ArchiveFile, TheCheckValueIsTheExclusiveOrOfEveryFourthByte) {
    // Byte i goes into check byte i % 4. The ninth byte, 0xFF, therefore wraps round to the first:
    // 0x01 ^ 0x10 ^ 0xFF = 0xEE. The others come to 0x22, 0x44 and 0x88. The length is not a
    // multiple of 4, so the uneven tail is covered too.
    const Bytes data = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xFF};
    const Bytes bytes = WriteArchive({FileItem("f", kJVKOPEncodingCode, data)}, kPassword);
    ReadArchive archive(bytes);
    std::unique_ptr<TZKFileObject> stored(archive->OpenRelativeFile(u"f", kFileRead));
    ASSERT_NE(stored, nullptr);
    std::uint8_t check[4];
    // The check value ends the stored record, after the coded bytes, but is computed over the
    // plain data.
    stored->SeekLarge(-4, kSeekEnd);
    ASSERT_EQ(stored->Read(check, 4), 4u);
    EXPECT_EQ(Bytes(check, check + 4), (Bytes{0x01 ^ 0x10 ^ 0xFF, 0x02 ^ 0x20, 0x04 ^ 0x40, 0x08 ^ 0x80}));
}

TEST(ArchiveFile, NamesDifferingInCaseAreOneEntryAndTheLaterReplacesTheEarlier) {
    JVKOPDirectoryArray list;
    list.AddFileEntry("Readme.TXT", 0, kJVKOPEncodingRaw, nullptr);
    list.AddFileEntry("zeta", 0, kJVKOPEncodingRaw, nullptr);
    list.AddFileEntry("Alpha", 0, kJVKOPEncodingRaw, nullptr);
    // Matches "Readme.TXT" without regard to case, so the count stays 3. The entry takes over the
    // new spelling and encoding.
    list.AddFileEntry("README.txt", 0, kJVKOPEncodingCode, nullptr);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_STREQ(list.GetAt(0)->name.GetText(), "Alpha");
    EXPECT_STREQ(list.GetAt(1)->name.GetText(), "README.txt");
    EXPECT_EQ(list.GetAt(1)->encoding, kJVKOPEncodingCode);
    EXPECT_STREQ(list.GetAt(2)->name.GetText(), "zeta");
    EXPECT_EQ(list.FindEntry("readme.TXT"), list.GetAt(1));
    EXPECT_EQ(list.FindEntry("readme"), nullptr);
    // The list is kept sorted without regard to case, so "b" belongs after "Alpha" at 0 and before
    // "README.txt" at 1.
    EXPECT_EQ(list.FindInsertPosition("b"), 1);
}

// The two ways of opening report a bad check at different moments. Without streaming the whole
// entry is decoded and checked in DescendFile, which fails and leaves nothing open. With streaming
// DescendFile succeeds, the data can be read, and AscendFile reports the mismatch.
TEST(ArchiveFile, CorruptOrMisKeyedCodedEntriesFailAtTheirCheck) {
    const Bytes data = TextBytes(5000, 3);
    for (const EncodingCase& c : kEncodings) {
        if (c.encoding == kJVKOPEncodingRaw) continue;
        Bytes bytes = WriteArchive({FileItem("f", c.encoding, data)}, kPassword);
        {
            ReadArchive archive(bytes);
            // A wrong password descrambles to garbage; a missing one is refused.
            if (c.encoding != kJVKOPEncodingCode) {
                EXPECT_EQ(archive->DescendFile("f", "other-key", false), 1) << c.what;
                EXPECT_EQ(archive->GetOpenEntry(), nullptr);
                EXPECT_EQ(archive->DescendFile("f", "", false), 1) << c.what;
                EXPECT_EQ(archive->DescendFile("f", nullptr, true), 1) << c.what;
            }
        }
        // The last byte of the file is the last check byte.
        bytes.back() ^= 0x20;
        // Built after the flip, because the reader works on its own copy. Only the check value is
        // damaged, so the streamed data below still comes back whole.
        ReadArchive archive(bytes);
        EXPECT_EQ(archive->DescendFile("f", kPassword, false), 1) << c.what;
        ASSERT_EQ(archive->DescendFile("f", kPassword, true), 0) << c.what;
        EXPECT_EQ(ReadOpenEntry(*archive), data) << c.what;
        EXPECT_EQ(archive->AscendFile(), 1) << c.what;
        // Closed early, the check of what was read does not match either.
        ASSERT_EQ(archive->DescendFile("f", kPassword, true), 0) << c.what;
        std::uint8_t some[10];
        archive->Read(some, sizeof some);
        EXPECT_EQ(archive->AscendFile(), 1) << c.what;
    }
}

TEST(ArchiveFile, AProgressHookThatAnswersNonZeroAbortsTheDecodingWithItsAnswer) {
    class Aborting : public JVKOPArchive {
    public:
        int OnProgress(std::uint64_t done, std::uint64_t total) override {
            calls.emplace_back(done, total);
            // The second call reaches 32768 and answers 7, so the last step, to 40000, is never
            // reported.
            return done >= 32768 ? 7 : 0;
        }
        std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    };
    const Bytes bytes = WriteArchive({FileItem("f", kJVKOPEncodingCode, TextBytes(40000, 4))}, kPassword);
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Aborting archive;
    ASSERT_EQ(archive.Open(&file, nullptr), 0);
    // Not streamed, so all the decoding, and with it the hook, runs inside this call. The hook's 7
    // comes back unchanged, distinct from the 1 of an ordinary failure.
    EXPECT_EQ(archive.DescendFile("f", nullptr, false), 7);
    EXPECT_EQ(archive.GetOpenEntry(), nullptr);
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {{16384, 40000}, {32768, 40000}};
    EXPECT_EQ(archive.calls, expected);
}

// Directories whose sizes, counts, lengths and names are not what they claim.
TEST(ArchiveFile, LyingDirectoriesAreRefusedOrBoundedByTheirRecords) {
    const Bytes data = TextBytes(2000, 5);
    const Bytes raw = WriteArchive({FileItem("f", kJVKOPEncodingRaw, data)}, kPassword);
    const Bytes coded = WriteArchive({FileItem("f", kJVKOPEncodingCode, data)}, kPassword);
    ASSERT_FALSE(raw.empty());
    ASSERT_FALSE(coded.empty());

    struct Patch {
        const char* what;
        const Bytes* base;
        std::size_t at;
        std::uint64_t value;
        int width;
        int opens;  // 0 when the archive still opens
    };
    // The values aim at arithmetic as well as limits. An extra length of 0xFFFFFFF0 plus the 40
    // fixed bytes of an entry would wrap to 24 in 32 bits and seem to fit. The claim of 2001 is
    // the smallest lie, one byte more than the entry holds.
    const Patch patches[] = {
        {"an entry count beyond the record", &raw, kCountAt, 0x10000000, 4, 1},
        {"an extra-information length beyond the record", &raw, kExtraLengthAt, 0xFFFFFFF0, 4, 1},
        {"a name length beyond the record", &raw, kNameLengthAt, 0x7FFFFFFF, 4, 1},
        {"a name length of zero", &raw, kNameLengthAt, 0, 4, 1},
        {"a raw entry claiming more than its record", &raw, kPlainSizeAt, 1ull << 40, 8, 0},
        {"a coded entry claiming a huge size", &coded, kPlainSizeAt, 1ull << 40, 8, 0},
        {"a coded entry claiming four gigabytes", &coded, kPlainSizeAt, 0xFFFFFFFF, 8, 0},
        {"a coded entry claiming more than it holds", &coded, kPlainSizeAt, 2001, 8, 0},
    };
    for (const Patch& p : patches) {
        Bytes bytes = *p.base;
        if (p.width == 4) {
            WriteLittleEndian32(bytes.data() + p.at, static_cast<std::uint32_t>(p.value));
        } else {
            WriteLittleEndian64(bytes.data() + p.at, p.value);
        }
        ReadArchive archive(bytes);
        EXPECT_EQ(archive.opened(), p.opens) << p.what;
        if (p.opens != 0) continue;
        // A raw entry's size can be cut to its record's 2000 bytes when it is opened. A coded
        // entry's true size shows only in decoding, so the false claim makes it fail instead.
        if (p.base == &raw) {
            ASSERT_EQ(archive->DescendFile("f", nullptr, false), 0) << p.what;
            EXPECT_EQ(archive->GetLargeLength(), data.size()) << p.what;
            EXPECT_EQ(ReadOpenEntry(*archive), data) << p.what;
            continue;
        }
        EXPECT_EQ(archive->DescendFile("f", nullptr, false), 1) << p.what;
        EXPECT_EQ(archive->GetOpenEntry(), nullptr) << p.what;
        // Streamed, the entry gives what it holds (then whatever the check bytes decode to) and
        // fails its check.
        ASSERT_EQ(archive->DescendFile("f", nullptr, true), 0) << p.what;
        const Bytes read = ReadOpenEntry(*archive);
        ASSERT_GE(read.size(), data.size()) << p.what;
        EXPECT_EQ(Bytes(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(data.size())), data)
            << p.what;
        EXPECT_EQ(archive->AscendFile(), 1) << p.what;
    }
}

TEST(ArchiveFile, NamesThatWouldLeaveTheirDirectoryAreRefusedWhenRead) {
    const Bytes base = WriteArchive({FileItem("abcd", kJVKOPEncodingRaw, Bytes{1, 2})}, kPassword);
    // Each name is exactly 4 bytes, padded with zeros, so it replaces "abcd" without touching the
    // stored length. The last literal is split because "\x01abc" would be read as one long hex
    // escape.
    const char* const names[] = {"..\0\0",
                                 ".\0\0\0",
                                 "a\\b\0",
                                 "a/bc",
                                 "C:xy",
                                 "\x01"
                                 "abc"};
    for (const char* name : names) {
        Bytes bytes = base;
        std::memcpy(bytes.data() + kNameLengthAt + 4, name, 4);
        ReadArchive archive(bytes);
        EXPECT_EQ(archive.opened(), 1) << name;
    }
    // A double-byte character whose second byte is "\" is one character of a name.
    Bytes bytes = base;
    std::memcpy(bytes.data() + kNameLengthAt + 4,
                "\x95\x5C"
                "ab",
                4);
    ReadArchive archive(bytes);
    ASSERT_EQ(archive.opened(), 0);
    EXPECT_EQ(archive->DescendFileByPath("\x95\x5C"
                                         "ab",
                                         nullptr, false),
              0);
}

TEST(ArchiveFile, DirectoryPathsKeepTheLevelsTheyShareAndNeverLeaveTheRoot) {
    const std::vector<ArchiveItem> items = {
        DirectoryItem("a", {DirectoryItem("b", {FileItem("x", kJVKOPEncodingRaw, Bytes{1})}),
                            DirectoryItem("c", {FileItem("y", kJVKOPEncodingRaw, Bytes{2})})}),
        FileItem("z", kJVKOPEncodingRaw, Bytes{3}),
    };
    ReadArchive archive(WriteArchive(items, kPassword));
    ASSERT_EQ(archive.opened(), 0);
    EXPECT_EQ(archive->GetDepth(), 2);
    struct Step {
        const char* path;
        int result;
        std::int32_t depth;
    };
    // The steps run in order on one archive, each starting where the last ended. The root counts
    // as depth 2, so "a\b" is 4. A failed path stays at the deepest directory it reached: "a\x"
    // ends in "a" at 3, and "z", a file, at the root.
    const Step steps[] = {
        {"a\\b", 0, 4}, {"a\\c\\", 0, 4}, {"\\a\\\\c", 0, 4}, {"a", 0, 3}, {"", 0, 2},
        {"a\\b", 0, 4}, {"a\\x", 1, 3},   {"a\\b\\x", 1, 4},  {"z", 1, 2},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(archive->DescendDirectoryPath(step.path), step.result) << step.path;
        EXPECT_EQ(archive->GetDepth(), step.depth) << step.path;
    }
    EXPECT_EQ(archive->DescendDirectoryPath(""), 0);
    // At the root there is nothing to ascend to: the call is refused and the depth stays 2.
    EXPECT_EQ(archive->AscendDirectory(), 1);
    EXPECT_EQ(archive->GetDepth(), 2);
    JVKOPDirectoryArray entries;
    ASSERT_EQ(archive->GetDirectoryEntries(&entries), 0);
    ASSERT_EQ(entries.GetCount(), 2);
    EXPECT_TRUE(entries.GetAt(0)->IsDirectory());
    EXPECT_EQ(entries.GetAt(1)->plainSize, 1u);
}

TEST(ArchiveFile, ADecodedEntryDuplicatesIntoAFileOfItsOwn) {
    const Bytes data = TextBytes(20000, 6);
    for (const EncodingCase& c : kEncodings) {
        ReadArchive archive(WriteArchive({FileItem("f", c.encoding, data)}, kPassword));
        ASSERT_EQ(archive->DescendFile("f", kPassword, false), 0);
        // Taken while the entry is open and read only after it is closed, which shows that the
        // copy doesn't depend on the open entry.
        std::unique_ptr<TZKFileObject> copy(archive->Duplicate());
        ASSERT_EQ(archive->AscendFile(), 0);
        ASSERT_NE(copy, nullptr) << c.what;
        copy->SeekLarge(0, kSeekBegin);
        // The 10 spare bytes would expose a copy longer than the entry.
        Bytes read(data.size() + 10);
        read.resize(copy->Read(read.data(), static_cast<std::uint32_t>(read.size())));
        EXPECT_EQ(read, data) << c.what;
    }
}

TEST(ArchiveFile, AnOpenEntryIsSeekableAndItsNeighboursOpenAsStoredFiles) {
    const Bytes data = TextBytes(3000, 8);
    const Bytes other = {7, 8, 9};
    for (const EncodingCase& c : kEncodings) {
        ReadArchive archive(WriteArchive(
            {FileItem("f", c.encoding, data), FileItem("g", kJVKOPEncodingRaw, other)}, kPassword));
        ASSERT_EQ(archive->DescendFile("f", kPassword, false), 0) << c.what;
        struct Seek {
            std::int64_t offset;
            int method;
            std::uint64_t position;
        };
        // Each seek starts from the position the one before left, so 5 from the current position
        // gives 10 + 5 = 15. Targets outside the entry are clamped to its ends: -1 becomes 0 and
        // 5000 becomes 3000.
        const Seek seeks[] = {{10, kSeekBegin, 10},
                              {5, kSeekCurrent, 15},
                              {-3, kSeekEnd, 2997},
                              {-1, kSeekBegin, 0},
                              {5000, kSeekBegin, 3000}};
        for (const Seek& seek : seeks) {
            EXPECT_EQ(archive->SeekLarge(seek.offset, seek.method), seek.position)
                << c.what << " " << seek.offset;
            EXPECT_EQ(archive->GetLargePosition(), seek.position) << c.what;
        }
        archive->SeekLarge(100, kSeekBegin);
        std::uint8_t some[4];
        ASSERT_EQ(archive->Read(some, 4), 4u);
        EXPECT_EQ(Bytes(some, some + 4), Bytes(data.begin() + 100, data.begin() + 104)) << c.what;
        // With an entry open, a neighbour opens beside it from the directory's record.
        std::unique_ptr<TZKFileObject> stored(archive->OpenRelativeFile(u"g", kFileRead));
        ASSERT_NE(stored, nullptr) << c.what;
        std::uint8_t bytes[8];
        EXPECT_EQ(Bytes(bytes, bytes + stored->Read(bytes, sizeof bytes)), other) << c.what;
        EXPECT_EQ(archive->OpenRelativeFile(u"h", kFileRead), nullptr);
        // Succeeds although only a few bytes were read, because an entry opened without streaming
        // was already checked when it was opened. A streamed one closed this early would fail.
        EXPECT_EQ(archive->AscendFile(), 0) << c.what;
    }
}

TEST(ArchiveFile, EntriesOfADirectoryBeingWrittenMustBeListedAndFilesAreNotDirectories) {
    VMemoryFile file;
    file.Create(0);
    JVKOPDirectoryArray root;
    root.AddFileEntry("d", kJVKOPAttributeDirectory, 0, nullptr);
    root.AddFileEntry("f", 0, 0x12345, nullptr);
    root.AddFileEntry("s", 0, kJVKOPEncodingCrypt, nullptr);
    JVKOPArchive archive;
    // Passing a directory list opens the archive for writing, with that list as its root. An entry
    // can be opened only if it is listed, is of the right kind, and has a known encoding and any
    // key it needs.
    ASSERT_EQ(archive.Open(&file, &root), 0);
    EXPECT_EQ(archive.DescendFile("missing", nullptr, false), 1);
    EXPECT_EQ(archive.DescendFile("d", nullptr, false), 1);
    EXPECT_EQ(archive.DescendFile("f", nullptr, false), 1);  // an unknown encoding
    EXPECT_EQ(archive.DescendFile("s", "", false), 1);       // no key to scramble with
    EXPECT_EQ(archive.DescendDirectory("f", &root), 1);
    EXPECT_EQ(archive.GetOpenEntry(), nullptr);
    EXPECT_EQ(archive.Close(), 0);
}

}  // namespace
