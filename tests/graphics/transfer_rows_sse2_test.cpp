// Every SSE2 row routine against its scalar reference on a million random pixels, in rows of
// every length around the four-pixel groups, with the special pixels (zero, alpha 0, alpha 255)
// mixed in; and whole transfers over random formats, flags, opacities and matrices drawn with and
// without the SSE2 routines.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/system/processor.h"
#include "graphics/draw/image_transfer.h"
#include "graphics/rows/transfer_rows.h"
#include "tests/graphics/test_images.h"
#include "tests/support/processor_flags.h"

namespace {

// A minimum, not an exact count: the loops add whole rows of up to 37 pixels until they reach it,
// so a run can overshoot by up to 36.
constexpr std::int64_t kPixels = 1000000;

// Takes exactly two numbers from the generator per pixel, the bits and then the class, so a fixed
// seed repeats the same pixels. Classes 4 and 5 both fall to the default, which leaves a third of
// the pixels with unconstrained bits.
std::uint32_t RandomPixel(std::mt19937& random) {
    const std::uint32_t bits = random();
    switch (random() % 6) {
        case 0:
            return 0;
        case 1:
            return bits & 0x00FFFFFFu;  // alpha 0, some colour
        case 2:
            return bits | 0xFF000000u;  // opaque
        case 3: {                       // colour no larger than alpha
            const std::uint32_t a = bits >> 24;
            std::uint32_t p = a << 24;
            // Multiplying first and truncating the division keeps each channel at or below a:
            // channel 200 with a = 128 gives 25600 / 255 = 100, and a = 0 gives a zero pixel.
            for (int k = 0; k < 3; ++k) p |= (((bits >> (8 * k)) & 0xFF) * a / 255) << (8 * k);
            return p;
        }
        default:
            // Colour may exceed alpha here, so the sum of source and kept destination can pass 255
            // and both routines have to saturate alike.
            return bits;
    }
}

// Fills only what the compared routines need besides the sampling fields, which RandomSampling
// adds on top. The tables follow from the transparency and have to be rebuilt if it is changed
// afterwards.
std::unique_ptr<TransferRowState> RandomState(std::mt19937& random) {
    auto s = std::make_unique<TransferRowState>();
    const auto t = static_cast<std::int32_t>(random() % 256);
    // Stage and store get the same transparency. Zero is forced in a quarter of the states because
    // it is the edge where tone1 becomes the identity and tone2 is all zero.
    s->transparency = s->storeTransparency = random() % 4 == 0 ? 0 : t;
    for (int i = 0; i < 256; ++i) {
        // Truncation keeps tone1[i] + tone2[i] at or below i, so a source and a destination byte
        // weighted by them cannot overflow: with t = 128, tone1[255] and tone2[255] are both 127.
        s->tone1[i] = static_cast<std::uint8_t>(i * (256 - s->storeTransparency) / 256);
        s->tone2[i] = static_cast<std::uint8_t>(i * s->transparency / 256);
        s->colourTable[i] = RandomPixel(random);
    }
    // Drawn from 0 to 7, the same range as the ordinary mask values, so that below, equal and
    // above all occur often.
    s->depthReference = random() % 8;
    return s;
}

// Runs both routines on copies of the same random rows until a million pixels have passed.
void CompareStores(StoreRow reference, StoreRow simd, bool withMask) {
    // The seed is fixed inside the helper, so each pair of stores meets the same sequence of rows
    // and a failure repeats.
    std::mt19937 random(11);
    std::int64_t done = 0;
    while (done < kPixels) {
        // Lengths 1 to 37 cover rows shorter than one group of four and each remainder from 0 to 3
        // after full groups: 37 is nine groups and one pixel.
        const auto count = static_cast<std::int32_t>(1 + random() % 37);
        auto state = RandomState(random);
        std::vector<std::uint32_t> source(count), destination(count), mask(count);
        for (auto& p : source) p = RandomPixel(random);
        for (auto& p : destination) p = RandomPixel(random);
        // One value in eight lies near the top of the unsigned range. SSE2 compares 32-bit
        // integers as signed only, so such a value would look negative and fail the depth test
        // unless the routine corrects for it.
        for (auto& m : mask) m = random() % 8 == 0 ? 0xFFFFFFF0u + random() % 16 : random() % 8;
        // A store writes its destination and may write its mask, so each routine gets its own
        // copies; the source and the state are shared.
        auto d1 = destination, d2 = destination, m1 = mask, m2 = mask;
        reference(*state, reinterpret_cast<std::uint8_t*>(d1.data()), source.data(),
                  withMask ? m1.data() : nullptr, count);
        simd(*state, reinterpret_cast<std::uint8_t*>(d2.data()), source.data(),
             withMask ? m2.data() : nullptr, count);
        // A fatal failure returns from this helper only; the calling test still goes on to its
        // next pair of stores.
        ASSERT_EQ(d1, d2) << "count " << count << " t " << state->storeTransparency;
        // Says something only when withMask is set; otherwise neither routine was given the mask
        // and both copies are still the original.
        ASSERT_EQ(m1, m2) << "count " << count;
        done += count;
    }
}

TEST(TransferRowsSse2, StoresMatchTheirReferences) {
    CompareStores(StoreOver32, StoreOver32Sse2, false);
    CompareStores(StoreFaded32, StoreFaded32Sse2, false);
    // The one pair run with a mask: it has to agree on which pixels are drawn and also on where
    // the reference is written back.
    CompareStores(StoreMasked32, StoreMasked32Sse2, true);
}

TEST(TransferRowsSse2, FadeStageMatchesItsReference) {
    std::mt19937 random(12);
    for (std::int64_t done = 0; done < kPixels;) {
        const auto count = static_cast<std::int32_t>(1 + random() % 37);
        auto state = RandomState(random);
        std::vector<std::uint32_t> row(count);
        for (auto& p : row) p = RandomPixel(random);
        auto r1 = row, r2 = row;
        // The stage works in place, so its input has to be duplicated before the first call.
        StageFade(*state, r1.data(), count);
        StageFadeSse2(*state, r2.data(), count);
        ASSERT_EQ(r1, r2) << "t " << state->transparency;
        done += count;
    }
}

TEST(TransferRowsSse2, WholeRowRoutinesMatchTheirReferences) {
    std::mt19937 random(13);
    for (std::int64_t done = 0; done < kPixels;) {
        const auto count = static_cast<std::int32_t>(1 + random() % 37);
        auto state = RandomState(random);
        std::vector<std::uint32_t> source(count), destination(count);
        std::vector<std::uint8_t> values(count);
        for (auto& p : source) p = RandomPixel(random);
        for (auto& p : destination) p = RandomPixel(random);
        // Zeros are made far more common than the 1 in 256 of plain random bytes, because ramp
        // routines skip value 0 and a group of four should often mix skipped and drawn pixels.
        for (auto& v : values) v = random() % 3 == 0 ? 0 : static_cast<std::uint8_t>(random());
        auto d1 = destination, d2 = destination;
        auto* b1 = reinterpret_cast<std::uint8_t*>(d1.data());
        auto* b2 = reinterpret_cast<std::uint8_t*>(d2.data());
        CopyOpaque32(*state, b1, reinterpret_cast<const std::uint8_t*>(source.data()), count);
        CopyOpaque32Sse2(*state, b2, reinterpret_cast<const std::uint8_t*>(source.data()), count);
        // Checked before the ramp add, which draws over what the copy left: both destinations are
        // then known to be equal, and a later mismatch belongs to the ramp routine alone.
        ASSERT_EQ(d1, d2) << "copy, count " << count;
        // The values index state->colourTable, which RandomState filled with pixels of all its
        // classes, so the addition meets saturating and zero entries.
        RampAdd32(*state, b1, values.data(), count);
        RampAdd32Sse2(*state, b2, values.data(), count);
        ASSERT_EQ(d1, d2) << "ramp add, count " << count;
        done += count;
    }
}

// A random source and sampling state: positions inside, around and far outside the source, and
// now and then steps so large that the positions wrap in 32 bits.
struct SamplingFixture {
    // Owns the pixels. The row pointers lead into this buffer and state->sourceRows leads into
    // rows; moving the fixture keeps these pointers valid, copying it would leave them aimed at
    // the original.
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t*> rows;
    std::unique_ptr<TransferRowState> state;
};

SamplingFixture RandomSampling(std::mt19937& random) {
    SamplingFixture f;
    // Sizes start at 1, where both neighbours of a bilinear sample fall on the same column or row.
    const auto width = static_cast<std::int32_t>(1 + random() % 20),
               height = static_cast<std::int32_t>(1 + random() % 20);
    f.pixels.resize(static_cast<std::size_t>(width * height));
    for (auto& p : f.pixels) p = RandomPixel(random);
    // Rows top down or bottom up in memory, with their pitch given or not.
    const bool upward = random() % 4 == 0;
    // Rows are listed in image order whatever their order in memory: with three rows stored
    // upward, row 0 points at the third one in the buffer.
    for (std::int32_t y = 0; y < height; ++y)
        f.rows.push_back(
            reinterpret_cast<std::uint8_t*>(f.pixels.data() + (upward ? height - 1 - y : y) * width));
    f.state = RandomState(random);
    TransferRowState& s = *f.state;
    s.sourceRows = f.rows.data();
    s.sourceWidth = width;
    s.sourceHeight = height;
    // The distance in bytes from one listed row to the next, negative when they are stored upward:
    // 20 or -20 for a width of 5. With zero the sampler has only the row pointers to go by.
    s.sourcePitch = random() % 4 == 0 ? 0 : (upward ? -4 : 4) * std::int64_t{width};
    // Zero keeps the alpha of the source pixels; the other value forces them opaque.
    s.alphaFill = random() % 2 == 0 ? 0 : 0xFF000000u;
    // In 16.16 this runs from -3 to just under width + 3, so positions fall up to three pixels
    // outside on either side.
    s.u = static_cast<std::int32_t>(random() % (0x10000u * (width + 6))) - 0x30000;
    s.v = static_cast<std::int32_t>(random() % (0x10000u * (height + 6))) - 0x30000;
    // Steps from -1.5 to just under 1.5 source pixels, so rows run both ways and may repeat or
    // skip columns.
    s.du = static_cast<std::int32_t>(random() % 0x30000u) - 0x18000;
    s.dv = static_cast<std::int32_t>(random() % 0x30000u) - 0x18000;
    if (random() % 8 == 0) s.du = static_cast<std::int32_t>(random());
    if (random() % 8 == 0) s.dv = static_cast<std::int32_t>(random());
    if (random() % 8 == 0) s.u = static_cast<std::int32_t>(random());
    // Comes after the wild steps so that zero wins over them: the whole row then stays in one
    // column.
    if (random() % 16 == 0) s.du = 0;
    return f;
}

TEST(TransferRowsSse2, BilinearSamplerMatchesItsReference) {
    std::mt19937 random(14);
    for (std::int64_t done = 0; done < kPixels;) {
        SamplingFixture f = RandomSampling(random);
        const auto count = static_cast<std::int32_t>(1 + random() % 37);
        // Taken before sampling, because the sampler advances u and v in the state it is given.
        // The copy shares the row pointers, and so the pixels, with the original.
        TransferRowState copy = *f.state;
        std::vector<std::uint32_t> o1(count), o2(count);
        // Samplers share the signature of the fetch routines but find their source through the
        // state's rows, so the source argument is null.
        SampleBilinear32(*f.state, o1.data(), nullptr, count);
        SampleBilinear32Sse2(copy, o2.data(), nullptr, count);
        ASSERT_EQ(o1, o2) << f.state->sourceWidth << "×" << f.state->sourceHeight;
        // The end position is compared as well: equal pixels alone would not show a position that
        // was advanced wrongly after the last one.
        ASSERT_EQ(f.state->u, copy.u);
        ASSERT_EQ(f.state->v, copy.v);
        done += count;
    }
}

// Each one-pass routine gives the bytes of its sampler followed by its store, and leaves the
// position where the sampler does; the AVX2 ones where the processor runs them.
TEST(TransferRowsSse2, OnePassSamplingMatchesSamplingThenStoring) {
    const struct {
        const char* name;
        FetchRow sampler;
        StoreRow store;
        SampleStoreRow onePass;
        // Marks routines whose instructions a processor without AVX2 cannot execute; they are
        // skipped there.
        bool avx2;
    } routines[] = {
        {"bilinear copy", SampleBilinear32, StoreCopy32, SampleBilinearCopy32Sse2, false},
        {"bilinear over", SampleBilinear32, StoreOver32, SampleBilinearOver32Sse2, false},
        {"bilinear faded", SampleBilinear32, StoreFaded32, SampleBilinearFaded32Sse2, false},
        {"bilinear copy, AVX2", SampleBilinear32, StoreCopy32, SampleBilinearCopy32Avx2, true},
        {"bilinear over, AVX2", SampleBilinear32, StoreOver32, SampleBilinearOver32Avx2, true},
        {"bilinear faded, AVX2", SampleBilinear32, StoreFaded32, SampleBilinearFaded32Avx2, true},
        {"nearest copy", SampleNearest32, StoreCopy32, SampleNearestCopy32, false},
        {"nearest over", SampleNearest32, StoreOver32, SampleNearestOver32, false},
        {"nearest faded", SampleNearest32, StoreFaded32, SampleNearestFaded32, false},
    };
    const bool avx2 = ProcessorRunsAvx2();
    std::mt19937 random(16);
    // All routines draw from one generator and a skipped one takes nothing from it, so the rows
    // the later routines see depend on whether the AVX2 ones ran.
    for (const auto& r : routines) {
        if (r.avx2 && !avx2) continue;
        for (std::int64_t done = 0; done < kPixels / 4;) {
            SamplingFixture f = RandomSampling(random);
            const auto count = static_cast<std::int32_t>(1 + random() % 37);
            TransferRowState copy = *f.state;
            std::vector<std::uint32_t> sampled(count), destination(count);
            for (auto& p : destination) p = RandomPixel(random);
            auto d1 = destination, d2 = destination;
            // The two-step path needs this order: the sampler fills the intermediate row and moves
            // the position in f.state, and the store then blends that row. The one-pass routine
            // starts from the untouched copy.
            r.sampler(*f.state, sampled.data(), nullptr, count);
            r.store(*f.state, reinterpret_cast<std::uint8_t*>(d1.data()), sampled.data(), nullptr, count);
            r.onePass(copy, reinterpret_cast<std::uint8_t*>(d2.data()), count);
            ASSERT_EQ(d1, d2) << r.name << ", " << f.state->sourceWidth << "×" << f.state->sourceHeight;
            ASSERT_EQ(f.state->u, copy.u) << r.name;
            ASSERT_EQ(f.state->v, copy.v) << r.name;
            done += count;
        }
    }
}

// One random transfer drawn twice, the second time without the SSE2 routines: targets and masks
// must hold the same bytes.
TEST(TransferRowsSse2, WholeTransfersMatchWithoutSse2) {
    std::mt19937 random(15);
    const std::uint32_t depths[] = {8, 16, 24, 32};
    const std::uint32_t targetDepths[] = {8, 24, 32};
    // Stages occupy bits 16 to 23 and modes bits 24 to 31, so one of each can be combined without
    // a clash: 0x00820000 with 0x83000000 gives 0x83820000.
    const std::uint32_t stages[] = {0, 0x00800000u, 0x00820000u, 0x00880000u, 0x00890000u, 0x00810000u};
    const std::uint32_t modes[] = {0,           0,           0x80000000u, 0x81000000u, 0x82000000u,
                                   0x83000000u, 0x84000000u, 0x85000000u, 0x88000000u, 0x89000000u};
    for (int round = 0; round < 600; ++round) {
        const std::uint32_t sourceDepth = depths[random() % 4];
        const std::uint32_t targetDepth = targetDepths[random() % 3];
        const std::uint32_t sourceFormat =
            kImageFormatRGB | (sourceDepth == 32 && random() % 2 ? kImageFormatAlpha : 0);
        const std::uint32_t targetFormat =
            kImageFormatRGB | (targetDepth == 32 && random() % 2 ? kImageFormatAlpha : 0);
        // The order in which these arguments call random() is up to the compiler, so the image may
        // differ between builds. The comparison holds all the same, since both passes read this
        // one image.
        TestImage source(static_cast<std::int32_t>(1 + random() % 40),
                         static_cast<std::int32_t>(1 + random() % 30), sourceDepth, sourceFormat,
                         random() % 2 == 0);
        source.FillRandom(random);
        if (sourceDepth == 32)
            for (std::int32_t y = 0; y < source.Info()->height; ++y)
                for (std::int32_t x = 0; x < source.Info()->width; ++x)
                    source.SetPixel(x, y, RandomPixel(random));
        TestImage target(48, 40, targetDepth, targetFormat, true), mask(48, 40, 32);
        target.FillRandom(random);
        for (std::int32_t y = 0; y < 40; ++y)
            for (std::int32_t x = 0; x < 48; ++x) mask.SetPixel(x, y, random() % 8);
        ImageTransferParam p{};
        p.flags = (random() % 2 ? kTransferAlpha : 0) | (random() % 3 == 0 ? kTransferDepthMask : 0) |
                  (sourceDepth == 8 && random() % 2 ? kTransferRamp : 0) | stages[random() % 6] |
                  modes[random() % 10];
        // Positions from -10 to 49 across and -10 to 39 down make images stick out on each side of
        // the 48×40 target.
        p.x = static_cast<std::int32_t>(random() % 60) - 10;
        p.y = static_cast<std::int32_t>(random() % 50) - 10;
        p.source = source.Info();
        p.colour1 = random() & 0xFFFFFF;
        p.colour2 = random() & 0xFFFFFF;
        p.transparency = random() % 3 == 0 ? 0 : random() % 256;
        p.depthReference = random() % 8;
        p.colour = RandomPixel(random);
        // Declared outside the branch because p.matrix points at it during both passes; when the
        // branch is not taken the pointer stays null.
        float matrix[4];
        if (random() % 2 == 0) {
            // Angles cover 0 to 6.27, nearly a full turn, and scales 0.3 to 3.29.
            const float angle = static_cast<float>(random() % 628) / 100.0f;
            const float scale = 0.3f + static_cast<float>(random() % 300) / 100.0f;
            matrix[0] = scale * std::cos(angle);
            matrix[1] = scale * std::sin(angle);
            matrix[2] = -scale * std::sin(angle);
            matrix[3] = scale * std::cos(angle);
            p.matrix = matrix;
        }
        const std::uint32_t blend = random() % 2 == 0 ? kDrawSmooth : 0;
        std::vector<std::uint8_t> results[2], masks[2];
        std::int32_t status[2];
        const std::uint32_t saved = GetProcessorFlags();
        for (int pass = 0; pass < 2; ++pass) {
            TestImage drawn(48, 40, targetDepth, targetFormat, true), depth(48, 40, 32);
            // The target was made with its last argument true, and the copy of the whole buffer
            // starts at row 39: that row has to lie at the lowest address, so the pitch is
            // negative. The mask is copied from row 0.
            std::memcpy(drawn.Info()->pixels + drawn.Info()->pitch * 39,
                        target.Info()->pixels + target.Info()->pitch * 39, target.Bytes().size());
            std::memcpy(depth.Info()->pixels, mask.Info()->pixels, mask.Bytes().size());
            // Set before the context exists, so creation, preparation and transfer all see the
            // same processor.
            g_processorFlags.store(kProcessorMMX | kProcessorSSE | (pass == 0 ? kProcessorSSE2 : 0));
            ImageDrawContext* ctx = ImageCreateDrawContext();
            ctx->operations.setTarget(ctx, drawn.Info(), nullptr, depth.Info());
            ctx->operations.setBlendFlags(ctx, blend);
            status[pass] = ctx->operations.prepareTransfer(ctx, &p);
            // A refused transfer is not run; its status is compared instead, and the target then
            // has to be the same in both passes.
            if (status[pass] == 0) status[pass] = ctx->operations.transfer(ctx);
            ctx->operations.destroy(ctx);
            results[pass] = drawn.Bytes();
            masks[pass] = depth.Bytes();
        }
        // Restored before the assertions, because a failing one leaves the test at once and would
        // otherwise leave the changed flags to the tests that follow.
        g_processorFlags.store(saved);
        ASSERT_EQ(status[0], status[1]) << "round " << round;
        ASSERT_EQ(results[0], results[1]) << "round " << round << " flags " << std::hex << p.flags;
        ASSERT_EQ(masks[0], masks[1]) << "round " << round;
    }
}

}  // namespace
