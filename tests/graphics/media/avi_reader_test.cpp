// AVI video: uncompressed frames of palette and true-colour depths, motion JPEG, frame limits and
// byte budgets, repeated frames, and damaged headers.
#include <gtest/gtest.h>

#include "foundation/file/raw_file.h"
#include "graphics/media/media_loader.h"
#include "tests/graphics/media/media_fixtures.h"
#include "tests/support/temp_directory.h"

namespace {

// Frame i of a 3 × 2 24-bit stream: every stored byte is 10·i plus its place.
std::vector<std::uint8_t> Frame24(std::uint8_t i) {
    // Three pixels of 3 bytes make 9, padded to a multiple of four: 12 bytes for each of the two
    // rows.
    std::vector<std::uint8_t> bytes(12 * 2);
    // For i = 1 the first stored row starts with 10 and the second with 22, so a byte's value
    // tells both its frame and its row.
    for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<std::uint8_t>(10 * i + b);
    return bytes;
}

std::vector<std::uint8_t> ThreeFrames() {
    // The frames differ in every byte, so a frame that is skipped, repeated or out of order shows
    // up in the pixel checks.
    return AviFile(DibHeader(3, 2, 24, {}), 3, {Frame24(0), Frame24(1), Frame24(2)});
}

TEST(AviReader, ReadsUncompressedFramesBottomUpWithTheStreamsFrameTime) {
    MemoryInput input(ThreeFrames());
    VZRMediaLoader loader;
    ASSERT_EQ(loader.LoadAVIStream(&input.file, 0, 0, 0, 0), nullptr);
    ASSERT_EQ(loader.GetFrameImageCount(), 3u);
    // 1000 ms / 15 is 66.67, rounded to 67 for each frame before the sum: the total is 201, not
    // the 200 that rounding at the end would give.
    EXPECT_EQ(loader.GetTotalTime(), 3 * 67u) << "rate 15 at scale 1";
    for (std::uint8_t i = 0; i < 3; ++i) {
        const ImageBuffer* frame = loader.GetFrameImage(i);
        EXPECT_EQ(frame->bitsPerPixel, 24u);
        // The first stored row is the bottom line.
        EXPECT_EQ(ImageRow(frame, 1)[0], 10 * i);
        // The second stored row begins 12 bytes later, padding included, and is the top line: 12,
        // 22 and 32 for the three frames.
        EXPECT_EQ(ImageRow(frame, 0)[0], 10 * i + 12);
    }
}

// The fourth argument limits the frames and the fifth the bytes; 0 in either means no limit, as
// the test above relies on.
TEST(AviReader, FrameLimitsAndByteBudgetsStopReadingAfterTheFrameThatSpendsThem) {
    VZRMediaLoader loader;
    MemoryInput limited(ThreeFrames());
    ASSERT_EQ(loader.LoadAVIStream(&limited.file, 0, 0, 2, 0), nullptr);
    EXPECT_EQ(loader.GetFrameImageCount(), 2u);
    MemoryInput budget(ThreeFrames());
    // A budget of one byte is already spent by the first frame. That frame is still kept whole,
    // and reading stops after it.
    ASSERT_EQ(loader.LoadAVIStream(&budget.file, 0, 0, 0, 1), nullptr);
    EXPECT_EQ(loader.GetFrameImageCount(), 1u);
}

TEST(AviReader, ReadsPaletteFramesAndRepeatsTheLastFrameForAnEmptyChunk) {
    const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Two 8-bit pixels take 2 bytes, padded to 4. The second chunk has no bytes at all but still
    // counts as a frame.
    MemoryInput input(AviFile(DibHeader(2, 1, 8, palette), 2, {{1, 3, 0, 0}, {}}));
    VZRMediaLoader loader;
    ASSERT_EQ(loader.LoadAVIStream(&input.file, 0, 0, 0, 0), nullptr);
    ASSERT_EQ(loader.GetFrameImageCount(), 2u);
    // Both frames must pass the same checks, the repeated one with its own palette and pixels.
    // ImageGetPixel gives the palette index here, not the colour.
    for (std::uint32_t i = 0; i < 2; ++i) {
        const ImageBuffer* frame = loader.GetFrameImage(i);
        EXPECT_EQ(frame->formatType, kImageFormatPalette | kImageFormatRGB);
        EXPECT_EQ(frame->palette[3], 0x0000FFu);
        EXPECT_EQ(ImageGetPixel(frame, 1, 0), 3u);
    }
}

TEST(AviReader, ReadsMotionJpegFrames) {
    TestBuffer source(kImageFormatRGB, 16, 8, 32);
    // The left half is red and the right half blue, with the edge at x = 8, on the border between
    // two 8 × 8 JPEG blocks.
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 16; ++x) ImageSetPixel(source.image, x, y, x < 8 ? 0xFF2020 : 0x2020FF);
    VZRMediaLoader writer;
    writer.AttachImage(source.image);
    MemoryOutput jpeg;
    ASSERT_EQ(writer.SaveForeignStream(&jpeg.file, u"image/jpeg"), 0);
    // "00dc" marks compressed video chunks of stream 0, and both chunks hold the same complete
    // JPEG file.
    MemoryInput input(AviFile(DibHeader(16, 8, 24, {}, "MJPG"), 2, {jpeg.Data(), jpeg.Data()}, "00dc"));
    VZRMediaLoader loader;
    ASSERT_EQ(loader.LoadAVIStream(&input.file, 0, 0, 0, 0), nullptr);
    ASSERT_EQ(loader.GetFrameImageCount(), 2u);
    // JPEG is lossy, so the strong channel, stored as 0xFF, only has to stay above 0xE0. The
    // second frame is read, at points well away from the colour edge.
    EXPECT_GT((ImageGetPixel(loader.GetFrameImage(1), 2, 2) >> 16) & 0xFF, 0xE0u);
    EXPECT_GT(ImageGetPixel(loader.GetFrameImage(1), 13, 2) & 0xFF, 0xE0u);
}

TEST(AviReader, RefusesFilesWithoutAVideoStreamOrWithSizesBeyondTheMaximumOrTheData) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
    };
    std::vector<std::uint8_t> notAvi = ThreeFrames();
    // Byte 8 starts the form type of a RIFF file, which has to read "AVI " for this reader.
    notAvi[8] = 'W';
    std::vector<std::uint8_t> audio = ThreeFrames();
    const auto vids = std::search(audio.begin(), audio.end(), std::begin("vids"), std::end("vids") - 1);
    std::copy_n("auds", 4, vids);
    // Sizes are refused for different reasons: 20000 × 20000 is 400 million pixels although
    // neither side is extreme, while 3 × 9 at 24 bits needs 9 rows of 12 bytes, 108, and the chunk
    // has 24. The 8-bit case is given no palette entries.
    const Case cases[] = {
        {"not an AVI file", notAvi},
        {"no video stream", audio},
        {"a frame 40000 pixels wide", AviFile(DibHeader(40000, 1, 24, {}), 1, {Frame24(0)})},
        {"a frame of 20000 × 20000", AviFile(DibHeader(20000, 20000, 24, {}), 1, {Frame24(0)})},
        {"a frame chunk shorter than its rows", AviFile(DibHeader(3, 9, 24, {}), 1, {Frame24(0)})},
        {"an unknown compression", AviFile(DibHeader(3, 2, 24, {}, "XVID"), 1, {Frame24(0)})},
        {"a palette longer than the format", AviFile(DibHeader(3, 2, 8, {}), 1, {Frame24(0)})},
        {"no frames", AviFile(DibHeader(3, 2, 24, {}), 0, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryInput input(c.file);
        VZRMediaLoader loader;
        // Success is a null result, so any error passes here. What matters besides is that the
        // loader keeps no frame of a refused file.
        EXPECT_NE(loader.LoadAVIStream(&input.file, 0, 0, 0, 0), nullptr);
        EXPECT_EQ(loader.GetFrameImageCount(), 0u);
    }
}

TEST(AviReader, LoadsByPathAndTheMediaFileChoosesItByExtension) {
    TempDirectory directory;
    const std::vector<std::uint8_t> bytes = ThreeFrames();
    // The capital extension checks that the choice by extension ignores case.
    directory.WriteFile("clip.AVI", std::string(bytes.begin(), bytes.end()));
    VZRMediaLoader loader;
    ASSERT_EQ(loader.LoadMediaFile(directory.Join("clip.AVI").c_str(), 0, 0, 0, 1), nullptr);
    EXPECT_EQ(loader.GetFrameImageCount(), 1u);
    // Loading again replaces the held frames, giving 3 and not 4, and the requested format turns
    // the 24-bit frames into 32-bit ones.
    ASSERT_EQ(loader.LoadAVI(directory.Join("clip.AVI").c_str(), kImageFormatRGB, 32, 0, 0), nullptr);
    EXPECT_EQ(loader.GetFrameImageCount(), 3u);
    EXPECT_EQ(loader.GetImage()->bitsPerPixel, 32u);
}

}  // namespace
