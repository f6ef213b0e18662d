// Frame arithmetic: copies, averages, measures and the smoothing filter, whose vector form must
// round exactly as the plain one.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "codec/frame/absolute_difference.h"
#include "codec/frame/frame_arithmetic.h"
#include "codec/frame/smooth_rows.h"
#include "foundation/system/processor.h"
#include "image_fixtures.h"

namespace {

// The seed fixes the contents, so a failure can be repeated.
void FillRandom(TestImage& image, unsigned seed) {
    std::mt19937 random(seed);
    for (std::uint8_t& b : image.bytes) b = static_cast<std::uint8_t>(random());
}

// The filter written out from its definition, one pixel byte at a time.
std::vector<std::uint8_t> ReferenceSmooth(TestImage& source) {
    // Two passes: across each row, then down the columns of that result. The first and last column
    // are kept in the first pass, the first and last row in the second, so a 2x2 image comes back
    // unchanged.
    const std::int32_t w = source.info.width, h = source.info.height;
    // Rounds down, whereas the SSE2 byte average rounds up. With neighbours 1 and 2 around a 1,
    // this gives avg(1, 2) = 1 and then avg(1, 1) = 1; rounding up would give 2 and then 2.
    auto avg = [](int a, int b) { return (a + b) >> 1; };
    std::vector<int> across(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                // Neighbours are taken from the same channel, four bytes away, never from the
                // adjacent byte.
                const int p = source.Pixel(x, y)[c];
                across[(y * w + x) * 4 + c] =
                    (x == 0 || x == w - 1)
                        ? p
                        : avg(p, avg(source.Pixel(x - 1, y)[c], source.Pixel(x + 1, y)[c]));
            }
    std::vector<std::uint8_t> out(across.size());
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * 4; ++i) {
            // Reads the output of the first pass, not the source. Going down, the channel makes no
            // difference, so the row is treated as plain bytes.
            const int p = across[y * w * 4 + i];
            out[y * w * 4 + i] = static_cast<std::uint8_t>(
                (y == 0 || y == h - 1)
                    ? p
                    : avg(p, avg(across[(y - 1) * w * 4 + i], across[(y + 1) * w * 4 + i])));
        }
    return out;
}

TEST(SmoothImage, RoundsDownOnEveryProcessorPath) {
    // The enabled set outlives this test, so it is noted here and put back at the end.
    const std::uint32_t saved = zrmGetEnabledProcessorType();
    struct Size {
        std::int32_t w, h;
    };
    // Includes images that are all edge in one direction or both, and widths that do not fill
    // whole 16-byte vectors: 7 pixels are 28 bytes, 33 pixels are 132.
    const Size sizes[] = {{2, 2}, {3, 5}, {7, 3}, {16, 16}, {33, 9}, {64, 2}};
    for (const std::uint32_t flags : {0u, kProcessorSSE2}) {
        if (flags == 0)
            zrmDisableProcessorType(kProcessorSSE2 | kProcessorSSE | kProcessorMMX);
        else
            zrmEnableProcessorType(0);
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " flags " +
                         std::to_string(flags));
            TestImage image(size.w, size.h, 32);
            FillRandom(image, static_cast<unsigned>(size.w * 100 + size.h));
            // Must be computed before the in-place call below, which overwrites the source.
            const std::vector<std::uint8_t> expected = ReferenceSmooth(image);
            TestImage separate(size.w, size.h, 32, 1, true);
            SmoothImage(&separate.info, &image.info, nullptr);
            EXPECT_EQ(separate.Samples(4), expected) << "into a separate image";
            // Without a source the image is its own source. Each row must then still be averaged
            // with the row above as it was before the downward pass, although that row has already
            // been replaced.
            SmoothImage(&image.info, nullptr, nullptr);
            EXPECT_EQ(image.Samples(4), expected) << "in place";
        }
    }
    zrmEnableProcessorType(0);
    // Disabling only takes flags away, so it comes after the last enabling call: whatever was not
    // in the saved set is switched off again.
    zrmDisableProcessorType(~saved);
}

TEST(SmoothImage, VectorRowsMatchPlainRows) {
    std::mt19937 random(5);
    // Rows of 8 to 156 bytes, which leave every possible remainder of whole pixels after the
    // 16-byte vectors: 0, 4, 8 or 12 bytes.
    for (int width = 2; width < 40; ++width) {
        std::vector<std::uint8_t> a(width * 4), b(width * 4), c(width * 4), plain(width * 4),
            vector(width * 4);
        for (int trial = 0; trial < 20; ++trial) {
            for (auto* row : {&a, &b, &c})
                for (std::uint8_t& v : *row) v = static_cast<std::uint8_t>(random());
            // The filter across counts in pixels, since its neighbours are a pixel apart; the one
            // down counts in bytes, hence width * 4 there.
            SmoothRowAcrossPlain(plain.data(), a.data(), width);
            SmoothRowAcrossSSE2(vector.data(), a.data(), width);
            ASSERT_EQ(plain, vector) << width;
            SmoothRowDownPlain(plain.data(), a.data(), b.data(), c.data(), width * 4);
            SmoothRowDownSSE2(vector.data(), a.data(), b.data(), c.data(), width * 4);
            ASSERT_EQ(plain, vector) << width;
        }
    }
}

TEST(SumAbsoluteDifference, VectorFormMatchesThePlainOneAndSkipsFourthBytes) {
    std::mt19937 random(6);
    for (int pixels = 1; pixels < 40; ++pixels)
        for (const int depth : {3, 4})
            for (const int rows : {1, 3, 16}) {
                // Five spare bytes end each row: 3 pixels of 3 bytes take 9 bytes at a pitch of
                // 14. They are random too, so a vector form reading beyond the row would change
                // its sum, and the odd pitches leave rows unaligned.
                const int pitch = pixels * depth + 5;
                std::vector<std::uint8_t> a(pitch * rows), b(pitch * rows);
                for (auto* picture : {&a, &b})
                    for (std::uint8_t& v : *picture) v = static_cast<std::uint8_t>(random());
                // The block points into the two vectors, so the change made to a further down is
                // seen through it without building it again.
                AbsoluteDifferenceBlock block{a.data(),       pitch, b.data(),  pitch,
                                              pixels * depth, rows,  depth == 4};
                const std::uint64_t plain = SumAbsoluteDifferencePlain(block);
                ASSERT_EQ(SumAbsoluteDifferenceSSE2(block), plain) << pixels << " pixels of " << depth;
                if (depth != 4) continue;
                // Fourth bytes of 32-bit pixels never count.
                for (int y = 0; y < rows; ++y)
                    for (int i = 3; i < pixels * 4; i += 4)
                        a[y * pitch + i] = static_cast<std::uint8_t>(b[y * pitch + i] + 100);
                // The fourth bytes now differ by 100, or by 156 where the addition wrapped (200
                // becomes 44), so counting any of them would raise the sum.
                ASSERT_EQ(SumAbsoluteDifferencePlain(block), plain);
                ASSERT_EQ(SumAbsoluteDifferenceSSE2(block), plain);
            }
}

TEST(SmoothImage, NarrowImagesAreCopiedAndFlaggedBlocksKept) {
    TestImage narrow(1, 6, 32), source(1, 6, 32);
    FillRandom(source, 1);
    // An image one pixel wide has no inner column. It is copied whole: the inner rows are not
    // smoothed downwards either, though there are four of them.
    SmoothImage(&narrow.info, &source.info, nullptr);
    EXPECT_EQ(narrow.Samples(4), source.Samples(4));

    // Two block columns, one block row: the flagged block is not written, the other is smoothed
    // as a region of its own (its first column kept).
    TestImage image(24, 10, 32), original(24, 10, 32);
    FillRandom(original, 2);
    image.bytes = original.bytes;
    // One flag per block of 16 pixels across, nonzero meaning keep. The second block has only the
    // 8 columns left of the 24.
    const std::uint8_t flags[] = {1, 0};
    SmoothImage(&image.info, nullptr, flags);
    TestImage region(8, 10, 32);
    // The 8 right columns, 32 bytes a row, become an image of their own, so that the reference
    // treats column 16 as an edge and takes nothing from column 15.
    for (int y = 0; y < 10; ++y) std::memcpy(region.Pixel(0, y), original.Pixel(16, y), 32);
    const std::vector<std::uint8_t> expected = ReferenceSmooth(region);
    for (int y = 0; y < 10; ++y) {
        // 64 bytes are the 16 pixels of the flagged block, 32 the 8 pixels of the other.
        EXPECT_EQ(0, std::memcmp(image.Pixel(0, y), original.Pixel(0, y), 64)) << y;
        EXPECT_EQ(0, std::memcmp(image.Pixel(16, y), expected.data() + y * 32, 32)) << y;
    }
}

TEST(FrameArithmetic, CopiesAndAverages) {
    TestImage a24(3, 2, 24), b32(3, 2, 32), c32(3, 2, 32);
    FillRandom(a24, 1);
    FillRandom(b32, 2);
    FillRandom(c32, 3);
    TestImage d32(3, 2, 32);
    // Gives the destination known fourth bytes, which the copy from 24 bits has nothing to replace
    // with.
    d32.bytes = b32.bytes;
    ASSERT_EQ(CopyImagePixels(&d32.info, &a24.info), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(0, std::memcmp(d32.Pixel(x, y), a24.Pixel(x, y), 3));
            EXPECT_EQ(d32.Pixel(x, y)[3], b32.Pixel(x, y)[3]) << "the fourth byte is kept";
        }
    ImageBufferInfo empty = a24.info;
    // A source without pixels clears the destination, this time including the fourth bytes: 3 x 2
    // pixels of 4 bytes are 24 zeros.
    empty.pixels = nullptr;
    ASSERT_EQ(CopyImagePixels(&d32.info, &empty), 0);
    EXPECT_EQ(d32.Samples(4), std::vector<std::uint8_t>(24, 0));

    TestImage average(3, 2, 32);
    ASSERT_EQ(AverageImages(&average.info, &b32.info, &c32.info), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(average.Pixel(x, y)[c], (b32.Pixel(x, y)[c] + c32.Pixel(x, y)[c]) >> 1);
    // Halving works in place, so the old values have to be saved first.
    const std::vector<std::uint8_t> before = b32.Samples(4);
    HalveImage(&b32.info);
    const std::vector<std::uint8_t> after = b32.Samples(4);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i] >> 1);

    // Sizes must agree, and 24 bits can be copied to 32 but not to 16. The difference measure
    // returns a sum, so it signals a refusal with a value of its own instead of 1.
    TestImage wrongSize(3, 3, 32), wrongDepth(3, 2, 16);
    EXPECT_EQ(CopyImagePixels(&wrongSize.info, &a24.info), 1);
    EXPECT_EQ(CopyImagePixels(&wrongDepth.info, &a24.info), 1);
    EXPECT_EQ(AverageImages(&average.info, &wrongSize.info, &c32.info), 1);
    EXPECT_EQ(SumAbsoluteDifference(&wrongDepth.info, &a24.info), kIncomparableImages);
}

TEST(FrameArithmetic, BlockMeasures) {
    TestImage block(2, 1, 24), other(2, 1, 32);
    const std::uint8_t pixels[] = {10, 20, 30, 14, 20, 33};
    std::memcpy(block.Pixel(0, 0), pixels, 6);
    // Means 12, 20, 31 (integer division): deviations -2 and 2, 0 and 0, -1 and 2.
    EXPECT_EQ(MeasureBlockVariance(&block.info), 4 + 4 + 0 + 0 + 1 + 4);
    other.Pixel(0, 0)[0] = 10;
    other.Pixel(1, 0)[0] = 10;
    other.Pixel(1, 0)[3] = 255;  // alpha does not count
    // Differences blue 0, 4; green 20, 20; red 30, 33; means 2, 20, 31.
    EXPECT_EQ(MeasureBlockDifference(&block.info, &other.info), 4u + 4 + 0 + 0 + 1 + 4);
    // Plain distances without a mean, 107 in all, between a 24-bit and a 32-bit image.
    EXPECT_EQ(SumAbsoluteDifference(&block.info, &other.info), 0u + 20 + 30 + 4 + 20 + 33);
}

}  // namespace
