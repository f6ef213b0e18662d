/*
 * Checks reading and writing of WAVE files entirely in memory. The reading tests put files
 * together from chunks, damaged ones included, and pass them through ReadBytes, where a null
 * result means success and anything else is the message to show. The writing tests go the other
 * way: WriteWaveFile fills a memory file, its size fields are checked at their byte offsets, and
 * ReadWaveFile must then return the same format, extra bytes and samples.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/file/memory_file.h"
#include "sound/source/wave_file.h"
#include "sound/source/wave_sound.h"
#include "tests/sound/wave_fixtures.h"

namespace {

const WaveFormat kStereo16 = MakePcmFormat(22050, 2, 16);

// The memory file ends with this call while the contents are examined afterwards, so the contents
// must hold their own copy of the samples.
TZKError ReadBytes(const Bytes& bytes, WaveFileContents* contents) {
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return ReadWaveFile(&file, contents);
}

}  // namespace

TEST(WaveFileRead, ChunksBeforeTheFormatAreSkippedWithTheirPadBytes) {
    const Bytes samples = {1, 2, 3, 4, 5, 6, 7, 8};
    // An odd-sized chunk is followed by a pad byte that is not part of its size.
    const Bytes file = RiffFile({Chunk("LIST", {9, 9, 9}), Chunk("fmt ", FormatRecord(kStereo16, true)),
                                 Chunk("fact", {1}), Chunk("data", samples)});
    // Skipping only the 3 stated bytes of LIST would leave the reader on the pad byte, and the
    // next id would read as a zero and "fmt", so the format would be missed.
    WaveFileContents contents;
    ASSERT_EQ(ReadBytes(file, &contents), nullptr);
    EXPECT_EQ(contents.format.channels, 2);
    EXPECT_EQ(contents.format.samplesPerSec, 22050u);
    ASSERT_EQ(contents.dataLength, samples.size());
    EXPECT_EQ(std::memcmp(contents.data.get(), samples.data(), samples.size()), 0);
}

TEST(WaveFileRead, ASixteenByteFormatReadsAsARecordWithoutExtraBytes) {
    // A non-PCM format written without its extra size: the chunk holds exactly 16 bytes, and
    // the data chunk follows at once.
    WaveFormat adpcm = kStereo16;
    adpcm.formatTag = 0x11;
    // A reader that took 18 bytes regardless of the chunk's size would swallow the "da" of the
    // next id.
    const Bytes file = RiffFile({Chunk("fmt ", FormatRecord(adpcm, false)), Chunk("data", {1, 2, 3, 4})});
    WaveFileContents contents;
    ASSERT_EQ(ReadBytes(file, &contents), nullptr);
    EXPECT_EQ(contents.format.formatTag, 0x11);
    EXPECT_EQ(contents.format.extraSize, 0);
    EXPECT_TRUE(contents.extra.empty());
    EXPECT_EQ(contents.dataLength, 4u);
}

TEST(WaveFileRead, BadFilesGiveTheirMessageAndAllocateNothingTheyDoNotHold) {
    const Bytes fmt = Chunk("fmt ", FormatRecord(kStereo16, true));
    const Bytes data = Chunk("data", {1, 2, 3, 4});
    Bytes truncatedFormat = RiffFile({fmt});
    // Leaves 14 of the 18 format bytes, while the chunk still states 18.
    truncatedFormat.resize(truncatedFormat.size() - 4);
    Bytes notRiff = RiffFile({fmt, data});
    std::memcpy(notRiff.data(), "RIFX", 4);
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
        // Whether the format had been read before the failure. It stays in the contents even
        // though the call as a whole fails, as when only the sample data is missing.
        bool keepsFormat;
    };
    const Case cases[] = {
        {"short header", {'R', 'I', 'F', 'F', 0, 0}, kMessageWaveHeaderRead, false},
        {"not RIFF", notRiff, kMessageWaveHeaderInvalid, false},
        {"not WAVE", RiffFile({fmt, data}, "AVI "), kMessageWaveHeaderInvalid, false},
        {"no format", RiffFile({data}), kMessageWaveHeaderInvalid, false},
        // The data chunk is skipped while the format is looked for.
        {"data before format", RiffFile({data, fmt}), kMessageWaveDataHeaderInvalid, true},
        {"format cut short", truncatedFormat, kMessageWaveFormatRead, false},
        {"format below 16 bytes", RiffFile({Chunk("fmt ", {1, 0, 2, 0}), data}), kMessageWaveFormatRead,
         false},
        {"no data", RiffFile({fmt, Chunk("LIST", {1, 2})}), kMessageWaveDataHeaderInvalid, true},
        // A size beyond the file is refused before anything is allocated for it.
        {"data larger than the file", RiffFile({fmt, Chunk("data", {1, 2}, 0x7FFFFFF0)}),
         kMessageWaveDataRead, true},
    };
    for (const Case& c : cases) {
        WaveFileContents contents;
        // Compares text and also copes with a null result, so a bad file that reads without error
        // is reported instead of crashing the test.
        EXPECT_STREQ(ReadBytes(c.file, &contents), c.message) << c.name;
        EXPECT_EQ(contents.hasFormat, c.keepsFormat) << c.name;
        EXPECT_EQ(contents.data, nullptr) << c.name;
    }
    // Pins the wording itself; the loop compares with the constants and would pass whatever they
    // said.
    EXPECT_EQ(std::string(kMessageWaveDataHeaderInvalid), "無効な音声データヘッダです。");
}

TEST(WaveFileWrite, WhatIsWrittenReadsBackWithPadAndExtraBytes) {
    WaveFormat ima = MakePcmFormat(22050, 1, 4);
    ima.formatTag = 0x11;
    ima.blockAlign = 256;
    ima.extraSize = 2;
    // Little-endian 0x01F9 = 505, the frames in a 256-byte mono block: one in the 4-byte header
    // and two in each of the other 252 bytes.
    const Bytes imaExtra = {0xF9, 0x01};
    struct Case {
        WaveFormat format;
        Bytes extra;
        Bytes data;
        // 16 bytes of fields, 2 for the extra size and then the extra bytes, so 18 for PCM and 20
        // with the two IMA bytes.
        std::uint32_t formatLength;
    };
    const Case cases[] = {
        {kStereo16, {}, {1, 2, 3, 4, 5, 6, 7, 8}, 18},
        {MakePcmFormat(8000, 1, 8), {}, {1, 2, 3}, 18},  // odd: a pad byte follows
        {ima, imaExtra, Bytes(256, 0x33), 20},
    };
    for (const Case& c : cases) {
        VMemoryFile file;
        file.Create(64);
        ASSERT_EQ(WriteWaveFile(&file, c.format, c.extra.empty() ? nullptr : c.extra.data(), c.data.data(),
                                static_cast<std::uint32_t>(c.data.size())),
                  0);
        const std::uint32_t length = file.GetLength();
        EXPECT_EQ(length % 2, 0u);
        Bytes written(length);
        // Writing left the position at the end, and the Read below moves it there again, hence a
        // second Seek before the file is parsed.
        file.Seek(0, kSeekBegin);
        file.Read(written.data(), length);
        // The RIFF size leaves out its own id and size field, 8 bytes. Offset 16 is the format
        // chunk's size, after the 12-byte RIFF header and the 4-byte id.
        EXPECT_EQ(ReadLittleEndian32(written.data() + 4), length - 8);
        EXPECT_EQ(ReadLittleEndian32(written.data() + 16), c.formatLength);
        file.Seek(0, kSeekBegin);
        WaveFileContents contents;
        ASSERT_EQ(ReadWaveFile(&file, &contents), nullptr);
        EXPECT_EQ(contents.format.formatTag, c.format.formatTag);
        EXPECT_EQ(contents.format.blockAlign, c.format.blockAlign);
        EXPECT_EQ(contents.extra, c.extra);
        // For the 3-byte sound this must be 3, not 4: the pad byte makes the file even but is not
        // counted as data.
        ASSERT_EQ(contents.dataLength, c.data.size());
        EXPECT_EQ(Bytes(contents.data.get(), contents.data.get() + contents.dataLength), c.data);
    }
}

TEST(WaveFileWrite, ASoundWithoutFormatWritesNothing) {
    VWaveSound sound;
    VMemoryFile file;
    file.Create(16);
    // The nonzero status reports the failure, and the length below shows that not even a header
    // was started.
    EXPECT_EQ(sound.WriteWaveFile(&file), 1);
    EXPECT_EQ(file.GetLength(), 0u);
}
