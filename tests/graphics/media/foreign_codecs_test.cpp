// The third-party codecs through the loader: PNG and JPEG written and read back, alpha kept as
// the engine's premultiplied form, animated GIFs frame by frame with their composition, the codec
// list by MIME type, and pictures beyond the maximum image size refused.
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/foreign/foreign_codecs.h"
#include "graphics/media/media_loader.h"
#include "tests/graphics/media/media_fixtures.h"

namespace {

// Runs VZRMediaLoader on files held in memory. Save has the loader encode the image it holds and
// returns the bytes; a round-trip test wraps them in a MemoryInput and lets the same loader read
// them, which replaces the attached picture with the decoded one. The source TestBuffer stays
// available for the comparison. GIF files come from the fixtures' GifFile, since GIF has no
// encoder here. Loads report success as nullptr, saves as 0.
std::vector<std::uint8_t> Save(VZRMediaLoader& loader, const char16_t* mime) {
    MemoryOutput out;
    // A failed save is recorded without stopping the test, because ASSERT macros need a function
    // returning void; the caller goes on with the bytes written so far.
    EXPECT_EQ(loader.SaveForeignStream(&out.file, mime), 0);
    return out.Data();
}

TEST(ForeignCodecs, AnswerByMimeTypeWithoutRegardToCaseAndListReadersAndWriters) {
    EXPECT_EQ(FindForeignEncoder(u"image/png"), &platform::PngCodec());
    EXPECT_EQ(FindForeignEncoder(u"IMAGE/JPEG"), &platform::JpegCodec());
    EXPECT_EQ(FindForeignEncoder(u"image/gif"), nullptr) << "GIF is read only";
    EXPECT_EQ(FindForeignEncoder(u"image/pngx"), nullptr);
    // Starting with five entries shows that each call replaces the contents: the sizes 4 and later
    // 2 could not come from appending.
    std::vector<ForeignCodecDescription> list(5);
    ListForeignDecoders(&list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[2].mimeType.Compare(u"image/gif"), 0);
    EXPECT_EQ(list[3].mimeType.Compare(u"image/bmp"), 0);
    ListForeignEncoders(&list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].mimeType.Compare(u"image/png"), 0);
    EXPECT_EQ(list[1].extensions.Compare(u"*.JPG;*.JPEG;*.JPE;*.JFIF"), 0);
}

TEST(ForeignCodecs, PngKeepsOpaquePalettedAndAlphaPicturesExactly) {
    struct Case {
        std::uint32_t format, bits, mask;
    };
    for (const Case& c :
         {Case{kImageFormatRGB, 32, 0xFFFFFF}, Case{kImageFormatPalette | kImageFormatRGB, 8, 0xFF},
          Case{kImageFormatAlpha | kImageFormatRGB, 32, 0xFFFFFFFF}}) {
        SCOPED_TRACE(c.format);
        // At 8 bits a row of 19 pixels is not a multiple of four bytes, so confusing row width
        // with padded pitch would shift the lines.
        TestBuffer source(c.format, 19, 11, c.bits);
        FillPattern(source.image, 3, c.mask);
        // Partial alpha can lose a unit to rounding and has its own test below. Here pixels with
        // odd x + y become opaque, as FillPattern leaves the alpha byte at zero, and the others
        // are cleared.
        if (c.format & kImageFormatAlpha) {
            // Premultiplied pixels of full and zero alpha, which come back exactly.
            for (std::int32_t y = 0; y < 11; ++y)
                for (std::int32_t x = 0; x < 19; ++x)
                    ImageSetPixel(source.image, x, y,
                                  (x + y) % 2 ? ImageGetPixel(source.image, x, y) | 0xFF000000 : 0);
        }
        // The top byte stays zero, since entries are compared below as whole 32-bit values.
        for (std::uint32_t i = 0; i < source.image->paletteCount; ++i)
            source.image->palette[i] = PatternPixel(i, 1, 2) & 0xFFFFFF;
        VZRMediaLoader loader;
        loader.AttachImage(source.image);
        MemoryInput input(Save(loader, u"image/png"));
        ASSERT_EQ(loader.LoadForeignStream(&input.file, 0, 0), nullptr);
        const ImageBuffer* read = loader.GetImage();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->bitsPerPixel, c.bits);
        EXPECT_EQ(read->formatType, c.format);
        // A negative pitch means rows stored bottom-up, the order TestBuffer uses too.
        EXPECT_LT(read->pitch, 0);
        if (c.bits == 8) {
            for (std::uint32_t i = 0; i < 256; ++i) EXPECT_EQ(read->palette[i], source.image->palette[i]);
        }
        EXPECT_TRUE(SamePixels(read, source.image, c.mask));
    }
}

// The first pixel has alpha 128 and red 64: the file holds about 64 * 255 / 128 = 127, and reading
// gives about 127 * 128 / 255 = 64 again. Without the step on writing red would come back near 32,
// without the one on reading near 127, both far outside the tolerance. The second pixel has colour
// equal to alpha, so its straight colour is 255.
TEST(ForeignCodecs, PngAlphaIsPremultipliedOnReadingAndStraightenedOnWriting) {
    TestBuffer source(kImageFormatAlpha | kImageFormatRGB, 2, 1, 32);
    ImageSetPixel(source.image, 0, 0, 0x80402010);  // premultiplied: colour at most alpha
    ImageSetPixel(source.image, 1, 0, 0x40404040);
    VZRMediaLoader loader;
    loader.AttachImage(source.image);
    MemoryInput input(Save(loader, u"image/png"));
    ASSERT_EQ(loader.LoadForeignStream(&input.file, 0, 0), nullptr);
    for (std::int32_t x = 0; x < 2; ++x) {
        const std::uint32_t a = ImageGetPixel(source.image, x, 0), b = ImageGetPixel(loader.GetImage(), x, 0);
        // Alpha is compared too, at shift 24; one unit is allowed for rounding.
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_LE(std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)),
                      1)
                << x << " " << shift;
    }
}

TEST(ForeignCodecs, JpegComesBackCloseAndGreyOnesReadAsColour) {
    TestBuffer source(kImageFormatRGB, 32, 24, 32);
    // Red grows by 8 a column to 248, green by 10 a row to 230, and blue is constant. The picture
    // is smooth because sharp edges lose much more in JPEG.
    for (std::int32_t y = 0; y < 24; ++y)
        for (std::int32_t x = 0; x < 32; ++x)
            ImageSetPixel(source.image, x, y, (x * 8) << 16 | (y * 10) << 8 | 0x60);
    VZRMediaLoader loader;
    loader.AttachImage(source.image);
    MemoryInput input(Save(loader, u"image/jpeg"));
    ASSERT_EQ(loader.LoadForeignStream(&input.file, 0, 0), nullptr);
    const ImageBuffer* read = loader.GetImage();
    ASSERT_EQ(read->width, 32);
    ASSERT_EQ(read->formatType, kImageFormatRGB);
    // The largest difference of a single channel is gathered over 32 * 24 * 3 values, so a failure
    // gives one figure instead of many messages.
    int worst = 0;
    for (std::int32_t y = 0; y < 24; ++y)
        for (std::int32_t x = 0; x < 32; ++x)
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(
                    worst, std::abs(static_cast<int>((ImageGetPixel(read, x, y) >> shift) & 0xFF) -
                                    static_cast<int>((ImageGetPixel(source.image, x, y) >> shift) & 0xFF)));
    EXPECT_LE(worst, 12);
}

TEST(ForeignCodecs, PalettedImagesCannotBeWrittenAsJpegAndNothingIsWritten) {
    TestBuffer source(kImageFormatPalette | kImageFormatRGB, 4, 4, 8);
    VZRMediaLoader loader;
    loader.AttachImage(source.image);
    MemoryOutput out;
    EXPECT_EQ(loader.SaveForeignStream(&out.file, u"image/jpeg"), 1);
    EXPECT_EQ(loader.SaveForeignStream(&out.file, u"image/unknown"), 1);
    // Both refused saves used this file, so not even a partial header may be left from either.
    EXPECT_EQ(out.file.GetLength(), 0u);
}

std::vector<std::uint32_t> GifColours() {
    std::vector<std::uint32_t> colours;
    // 128 entries fill the table GifFile writes. The top byte stays zero so that the tests can add
    // opaque alpha with an OR.
    for (std::uint32_t i = 0; i < 128; ++i) colours.push_back(PatternPixel(i, 7, 7) & 0xFFFFFF);
    return colours;
}

TEST(ForeignCodecs, AGifOfTenFramesGivesTenFramesShownSixtySixMillisecondsEach) {
    std::vector<GifFrame> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back(
            {0, 0, 4, 3, {}, -1, 0, std::vector<std::uint8_t>(12, static_cast<std::uint8_t>(i))});
    MemoryInput input(GifFile(4, 3, GifColours(), frames));
    VZRMediaLoader loader;
    ASSERT_EQ(loader.LoadForeignStream(&input.file, 0, 0), nullptr);
    ASSERT_EQ(loader.GetFrameImageCount(), 10u);
    // GifFile gives each frame a delay of 7 hundredths of a second, yet the expected total is 10 *
    // 66 ms, not 700.
    EXPECT_EQ(loader.GetTotalTime(), 660u);
    EXPECT_EQ(loader.GetFrameSequence(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // (3,2) is the last pixel of the 4 by 3 frame, so it also shows that decoding reached the end.
    for (std::uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(ImageGetPixel(loader.GetFrameImage(i), 3, 2), 0xFF000000 | GifColours()[i]) << i;
    EXPECT_EQ(loader.GetImage(), loader.GetFrameImage(0));
}

TEST(ForeignCodecs, GifFramesAreComposedWithTransparencyDisposalAndLocalColours) {
    const std::vector<std::uint32_t> colours = GifColours();
    std::vector<std::uint32_t> local(128, 0x123456);
    const std::vector<GifFrame> frames = {
        // A full frame with index 5 transparent in its top-left pixel.
        {0, 0, 3, 2, {}, 5, 0, {5, 1, 1, 1, 1, 1}},
        // A pixel of colour 2 at (1,1), cleared to transparent afterwards.
        {1, 1, 1, 1, {}, -1, 2, {2}},
        // A pixel from a local table at (2,0); the last frame is as the first again at (1,1).
        {2, 0, 1, 1, local, -1, 0, {9}},
    };
    MemoryInput input(GifFile(3, 2, colours, frames));
    VZRMediaLoader loader;
    ASSERT_EQ(loader.LoadForeignStream(&input.file, 0, 0), nullptr);
    ASSERT_EQ(loader.GetFrameImageCount(), 3u);
    const ImageBuffer* first = loader.GetFrameImage(0);
    EXPECT_EQ(first->formatType, kImageFormatAlpha | kImageFormatRGB);
    EXPECT_EQ(ImageGetPixel(first, 0, 0), 0u) << "transparent pixels are zero in all four bytes";
    EXPECT_EQ(ImageGetPixel(first, 1, 1), 0xFF000000 | colours[1]);
    EXPECT_EQ(ImageGetPixel(loader.GetFrameImage(1), 1, 1), 0xFF000000 | colours[2]);
    // At (1,1) the second frame's colour is cleared, not replaced by what the first frame had
    // there; (1,0) lies outside the disposed rectangle and keeps the first frame's colour.
    const ImageBuffer* third = loader.GetFrameImage(2);
    EXPECT_EQ(ImageGetPixel(third, 1, 1), 0u) << "disposed to the background";
    EXPECT_EQ(ImageGetPixel(third, 2, 0), 0xFF123456u);
    EXPECT_EQ(ImageGetPixel(third, 1, 0), 0xFF000000 | colours[1]);
}

TEST(ForeignCodecs, PicturesBeyondTheMaximumSizeAreRefused) {
    // A GIF screen 40000 pixels wide, and one of 20000 × 20000 (beyond 2^28 pixels).
    for (std::uint32_t width : {40000u, 20000u}) {
        std::vector<std::uint8_t> gif = GifFile(1, 1, GifColours(), {{0, 0, 1, 1, {}, -1, 0, {3}}});
        // After the six signature bytes come screen width and height, low byte first: 40000 is
        // 0x9C40, stored as 40 9C. The height gets the same value. The frame stays 1 by 1, so the
        // screen size alone has to cause the refusal.
        gif[6] = static_cast<std::uint8_t>(width);
        gif[7] = static_cast<std::uint8_t>(width >> 8);
        gif[8] = gif[6];
        gif[9] = gif[7];
        MemoryInput input(gif);
        VZRMediaLoader loader;
        EXPECT_NE(loader.LoadForeignStream(&input.file, 0, 0), nullptr) << width;
        EXPECT_EQ(loader.GetFrameImageCount(), 0u);
    }
}

TEST(ForeignCodecs, UnknownBytesAreRefused) {
    // 0x42 is the letter B, so the data begins like a bitmap's BM and differs from the second byte
    // on.
    MemoryInput input(std::vector<std::uint8_t>(64, 0x42));
    VZRMediaLoader loader;
    EXPECT_NE(loader.LoadForeignStream(&input.file, 0, 0), nullptr);
    EXPECT_EQ(loader.GetImage(), nullptr);
}

}  // namespace
