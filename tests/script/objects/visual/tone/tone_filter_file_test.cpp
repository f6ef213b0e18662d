// The tone-filter file, made here byte by byte: every record kind, records in any order, short and
// unknown records, and damaged or truncated files, which fail and leave the filter as it was.
#include <gtest/gtest.h>

#include <string>

#include "foundation/core/little_endian.h"
#include "foundation/file/qpx_file.h"
#include "script/objects/visual/tone/qs_tone_filter.h"
#include "tests/support/script_harness.h"
#include "tests/support/temp_directory.h"

namespace {

// Builds a header whose bytes are zero apart from the signature, the id and the reserved word. The
// reader accepts only 0 in the reserved word. The string is made with an explicit length because
// the bytes contain zeros.
std::string FileHeader(std::uint32_t reserved = 0) {
    std::uint8_t bytes[kQPXFileHeaderSize] = {};
    QPXFile::GetSignature(bytes);
    WriteLittleEndian32(bytes + 8, 0x12345678);  // the file id, which the reader ignores
    WriteLittleEndian32(bytes + 12, reserved);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A record is a tag, a 64-bit little-endian length and the data. The length is passed separately
// so that a test can claim more than it supplies. The tag is copied at its full fixed size, so
// every literal is padded with spaces to eight characters.
std::string Record(const char* tag, const std::string& data, std::uint64_t claimed) {
    std::uint8_t length[8];
    WriteLittleEndian64(length, claimed);
    return std::string(tag, kQPXTagSize) + std::string(reinterpret_cast<const char*>(length), 8) + data;
}

std::string Record(const char* tag, const std::string& data) {
    return Record(tag, data, data.size());
}

std::string Table(char value) {
    return std::string(256, value);
}

std::string Flags(std::uint32_t flags) {
    std::uint8_t bytes[4];
    WriteLittleEndian32(bytes, flags);
    return std::string(reinterpret_cast<const char*>(bytes), 4);
}

class ToneFilterFile : public testing::Test {
protected:
    // Loads the bytes as a file on disk: ReadFilterFile's result.
    std::int32_t Load(VQSToneFilter* filter, const std::string& bytes) {
        directory_.WriteFile("tone.flt", bytes);
        const std::string path = directory_.Join("tone.flt");
        // Widens the path one byte at a time, which is right only for ASCII paths.
        const std::u16string wide(path.begin(), path.end());
        return filter->ReadFilterFile(wide.c_str(), nullptr);
    }

    // A filter whose tables and flags differ from anything the files below hold.
    static void Mark(VQSToneFilter* filter) {
        // These arguments make each table the inverse ramp, 255 - k at entry k, so an untouched
        // entry can be recognised by its value.
        filter->MakeGeneralTone(256, 1, 256, 1, 256, 1, 256, 1, VQSToneFilter::kLumaForm);
    }

    // Compares the flags and the first entry of each table, enough here because no table record in
    // these files starts with 255.
    static void ExpectMarked(const VQSToneFilter& filter) {
        EXPECT_EQ(filter.GetFlags(), VQSToneFilter::kLumaForm);
        for (std::int32_t k = 0; k < kToneChannels; ++k)
            EXPECT_EQ(filter.GetTable(static_cast<VQSToneChannel>(k))[0], 255) << "table " << k;
    }

    TempDirectory directory_;
};

TEST_F(ToneFilterFile, EveryRecordInAnyOrder) {
    VQSToneFilter filter;
    Mark(&filter);
    const std::string bytes = FileHeader() + Record("info    ", Flags(0x00000006)) +
                              Record("alpha   ", Table('\x04')) + Record("note    ", "skipped") +
                              Record("red     ", Table('\x03')) + Record("green   ", Table('\x02')) +
                              Record("blue    ", Table('\x01'));
    ASSERT_EQ(Load(&filter, bytes), 0);
    EXPECT_EQ(filter.GetFlags(), 6u);
    // The file gives blue 1, green 2, red 3 and alpha 4, in the order of the channel numbers, so
    // channel k must hold k + 1. Getting there also shows that the unknown "note" record was
    // passed over by its length.
    for (std::int32_t k = 0; k < kToneChannels; ++k) {
        const std::uint8_t* table = filter.GetTable(static_cast<VQSToneChannel>(k));
        EXPECT_EQ(table[0], k + 1);
        EXPECT_EQ(table[255], k + 1);
    }
}

// Tables and flags are treated differently: a table without a record keeps its old contents, while
// flags without an "info" record become 0, even for a file that is only a header.
TEST_F(ToneFilterFile, MissingRecordsKeepTablesAndClearFlags) {
    VQSToneFilter filter;
    Mark(&filter);
    ASSERT_EQ(Load(&filter, FileHeader() + Record("green   ", Table('\x09'))), 0);
    EXPECT_EQ(filter.GetFlags(), 0u);
    EXPECT_EQ(filter.GetTable(kToneGreen)[0], 9);
    EXPECT_EQ(filter.GetTable(kToneRed)[0], 255);

    VQSToneFilter infoOnly;
    Mark(&infoOnly);
    ASSERT_EQ(Load(&infoOnly, FileHeader() + Record("info    ", Flags(2))), 0);
    EXPECT_EQ(infoOnly.GetFlags(), 2u);
    EXPECT_EQ(infoOnly.GetTable(kToneBlue)[0], 255);

    VQSToneFilter empty;
    Mark(&empty);
    ASSERT_EQ(Load(&empty, FileHeader()), 0);
    EXPECT_EQ(empty.GetFlags(), 0u);
}

TEST_F(ToneFilterFile, ShortAndLongTableRecords) {
    VQSToneFilter filter;
    Mark(&filter);
    // A short table fills its beginning; a longer record gives its first 256 bytes.
    const std::string bytes = FileHeader() + Record("red     ", std::string(3, '\x07')) +
                              Record("blue    ", Table('\x05') + "extra") + Record("info    ", "\x01");
    ASSERT_EQ(Load(&filter, bytes), 0);
    EXPECT_EQ(filter.GetTable(kToneRed)[2], 7);
    // Three bytes replace entries 0 to 2; entry 3 keeps the marked value 255 - 3 = 252.
    EXPECT_EQ(filter.GetTable(kToneRed)[3], 252);
    EXPECT_EQ(filter.GetTable(kToneBlue)[255], 5);
    // The single byte of "info" is taken as the low byte of the flags and the rest counts as zero.
    // Finding this record at all requires skipping the five surplus bytes of the blue one.
    EXPECT_EQ(filter.GetFlags(), 1u);
}

TEST_F(ToneFilterFile, DamagedFilesFailAndChangeNothing) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string foreign = FileHeader() + Record("red     ", Table('\x01'));
    // One changed byte in the signature is enough to make the file foreign.
    foreign[0] ^= 0x55;
    const std::string valid = FileHeader() + Record("red     ", Table('\x01'));
    // In the last case a complete red record comes before the broken one, and red must still be
    // unchanged: nothing may reach the filter until the whole file has been read. That case gives
    // the string length explicitly, as the tag is followed by a zero byte, the first of the eight
    // length bytes.
    const Case cases[] = {
        {"empty", ""},
        {"header cut short", FileHeader().substr(0, 40)},
        {"foreign signature", foreign},
        {"reserved word set", FileHeader(1) + Record("red     ", Table('\x01'))},
        {"record cut short", valid.substr(0, valid.size() - 1)},
        {"length beyond the file", FileHeader() + Record("info    ", Flags(1), 1000)},
        {"record header cut short", valid + std::string("blue    \x00", 9)},
    };
    for (const Case& c : cases) {
        VQSToneFilter filter;
        Mark(&filter);
        EXPECT_EQ(Load(&filter, c.bytes), 1) << c.what;
        ExpectMarked(filter);
    }
}

TEST_F(ToneFilterFile, MissingFileFails) {
    VQSToneFilter filter;
    Mark(&filter);
    EXPECT_EQ(filter.ReadFilterFile(u"/nonexistent/tone.flt", nullptr), 1);
    ExpectMarked(filter);
}

// Runs the loader from a script, where it returns the same codes: 0 for the good file, 1 for the
// header with its reserved word set and 1 for a file that does not exist, joined to "011".
TEST_F(ToneFilterFile, ScriptMemberOpensThroughItsContext) {
    directory_.WriteFile("good.flt", FileHeader() + Record("red     ", Table('\x01')));
    directory_.WriteFile("bad.flt", FileHeader(1));
    const char16_t* source =
        u"DeclareType ToneFilter\n"
        u"Function main(Array args)\n"
        u"  ToneFilter tone\n"
        u"  Return String(tone.LoadFilterFile(args[0])) + String(tone.LoadFilterFile(args[1])) +\n"
        u"    String(tone.LoadFilterFile(args[2]))\n"
        u"EndFunc\n";
    const std::string good = directory_.Join("good.flt"), bad = directory_.Join("bad.flt");
    // The wide strings are named variables because the script arguments are bare pointers into
    // them and must stay valid during the run.
    const std::u16string goodPath(good.begin(), good.end()), badPath(bad.begin(), bad.end());
    const script_harness::RunResult run =
        script_harness::RunSource(source, {goodPath.c_str(), badPath.c_str(), u"missing.flt"});
    EXPECT_EQ(run.Describe(), "String \"011\"") << run.error;
}

}  // namespace
