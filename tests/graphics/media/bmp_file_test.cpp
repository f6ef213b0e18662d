// Windows bitmaps: every depth in both row orders, the grey palette, writing and reading back, and
// headers or sizes that must be refused before anything is allocated.
#include <gtest/gtest.h>

#include <random>

#include "graphics/media/bmp_file.h"
#include "graphics/media/media_loader.h"
#include "tests/graphics/media/media_fixtures.h"

namespace {

struct DepthCase {
    std::uint32_t depth;
    bool topDown;
};

// Each parameter pairs a bit depth with a row order; the instantiation below lists the pairs.
class BmpDepths : public ::testing::TestWithParam<DepthCase> {};

TEST_P(BmpDepths, ReadsEveryStoredRowAsTheTopDownRowOfTheImage) {
    const auto [depth, topDown] = GetParam();
    constexpr std::int32_t kWidth = 7, kHeight = 3;
    // The seed differs for each pair and is fixed, so a failing case repeats with the same bytes.
    std::mt19937 random(depth * 2 + topDown);
    std::vector<std::uint32_t> palette;
    // Depths up to 8 need 2^depth entries, for instance 16 at 4 bits. The top byte is masked off,
    // leaving plain 0xRRGGBB colours. Random colours also keep the palette from being a grey ramp,
    // which would change the format type expected below.
    if (depth <= 8)
        for (std::uint32_t i = 0; i < (1u << depth); ++i) palette.push_back(random() & 0xFFFFFF);
    // Rows are rounded up to four bytes: at 24 bits (168 + 31) >> 3 is 24, for 21 bytes of pixels;
    // at 1 bit 38 >> 3 is 4.
    const std::uint32_t rowBytes = ((kWidth * depth + 31) >> 3) & ~3u;
    std::vector<std::vector<std::uint8_t>> rows(kHeight, std::vector<std::uint8_t>(rowBytes));
    for (auto& row : rows)
        for (auto& byte : row) byte = static_cast<std::uint8_t>(random());
    // The rows are handed over top line first for both row orders, so the comparison below needs
    // no case for topDown.
    MemoryInput input(BmpFile(kWidth, kHeight, depth, topDown, palette, rows));

    VZRMediaLoader loader;
    ASSERT_EQ(loader.LoadBMP(&input.file, 0, 0), nullptr);
    ASSERT_EQ(loader.GetFrameImageCount(), 1u);
    const ImageBuffer* image = loader.GetImage();
    ASSERT_EQ(image, loader.GetFrameImage(0));
    EXPECT_EQ(image->width, kWidth);
    EXPECT_EQ(image->height, kHeight);
    EXPECT_EQ(image->bitsPerPixel, depth);
    EXPECT_LT(image->pitch, 0) << "the engine keeps rows bottom-up";
    EXPECT_EQ(image->formatType, depth <= 8 ? kImageFormatPalette | kImageFormatRGB : kImageFormatRGB);
    // The padding at the end of a row is not compared: at 24 bits 21 of 24 bytes count. Where the
    // last byte is only partly used, as at 1 and 4 bits, its spare bits are compared too.
    const std::size_t pixelBytes = (kWidth * depth + 7) / 8;
    for (std::int32_t y = 0; y < kHeight; ++y)
        EXPECT_EQ(0, std::memcmp(ImageRow(image, y), rows[static_cast<std::size_t>(y)].data(), pixelBytes))
            << y;
    for (std::size_t i = 0; i < palette.size(); ++i) EXPECT_EQ(image->palette[i], palette[i]) << i;
}

// Depths 4 and 16 run in the bottom-up order only.
INSTANTIATE_TEST_SUITE_P(AllDepths, BmpDepths,
                         ::testing::Values(DepthCase{1, false}, DepthCase{4, false}, DepthCase{8, false},
                                           DepthCase{16, false}, DepthCase{24, false}, DepthCase{32, false},
                                           DepthCase{1, true}, DepthCase{8, true}, DepthCase{24, true},
                                           DepthCase{32, true}));

std::vector<std::uint32_t> GreyRamp() {
    std::vector<std::uint32_t> palette;
    // Multiplying by 0x010101 puts i into all three channels, so entry 77 is 0x4D4D4D.
    for (std::uint32_t i = 0; i < 256; ++i) palette.push_back(i * 0x010101u);
    return palette;
}

TEST(BmpFile, AGreyRampPaletteMakesAGreyImageAndOneDifferentEntryKeepsThePalette) {
    // Three 8-bit pixels plus one padding byte for each row.
    const std::vector<std::vector<std::uint8_t>> rows(2, std::vector<std::uint8_t>(4, 9));
    std::vector<std::uint32_t> palette = GreyRamp();
    VZRMediaLoader loader;
    MemoryInput grey(BmpFile(3, 2, 8, false, palette, rows));
    ASSERT_EQ(loader.LoadBMP(&grey.file, 0, 0), nullptr);
    EXPECT_EQ(loader.GetImage()->formatType, 2u);
    // Entry 77 differs from the ramp by one step of blue, the smallest change that must keep the
    // image a palette image.
    palette[77] = 0x004D4D4E;
    MemoryInput coloured(BmpFile(3, 2, 8, false, palette, rows));
    ASSERT_EQ(loader.LoadBMP(&coloured.file, 0, 0), nullptr);
    EXPECT_EQ(loader.GetImage()->formatType, kImageFormatPalette | kImageFormatRGB);
}

TEST(BmpFile, WritesRowsOfFourByteMultiplesAndReadsBackEveryDepth) {
    for (std::uint32_t depth : {1u, 4u, 8u, 16u, 24u, 32u}) {
        SCOPED_TRACE(depth);
        const std::uint32_t format = depth <= 8 ? kImageFormatPalette | kImageFormatRGB : kImageFormatRGB;
        TestBuffer source(format, 3, 5, depth);
        // The mask has one bit for each bit of a pixel. 32 is handled apart because shifting a
        // 32-bit value by 32 is undefined.
        FillPattern(source.image, depth, depth >= 32 ? 0xFFFFFFFF : (1u << depth) - 1);
        for (std::uint32_t i = 0; i < source.image->paletteCount; ++i)
            source.image->palette[i] = PatternPixel(i, 0, 1) & 0xFFFFFF;
        MemoryOutput out;
        ASSERT_EQ(WriteBmpFile(&out.file, *source.image), 0);
        const std::vector<std::uint8_t> bytes = out.Data();
        // At width 3 the rows take 4 bytes up to depth 8, 8 at 16 bits, and 12 at both 24 and 32
        // bits.
        const std::uint32_t rowBytes = ((3 * depth + 31) >> 3) & ~3u;
        const std::uint32_t paletteBytes = depth <= 8 ? 4u << depth : 0;
        // 54 is the 14-byte file header plus the 40-byte info header. At 8 bits the file has 54 +
        // 1024 + 5 × 4 = 1098 bytes.
        ASSERT_EQ(bytes.size(), 54 + paletteBytes + 5 * rowBytes);
        // The size field is four bytes from offset 2, little-endian. Two of them are enough, since
        // the largest file here has 1098 bytes.
        EXPECT_EQ(bytes[2] | bytes[3] << 8, static_cast<int>(bytes.size()));
        MemoryInput input(bytes);
        ImageBuffer* read = nullptr;
        ASSERT_EQ(ReadBmpFile(&input.file, &read), 0);
        EXPECT_TRUE(SamePixels(read, source.image));
        for (std::uint32_t i = 0; i < source.image->paletteCount; ++i)
            EXPECT_EQ(read->palette[i], source.image->palette[i]);
        // ReadBmpFile hands the image to the caller, who has to release it.
        ImageRelease(read);
    }
}

TEST(BmpFile, AWidthOfThreeAt24BitsWritesTwelveByteRows) {
    TestBuffer source(kImageFormatRGB, 3, 4, 24);
    FillPattern(source.image, 5, 0xFFFFFF);
    VZRMediaLoader loader;
    loader.AttachImage(source.image);
    MemoryOutput out;
    ASSERT_EQ(loader.WriteBMP(&out.file), 0);
    const std::vector<std::uint8_t> bytes = out.Data();
    // Nine bytes of pixels are padded to 12, so the file has 54 + 48 = 102 bytes.
    EXPECT_EQ(bytes.size(), 54u + 12 * 4);
    // The first stored row is the bottom line.
    EXPECT_EQ(0, std::memcmp(bytes.data() + 54, ImageRow(source.image, 3), 9));
    loader.DeleteImage();
}

TEST(BmpFile, WritingWithoutAnImageFails) {
    VZRMediaLoader loader;
    MemoryOutput out;
    EXPECT_EQ(loader.WriteBMP(&out.file), 1);
    // The refusal comes before any header is written, so the output stays empty.
    EXPECT_EQ(out.file.GetLength(), 0u);
}

TEST(BmpFile, RunLengthBitmapsAreLeftToTheCodecListWhichDecodesThem) {
    const std::vector<std::uint32_t> palette = {0x000000, 0x112233, 0x445566, 0x778899};
    // The compression is 1 for 8-bit and 2 for 4-bit run lengths. topFirst holds the expected
    // palette indices with the top line first, while the encoded data starts with the bottom line.
    struct Case {
        std::int32_t width, height;
        std::uint32_t depth, compression;
        std::vector<std::uint8_t> data;
        std::vector<std::vector<std::uint8_t>> topFirst;
    };
    // In the first case 0, 3 announces three literal indices 1, 3, 1, and a zero pads them to an
    // even count; 2, 2 then repeats index 2 twice, giving 1 3 1 2 2. Pixels that the move skips or
    // the end leaves out are expected as index 0. In the second case 4, 0x12 gives 1 2 1 2, and
    // the last nibble of 0x31, 0x20 is unused.
    const Case cases[] = {
        // Bottom line: an absolute group of three, a run of two; top line: a move right by two and
        // one pixel, then the end of the bitmap.
        {5,
         2,
         8,
         1,
         {0, 3, 1, 3, 1, 0, 2, 2, 0, 0, 0, 2, 2, 0, 1, 3, 0, 1},
         {{0, 0, 3, 0, 0}, {1, 3, 1, 2, 2}}},
        // Runs of alternating nibbles and an absolute group of three nibbles.
        {7, 1, 4, 2, {4, 0x12, 0, 3, 0x31, 0x20, 0, 1}, {{1, 2, 1, 2, 3, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        MemoryInput input(BmpFile(c.width, c.height, c.depth, false, palette, {c.data}, c.compression));
        VZRMediaLoader loader;
        EXPECT_NE(loader.LoadBMP(&input.file, 0, 0), nullptr);
        // The refused load has already read from the file, so the second loader call needs the
        // position set back to the start.
        input.file.Seek(0, kSeekBegin);
        ASSERT_EQ(loader.LoadMediaStream(&input.file, 0, 0), nullptr);
        const ImageBuffer* image = loader.GetImage();
        EXPECT_EQ(image->formatType, kImageFormatPalette | kImageFormatRGB);
        EXPECT_EQ(image->palette[2], 0x445566u);
        for (std::int32_t y = 0; y < c.height; ++y)
            for (std::int32_t x = 0; x < c.width; ++x)
                EXPECT_EQ(ImageGetPixel(image, x, y),
                          c.topFirst[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
                    << x << "," << y;
    }
}

// Damaged headers and sizes: each is refused, and the loader holds nothing afterwards.
TEST(BmpFile, RefusesDamagedHeadersAndSizesBeyondTheDataOrTheMaximum) {
    const std::vector<std::vector<std::uint8_t>> rows(2, std::vector<std::uint8_t>(4, 1));
    // A row is 3 pixel bytes and 1 of padding, so the intact file has 54 + 8 = 62 bytes.
    const std::vector<std::uint8_t> good = BmpFile(1, 2, 24, false, {}, rows);
    // Each damage overwrites a few bytes at an offset of the intact file, so the rest of the
    // header stays valid.
    struct Damage {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    // Values are little-endian: 0x00, 0x80 is a width of 32768, one above the limit. The smallest
    // height has no positive counterpart in 32 bits, so it cannot simply be negated as a top-down
    // height.
    const Damage damages[] = {
        {"signature", 0, {'B', 'N'}},
        {"reserved word", 6, {1}},
        {"pixel offset below 54", 10, {53, 0, 0, 0}},
        {"header size below 40", 14, {39}},
        {"run-length compression", 30, {1}},
        {"depth 2", 28, {2}},
        {"width beyond 32767", 18, {0x00, 0x80, 0, 0}},
        {"height of the smallest integer", 22, {0, 0, 0, 0x80}},
        {"more rows than the file holds", 22, {0xFF, 0xFF, 0, 0}},
        {"pixels beyond 2^28", 18, {0xFF, 0x7F, 0, 0}},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<std::uint8_t> bytes = good;
        std::copy(damage.bytes.begin(), damage.bytes.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(damage.offset));
        // This case needs the height changed as well. Both sides become 32767, each still allowed,
        // but their product of about 1.07 billion pixels exceeds 2^28, which is 268,435,456.
        if (std::string(damage.what) == "pixels beyond 2^28") bytes[22] = 0xFF, bytes[23] = 0x7F;
        MemoryInput input(bytes);
        VZRMediaLoader loader;
        EXPECT_NE(loader.LoadBMP(&input.file, 0, 0), nullptr);
        EXPECT_EQ(loader.GetFrameImageCount(), 0u);
        EXPECT_EQ(loader.GetImage(), nullptr);
    }
    std::vector<std::uint8_t> truncated = good;
    // The byte removed is only the padding of the last stored row; a file that lacks even that is
    // refused.
    truncated.pop_back();
    MemoryInput input(truncated);
    VZRMediaLoader loader;
    EXPECT_NE(loader.LoadBMP(&input.file, 0, 0), nullptr);
}

}  // namespace

namespace {

TEST(PackedDib, TheHeldImageMakesAPackedDibThatMakesTheSameImage) {
    struct Case {
        std::uint32_t format, bits;
    };
    for (const Case& c :
         {Case{kImageFormatRGB, 24}, Case{kImageFormatPalette | kImageFormatRGB, 4}, Case{2, 8}}) {
        SCOPED_TRACE(c.bits);
        TestBuffer source(c.format, 5, 3, c.bits);
        FillPattern(source.image, c.bits, c.bits == 24 ? 0xFFFFFF : (1u << c.bits) - 1);
        // The grey image, format 2, keeps the palette it has, because pattern colours would stop
        // it from coming back as grey.
        for (std::uint32_t i = 0; c.format != 2 && i < source.image->paletteCount; ++i)
            source.image->palette[i] = PatternPixel(i, 2, 3) & 0xFFFFFF;
        VZRMediaLoader loader;
        loader.AttachImage(source.image);
        std::size_t offset = 0;
        const std::vector<std::uint8_t> dib = loader.CreateDIB(&offset);
        const std::uint32_t rowBytes = ((5 * c.bits + 31) >> 3) & ~3u;
        // A packed DIB is the info header, the palette and the rows without a file header. At 4
        // bits that is 40 + 64 + 3 × 4 = 116 bytes.
        ASSERT_EQ(dib.size(), offset + 3 * rowBytes);
        // The offset tells where the pixels begin: 40 at 24 bits, 104 at 4 bits and 1064 for the
        // grey image, which is written with all 256 entries.
        EXPECT_EQ(offset, 40u + 4 * (c.bits == 24 ? 0 : c.format == 2 ? 256 : 1u << c.bits));
        VZRMediaLoader copy;
        ASSERT_EQ(copy.CreateFromDIB(dib.data(), nullptr, 0), 0);
        EXPECT_EQ(copy.GetFrameImageCount(), 1u);
        EXPECT_TRUE(SamePixels(copy.GetImage(), source.image));
        // Only the 24-bit copy comes back without a palette.
        EXPECT_EQ(copy.GetImage()->palette == nullptr, c.bits == 24);
        if (c.format == 2) {
            EXPECT_EQ(copy.GetImage()->formatType, 2u) << "a grey ramp palette is grey";
        }
    }
    VZRMediaLoader empty;
    // Without an image the result is empty, and a caller with no use for the offset may pass null.
    EXPECT_TRUE(empty.CreateDIB(nullptr).empty());
    // The buffer ends with the header, so the width of 40000 has to be refused before any pixel is
    // read.
    std::vector<std::uint8_t> header = DibHeader(40000, 1, 24, {});
    EXPECT_EQ(empty.CreateFromDIB(header.data(), nullptr, 0), 1);
}

}  // namespace
