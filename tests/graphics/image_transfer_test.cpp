// Image transfers through the drawing context: what preparation refuses, when a transfer counts
// as transformed, where it lands, and the routes through ramps, palettes, stages and store modes
// in each processor form.
#include "graphics/draw/image_transfer.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/system/processor.h"
#include "tests/graphics/test_images.h"
#include "tests/support/processor_flags.h"

namespace {

constexpr std::uint32_t kAlphaRGB = kImageFormatAlpha | kImageFormatRGB;
constexpr std::uint32_t kVector = kProcessorMMX | kProcessorSSE | kProcessorSSE2;

// A target image with its own drawing context. The constructor binds the two; the destructor body
// destroys the context before the member image goes, so the context does not outlive its pixels.
// Clip and mask are handed on by pointer, so tests declare them before the canvas.
struct Canvas {
    TestImage image;
    ImageDrawContext* ctx = ImageCreateDrawContext();

    Canvas(std::int32_t width, std::int32_t height, std::uint32_t depth = 32,
           std::uint32_t format = kImageFormatRGB, const ImageRect* clip = nullptr,
           ImageBufferInfo* mask = nullptr)
        : image(width, height, depth, format, true) {
        EXPECT_EQ(ctx->operations.setTarget(ctx, image.Info(), clip, mask), 0);
    }
    ~Canvas() { ctx->operations.destroy(ctx); }
    // A copy would hold the same context pointer, and both destructors would destroy it.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    std::int32_t Prepare(const ImageTransferParam& p) { return ctx->operations.prepareTransfer(ctx, &p); }
    // Returns the refusal code of preparation without starting the transfer, so a result of 0
    // means that both steps succeeded.
    std::int32_t Draw(const ImageTransferParam& p) {
        const std::int32_t prepared = Prepare(p);
        return prepared != 0 ? prepared : ctx->operations.transfer(ctx);
    }
    // The rows as text: '#' where a pixel is not 0.
    std::vector<std::string> Picture() {
        // The whole pixel value is compared, so opaque black, 0xFF000000, counts as drawn. The
        // target has to hold zeros beforehand, or untouched pixels would show as '#'.
        std::vector<std::string> rows;
        for (std::int32_t y = 0; y < image.Info()->height; ++y) {
            std::string row;
            for (std::int32_t x = 0; x < image.Info()->width; ++x) row += image.Pixel(x, y) != 0 ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    // The first row that holds a drawn pixel, or −1.
    std::int32_t FirstRow() {
        const auto rows = Picture();
        for (std::size_t y = 0; y < rows.size(); ++y)
            if (rows[y].find('#') != std::string::npos) return static_cast<std::int32_t>(y);
        return -1;
    }
};

// A source whose every pixel is opaque white.
struct White {
    TestImage image;
    White(std::int32_t width, std::int32_t height, std::uint32_t depth = 32) : image(width, height, depth) {
        image.FillBytes(0xFF);
    }
};

ImageTransferParam Param(const ImageBufferInfo* source, std::int32_t x = 0, std::int32_t y = 0,
                         std::uint32_t flags = 0) {
    // Zeroing the block leaves matrix, points and source rectangle null and the transparency at 0,
    // which means opaque. A test then sets just the fields it is about.
    ImageTransferParam p{};
    p.flags = flags;
    p.x = x;
    p.y = y;
    p.source = source;
    return p;
}

TEST(ImageTransfer, RefusalsAndNothingVisible) {
    Canvas canvas(8, 8);
    White source(4, 4);
    TestImage source24(4, 4, 24);
    const float points[4] = {0, 0, 5, 5};
    struct Case {
        const char* name;
        ImageTransferParam param;
        std::int32_t result;
        // What transfer returns after this preparation: 0 when the block was accepted but leaves
        // nothing to draw, −1 when it was refused and no transfer is pending.
        std::int32_t slot9;
    };
    // Edits a copy of the block through the callback and returns it, so that each case can be
    // written as one expression in the table.
    auto with = [&](ImageTransferParam p, auto change) {
        change(p);
        return p;
    };
    // A store mode is counted from 0x80 in the top byte: 0x86 − 0x80 is mode 6, 0x90 − 0x80 is
    // mode 16. Position x = 8 is the first column to the right of the 8-pixel canvas. Blocks that
    // merely leave nothing visible give 0; refused ones give 1, or 3 for a bad point list.
    const Case cases[] = {
        {"transparency 256", with(Param(source.image.Info()), [](auto& p) { p.transparency = 256; }), 0, 0},
        {"transparency −1", with(Param(source.image.Info()), [](auto& p) { p.transparency = 0xFFFFFFFFu; }),
         0, 0},
        {"no source", Param(nullptr), 1, -1},
        {"no source, transformed", Param(nullptr, 0, 0, kTransferTransformed), 1, -1},
        {"two points",
         with(Param(source.image.Info(), 0, 0, kTransferPoints),
              [&](auto& p) {
                  p.pointCount = 2;
                  p.points = points;
              }),
         3, -1},
        {"no points",
         with(Param(source.image.Info(), 0, 0, kTransferPoints), [](auto& p) { p.pointCount = 3; }), 3, -1},
        {"ramp of a 24-bit source", Param(source24.Info(), 0, 0, kTransferRamp), 1, -1},
        {"store mode 6", Param(source.image.Info(), 0, 0, 0x86000000u), 1, -1},
        {"store mode 16 and above", Param(source.image.Info(), 0, 0, 0x90000000u), 1, -1},
        {"outside the clip", Param(source.image.Info(), 8, 0), 0, 0},
        {"degenerate matrix",
         with(Param(source.image.Info()),
              [](auto& p) {
                  // Static because the block keeps the pointer after the lambda has returned. The
                  // determinant is 1·1 − 1·1 = 0, so the source collapses to a line and there is
                  // nothing to draw.
                  static const float m[4] = {1, 1, 1, 1};
                  p.matrix = m;
              }),
         0, 0},
        {"source rectangle beyond the source, transformed",
         with(Param(source.image.Info(), 0, 0, kTransferTransformed),
              [](auto& p) {
                  // Rectangle edges are inclusive: this asks for columns 4 to 9 of a source that
                  // has columns 0 to 3, so nothing remains. Static for the same reason as the
                  // matrix above.
                  static const ImageRect r{4, 0, 9, 3};
                  p.sourceRect = &r;
              }),
         0, 0},
    };
    for (const Case& c : cases) {
        canvas.image.FillBytes(0);
        EXPECT_EQ(canvas.Prepare(c.param), c.result) << c.name;
        // The cases share one context, and the first refusal follows two accepted blocks. Its −1
        // shows that a refused preparation also drops what was prepared before.
        EXPECT_EQ(canvas.ctx->operations.transfer(canvas.ctx), c.slot9) << c.name;
        EXPECT_EQ(canvas.FirstRow(), -1) << c.name;
    }
    Canvas canvas24(8, 8, 24);
    EXPECT_EQ(canvas24.Prepare(Param(source.image.Info(), 0, 0, 0x84000000u)), 1)
        << "store mode 4 into 24 bits";
    // An 8-bit target refuses by mode, not store modes as a whole: cross-fade is refused, darken
    // accepted.
    Canvas canvas8(8, 8, 8);
    EXPECT_EQ(canvas8.Prepare(Param(source.image.Info(), 0, 0, 0x88000000u)), 1) << "cross-fade into 8 bits";
    EXPECT_EQ(canvas8.Prepare(Param(source.image.Info(), 0, 0, 0x85000000u)), 0) << "darken into 8 bits";
    // A new target forgets the prepared transfer, whose rectangles lay in the old one.
    ASSERT_EQ(canvas.Prepare(Param(source.image.Info())), 0);
    canvas.ctx->operations.setTarget(canvas.ctx, canvas.image.Info(), nullptr, nullptr);
    EXPECT_EQ(canvas.ctx->operations.transfer(canvas.ctx), -1);
    // Without a target nothing can be prepared.
    ImageDrawContext* bare = ImageCreateDrawContext();
    const ImageTransferParam p = Param(source.image.Info());
    EXPECT_EQ(bare->operations.prepareTransfer(bare, &p), 1);
    EXPECT_EQ(bare->operations.transfer(bare), -1);
    bare->operations.destroy(bare);
}

// A transformed transfer leaves out the polygon's top row; an untransformed one draws it. That
// tells which path a parameter block took.
TEST(ImageTransfer, WhatCountsAsTransformed) {
    // 2^−16 is about 0.0000153. An entry off by 0.00001 lies below it and still passes as the
    // identity; 0.00002 lies above it, tried once as a shear and once as a scale.
    static const float nearIdentity[4] = {1, 0.00001f, 0, 1};
    static const float sheared[4] = {1, 0.00002f, 0, 1};
    static const float scaledUp[4] = {1.00002f, 0, 0, 1};
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::int32_t x, y;
        const float* matrix;
        // The source is placed at row 3, so 3 means the untransformed path and 4 the transformed
        // one. In 16.16 form 0x20000 is 2, 0x30000 is 3 and 0x18000 is 1.5; that half pixel is
        // what forces the transformed path.
        std::int32_t firstRow;
    } cases[] = {
        {"no matrix", 0, 0, 3, nullptr, 3},
        {"below 2^−16 off the identity", 0, 0, 3, nearIdentity, 3},
        {"a shear of 2^−16 or more", 0, 0, 3, sheared, 4},
        {"a scale of 2^−16 or more", 0, 0, 3, scaledUp, 4},
        {"whole 16.16 position", kTransferFixed, 0x20000, 0x30000, nullptr, 3},
        {"a fraction of x", kTransferFixed, 0x18000, 0x30000, nullptr, 4},
        {"asked for", kTransferTransformed, 0, 3, nullptr, 4},
    };
    for (const Case& c : cases) {
        Canvas canvas(8, 8);
        White source(3, 3);
        ImageTransferParam p = Param(source.image.Info(), c.x, c.y, c.flags);
        p.matrix = c.matrix;
        ASSERT_EQ(canvas.Draw(p), 0) << c.name;
        EXPECT_EQ(canvas.FirstRow(), c.firstRow) << c.name;
    }
}

TEST(ImageTransfer, PlacementWithOriginSourceRectangleAndClip) {
    // Edges are inclusive: columns 1 to 6 and rows 1 to 5 may be drawn.
    const ImageRect clip{1, 1, 6, 5};
    Canvas canvas(8, 7, 32, kImageFormatRGB, &clip);
    White source(5, 5);
    const ImagePoint origin{-1, 1};
    canvas.ctx->operations.setOrigin(canvas.ctx, &origin);
    const ImageRect part{1, 0, 3, 9};  // three columns, bottom beyond the source
    // 0x10000 is 1 in 16.16 form. With the origin added, the corner is x = 1 − 1 = 0 and y = 0 + 1
    // = 1; the rectangle's left edge is not added to it. The bottom 9 is cut to source row 4,
    // which leaves five rows, 1 to 5.
    ImageTransferParam p = Param(source.image.Info(), 0x10000, 0, kTransferFixed);
    p.sourceRect = &part;
    ASSERT_EQ(canvas.Draw(p), 0);
    const std::vector<std::string> expected = {
        "........", "###.....", "###.....", "###.....", "###.....", "###.....", "........",
    };
    // Column 0 is outside the clip.
    std::vector<std::string> clipped = expected;
    for (auto& row : clipped) row[0] = '.';
    EXPECT_EQ(canvas.Picture(), clipped);
}

TEST(ImageTransfer, ScaledByTwoLeavesOutThePolygonsTopRow) {
    static const float twice[4] = {2, 0, 0, 2};
    // The target's edge matters: at y = 10 the polygon's top row is skipped and drawing starts at
    // 11, while at y = 0 row 0 is still drawn. The scaled source is 4 · 2 = 8 rows high and fits
    // into the 24 rows either way.
    for (std::int32_t y : {0, 10}) {
        Canvas canvas(16, 24);
        White source(4, 4);
        ImageTransferParam p = Param(source.image.Info(), 0, y);
        p.matrix = twice;
        ASSERT_EQ(canvas.Draw(p), 0);
        EXPECT_EQ(canvas.FirstRow(), y == 0 ? 0 : 11) << y;
        // Each edge one destination pixel shorter than the scaled source.
        EXPECT_EQ(canvas.Picture()[y + 3], std::string(8, '#') + std::string(8, '.')) << y;
    }
}

TEST(ImageTransfer, GreyRampAddsOrComposesItsValue) {
    TestImage grey(2, 1, 8, 2);
    // Value 128 picks ramp entry 128, and both ramp colours are white below, so the three channels
    // come out equal.
    grey.SetPixel(0, 0, 128);
    grey.SetPixel(1, 0, 0);
    for (std::uint32_t flags : {kVector, 0u}) {
        ScopedProcessorFlags scope(flags);
        for (bool alpha : {true, false}) {
            Canvas canvas(2, 1, 24);
            canvas.image.FillBytes(100);
            ImageTransferParam p = Param(grey.Info(), 0, 0, kTransferRamp | (alpha ? kTransferAlpha : 0));
            p.colour1 = p.colour2 = 0xFFFFFF;
            ASSERT_EQ(canvas.Draw(p), 0);
            // Entry 128: alpha 128; colour 128 rounded in the plain form, 127 truncated in the vector form.
            const std::uint32_t colour = flags != 0 ? 127 : 128;
            // Multiplying by 0x010101 copies one channel value into three bytes; the largest, 228,
            // still fits. Composing takes half of the destination, 100 · 128 / 256 = 50, so the
            // vector form gives 50 + 127 = 177. Without the alpha flag the 100 stays whole and the
            // result is 227.
            EXPECT_EQ(canvas.image.Pixel(0, 0), 0x010101u * (alpha ? 50 + colour : 100 + colour)) << alpha;
            EXPECT_EQ(canvas.image.Pixel(1, 0), 0x646464u) << "value 0 leaves the destination";
        }
    }
}

// Into a 32-bit destination with alpha and without the alpha flag, the SSE routing adds the
// ramp through the general route; the others compose it over the destination.
TEST(ImageTransfer, RampOverRoutingFollowsTheSseFlag) {
    TestImage grey(1, 1, 8, 2);
    grey.SetPixel(0, 0, 128);
    // The MMX case separates two choices: it shares the truncated 127 with the vector form but
    // composes like the plain form, since the routing asks for SSE. The destination's alpha of 0
    // shows the route too, staying 0 when adding and becoming 0x80 when composing.
    struct Case {
        std::uint32_t flags;
        std::uint32_t expected;
    } cases[] = {
        {kVector, 0x00E3E3E3u},        // 100 + 127, the alpha untouched
        {kProcessorMMX, 0x80B1B1B1u},  // 50 + 127, alpha 255 − 255·128/256
        {0, 0x80B2B2B2u},              // 50 + 128
    };
    for (const Case& c : cases) {
        ScopedProcessorFlags scope(c.flags);
        Canvas canvas(1, 1, 32, kAlphaRGB);
        canvas.image.SetPixel(0, 0, 0x00646464u);
        ImageTransferParam p = Param(grey.Info(), 0, 0, kTransferRamp);
        p.colour1 = p.colour2 = 0xFFFFFF;
        ASSERT_EQ(canvas.Draw(p), 0);
        EXPECT_EQ(canvas.image.Pixel(0, 0), c.expected) << c.flags;
    }
}

// One context reuses its last ramp table: every change of an input must still draw what a
// fresh context draws, including after a transfer that masks the table's alpha or reads a palette.
TEST(ImageTransfer, SuccessiveRampsMatchAFreshContext) {
    TestImage grey(3, 1, 8, 2);
    grey.SetPixel(0, 0, 40);
    grey.SetPixel(1, 0, 128);
    grey.SetPixel(2, 0, 255);
    TestImage palette(3, 1, 8, kImageFormatPalette);
    palette.SetPalette({0x11223344u, 0x55667788u, 0x99AABBCCu});
    for (std::int32_t x = 0; x < 3; ++x) palette.SetPixel(x, 0, static_cast<std::uint32_t>(x));
    // The order matters. Up to "plain form" each step changes at most one input of the step
    // before, so a stale table fails under the name of the input that was missed. The last step
    // repeats the inputs of "transparency" after the general route and a palette have used the
    // same context.
    struct Step {
        const char* name;
        std::uint32_t processor;
        const ImageBufferInfo* source;
        std::uint32_t flags;
        std::uint32_t colour1, colour2, transparency;
    } steps[] = {
        {"first ramp", kVector, grey.Info(), kTransferRamp | kTransferAlpha, 0xFFFFFF, 0xFFFFFF, 0},
        {"same again", kVector, grey.Info(), kTransferRamp | kTransferAlpha, 0xFFFFFF, 0xFFFFFF, 0},
        {"other first colour", kVector, grey.Info(), kTransferRamp | kTransferAlpha, 0x102030, 0xFFFFFF, 0},
        {"other second colour", kVector, grey.Info(), kTransferRamp | kTransferAlpha, 0x102030, 0x405060, 0},
        {"transparency", kVector, grey.Info(), kTransferRamp | kTransferAlpha, 0x102030, 0x405060, 100},
        {"plain form", 0, grey.Info(), kTransferRamp | kTransferAlpha, 0x102030, 0x405060, 100},
        {"added through the general route", kVector, grey.Info(), kTransferRamp, 0x102030, 0x405060, 100},
        {"a palette between", kVector, palette.Info(), 0, 0, 0, 0},
        {"composed again", kVector, grey.Info(), kTransferRamp | kTransferAlpha, 0x102030, 0x405060, 100},
    };
    // Created before the scopes below and kept through the steps, so it must follow the processor
    // flags in force at each transfer, not those at its creation.
    Canvas shared(3, 1, 32, kAlphaRGB);
    for (const Step& step : steps) {
        ScopedProcessorFlags scope(step.processor);
        Canvas fresh(3, 1, 32, kAlphaRGB);
        ImageTransferParam p = Param(step.source, 0, 0, step.flags);
        p.colour1 = step.colour1;
        p.colour2 = step.colour2;
        p.transparency = step.transparency;
        for (Canvas* canvas : {&shared, &fresh}) {
            // Composing reads the destination, so both targets have to start each step from the
            // same bytes.
            canvas->image.FillBytes(0x40);
            ASSERT_EQ(canvas->Draw(p), 0) << step.name;
        }
        for (std::int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(shared.image.Pixel(x, 0), fresh.image.Pixel(x, 0)) << step.name << " " << x;
    }
}

TEST(ImageTransfer, PaletteSourcesWithKeyAndFade) {
    TestImage source(4, 1, 8, kImageFormatPalette | kImageFormatKeyColour);
    source.SetPalette({0x11111111u, 0x22222222u, 0x33333333u});  // index 3 lies beyond it
    source.Info()->flags = 1;                                    // the key index
    for (std::int32_t x = 0; x < 4; ++x) source.SetPixel(x, 0, static_cast<std::uint32_t>(x));
    struct Case {
        const char* name;
        std::uint32_t depth;
        std::uint32_t transparency;
        // One value for each index 0 to 3. At 8 bits the indices themselves are copied; deeper
        // targets get palette entries, and index 3 reads as 0. At transparency 128 each channel is
        // averaged with the destination: (0x11 + 0x64) / 2 = (17 + 100) / 2 gives 58, or 0x3A, and
        // index 3 gives 100 / 2 = 50, or 0x32.
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"8 bits: the key skipped", 8, 0, {0, 0x64, 2, 3}},
        {"8 bits ignore transparency", 8, 128, {0, 0x64, 2, 3}},
        {"32 bits: entries as stored", 32, 0, {0x11111111u, 0x64646464u, 0x33333333u, 0}},
        {"24 bits", 24, 0, {0x111111u, 0x646464u, 0x333333u, 0}},
        {"32 bits faded: alpha kept", 32, 128, {0x643A3A3Au, 0x64646464u, 0x644B4B4Bu, 0x64323232u}},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 1, c.depth);
        // A non-zero fill tells the skipped key pixel apart from one drawn as 0.
        canvas.image.FillBytes(0x64);
        ImageTransferParam p = Param(source.Info());
        p.transparency = c.transparency;
        ASSERT_EQ(canvas.Draw(p), 0) << c.name;
        for (std::int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(canvas.image.Pixel(x, 0), c.expected[x]) << c.name << " " << x;
    }
}

TEST(ImageTransfer, KeyColourStageComposesAsWithAlpha) {
    TestImage source(2, 1, 24);
    source.SetPixel(0, 0, 0x102030u);
    source.SetPixel(1, 0, 0x405060u);
    Canvas canvas(2, 1, 32);
    canvas.image.SetPixel(0, 0, 0xFF999999u);
    canvas.image.SetPixel(1, 0, 0xFF999999u);
    ImageTransferParam p = Param(source.Info(), 0, 0, 0x00890000u);
    // Equals the first pixel with 0xFF as its top byte, so that pixel is dropped and the
    // destination shows; the second pixel differs and replaces the destination.
    p.colour = 0xFF102030u;
    ASSERT_EQ(canvas.Draw(p), 0);
    EXPECT_EQ(canvas.image.Pixel(0, 0), 0xFF999999u);
    EXPECT_EQ(canvas.image.Pixel(1, 0), 0xFF405060u);
}

TEST(ImageTransfer, AddColourStageFollowsTheForm) {
    TestImage source(1, 1, 32, kAlphaRGB);
    source.SetPixel(0, 0, 0xFE000000u);
    for (std::uint32_t flags : {0u, kProcessorMMX, kVector}) {
        ScopedProcessorFlags scope(flags);
        Canvas canvas(1, 1, 32, kAlphaRGB);
        ImageTransferParam p = Param(source.Info(), 0, 0, kTransferAlpha | 0x00800000u);
        // One step of blue, the smallest addition, over a black pixel of alpha 0xFE. Forms with
        // MMX keep it and the plain form ends at 0. kVector contains kProcessorMMX, so a single
        // bit test below covers both.
        p.colour = 0x000001u;
        ASSERT_EQ(canvas.Draw(p), 0);
        EXPECT_EQ(canvas.image.Pixel(0, 0) & 0xFF, (flags & kProcessorMMX) != 0 ? 1u : 0u) << flags;
    }
}

// Scaled by 4, the middle of a black-to-blue pair: interpolated only in the vector form with
// smooth sampling that is not forced nearest.
TEST(ImageTransfer, BilinearSamplingNeedsTheVectorFormAndTheSmoothFlag) {
    TestImage source(2, 1, 32);
    source.SetPixel(0, 0, 0xFF000000u);
    source.SetPixel(1, 0, 0xFF0000FFu);
    static const float fourTimes[4] = {4, 0, 0, 4};
    struct Case {
        std::uint32_t processor, blend;
        // Blue values by column. Each source pixel covers four columns, so interpolation climbs by
        // 255 / 4 and truncates: 0, 63, 127, 191, 255. Nearest sampling jumps at column 4 instead,
        // also when kDrawSmooth and kDrawNearest are set together.
        std::uint32_t columns[8];
    } cases[] = {
        {kVector, kDrawSmooth, {0, 63, 127, 191, 255, 255, 255, 255}},
        {kProcessorMMX, kDrawSmooth, {0, 63, 127, 191, 255, 255, 255, 255}},
        {0, kDrawSmooth, {0, 0, 0, 0, 255, 255, 255, 255}},
        {kVector, kDrawSmooth | kDrawNearest, {0, 0, 0, 0, 255, 255, 255, 255}},
        {kVector, 0, {0, 0, 0, 0, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        ScopedProcessorFlags scope(c.processor);
        Canvas canvas(8, 8);
        canvas.ctx->operations.setBlendFlags(canvas.ctx, c.blend);
        ImageTransferParam p = Param(source.Info());
        p.matrix = fourTimes;
        ASSERT_EQ(canvas.Draw(p), 0);
        // Row 2 lies inside the scaled source, which is 4 rows high, and clear of the top row that
        // a transformed transfer may leave out.
        for (std::int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(canvas.image.Pixel(x, 2), 0xFF000000u | c.columns[x])
                << c.processor << "/" << c.blend << " " << x;
    }
}

// With a store mode the transparency fades the source first: toward white for multiplying, so
// that a transparent source leaves the destination.
TEST(ImageTransfer, StoreModesWithTransparency) {
    struct Case {
        const char* name;
        std::uint32_t mode;
        std::uint32_t transparency;
        // Worked by byte: cross-fading at 128 averages, (0x20 + 0x60) / 2 = 0x40, and alpha 0xFE
        // is the sum of two truncated halves of 255, 127 + 127. Adding at 128 halves the source
        // first, so 0x10 + 0x20 = 0x30, and the destination's alpha 0x10 is kept.
        std::uint32_t source, destination, expected;
    } cases[] = {
        {"cross-fade halfway", 0x88000000u, 128, 0x00204060u, 0xFF604020u, 0xFE404040u},
        {"cross-fade opaque", 0x88000000u, 0, 0x00204060u, 0xFF604020u, 0xFF204060u},
        {"multiply, invisible", 0x82000000u, 255, 0x00000000u, 0xFF808080u, 0xFF808080u},
        {"multiply by black", 0x82000000u, 0, 0x00000000u, 0xFF808080u, 0xFF000000u},
        {"add halfway", 0x80000000u, 128, 0x00404040u, 0x10101010u, 0x10303030u},
        {"compose under, opaque source keeps all", 0x89000000u, 0, 0x00010203u, 0x80404040u, 0x80414243u},
    };
    for (const Case& c : cases) {
        // Unlike the ramps, these modes have one expected value for the three forms, so the forms
        // must agree to the last bit.
        for (std::uint32_t flags : {kVector, kProcessorMMX | kProcessorSSE, 0u}) {
            ScopedProcessorFlags scope(flags);
            TestImage source(1, 1, 32);  // no alpha channel: fetched opaque
            source.SetPixel(0, 0, c.source);
            Canvas canvas(1, 1, 32, kAlphaRGB);
            canvas.image.SetPixel(0, 0, c.destination);
            ImageTransferParam p = Param(source.Info(), 0, 0, c.mode);
            p.transparency = c.transparency;
            ASSERT_EQ(canvas.Draw(p), 0) << c.name;
            EXPECT_EQ(canvas.image.Pixel(0, 0), c.expected) << c.name << " " << flags;
        }
    }
}

// Extreme matrices, positions and points draw inside the target or nothing, and never fail.
TEST(ImageTransfer, ExtremeGeometryStaysInsideTheTarget) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    static const float tiny[4] = {0.005f, 0, 0, 0.005f};
    static const float huge[4] = {1e6f, 0, 0, 1e6f};
    static const float steep[4] = {0.01f, 300, -300, 0.01f};
    const float notANumber[4] = {nan, 0, 0, 1};
    const float infinite[4] = {inf, 0, 0, 1};
    // Beyond the range of a 32-bit integer, about ±2.147e9. Converting such a float, or a NaN,
    // straight to int32 is undefined in C++, so coordinates have to be limited before they become
    // integers.
    const float farPoints[8] = {-3e9f, -3e9f, 3e9f, -3e9f, 3e9f, 3e9f, -3e9f, 3e9f};
    const float nanPoints[6] = {0, 0, nan, 4, 4, 4};
    struct Case {
        const char* name;
        const float* matrix;
        std::int32_t x, y;
        std::uint32_t flags;
        const float* points;
        std::uint32_t count;
    } cases[] = {
        {"tiny", tiny, 3, 3, 0, nullptr, 0},
        {"huge", huge, -5, -5, 0, nullptr, 0},
        {"steep", steep, 4, 4, 0, nullptr, 0},
        {"not a number", notANumber, 0, 0, 0, nullptr, 0},
        {"infinite", infinite, 0, 0, 0, nullptr, 0},
        {"far position", huge, INT32_MAX, INT32_MIN, 0, nullptr, 0},
        {"far fixed position", nullptr, INT32_MAX, INT32_MIN + 1, kTransferFixed, nullptr, 0},
        {"far points", nullptr, 0, 0, kTransferPoints, farPoints, 4},
        {"a point not a number", nullptr, 0, 0, kTransferPoints, nanPoints, 3},
    };
    White source(5, 5);
    for (const Case& c : cases) {
        for (std::uint32_t blend : {0u, kDrawSmooth}) {
            ScopedProcessorFlags scope(kVector);
            Canvas canvas(8, 8);
            const ImagePoint origin{INT32_MAX, -7};
            // The origin takes the whole-pixel far case out of the 32-bit range: INT32_MAX +
            // INT32_MAX is 4294967294, and INT32_MIN − 7 lies below the smallest value. The fixed
            // case stands near 32768 pixels before the origin is added.
            if (c.x == INT32_MAX) canvas.ctx->operations.setOrigin(canvas.ctx, &origin);
            canvas.ctx->operations.setBlendFlags(canvas.ctx, blend);
            ImageTransferParam p = Param(source.image.Info(), c.x, c.y, c.flags);
            p.matrix = c.matrix;
            p.points = c.points;
            p.pointCount = c.count;
            EXPECT_EQ(canvas.Draw(p), 0) << c.name;
        }
    }
}

TEST(ImageTransfer, DepthMaskTestAndWriteBack) {
    TestImage mask(3, 1, 32);
    mask.SetPixel(0, 0, 4);
    mask.SetPixel(1, 0, 5);
    mask.SetPixel(2, 0, 9);
    Canvas canvas(3, 1, 32, kImageFormatRGB, nullptr, mask.Info());
    White source(3, 1);
    ImageTransferParam p = Param(source.image.Info(), 0, 0, kTransferDepthMask);
    // A pixel is drawn where the mask holds at least the reference: 4 blocks, 5 and 9 let it
    // through. Drawing writes the reference back, so 9 becomes 5, while the blocked 4 stays.
    p.depthReference = 5;
    ASSERT_EQ(canvas.Draw(p), 0);
    EXPECT_EQ(canvas.Picture()[0], ".##");
    EXPECT_EQ(mask.Pixel(0, 0), 4u);
    EXPECT_EQ(mask.Pixel(2, 0), 5u);
    // The flag without a mask is ignored.
    Canvas plain(3, 1);
    ASSERT_EQ(plain.Draw(p), 0);
    EXPECT_EQ(plain.Picture()[0], "###");
}

TEST(ImageTransfer, OtherDestinationsConvertOrRefuse) {
    White source(2, 2, 24);
    Canvas canvas(4, 4, 16);
    ASSERT_EQ(canvas.Draw(Param(source.image.Info(), 1, 1)), 0);
    EXPECT_EQ(canvas.Picture(), (std::vector<std::string>{"....", ".##.", ".##.", "...."}));
    EXPECT_EQ(canvas.image.Pixel(1, 1) & 0x7FFF, 0x7FFFu);
    // Same source and position as the accepted transfer above, so the refusal comes from the
    // transformed flag.
    EXPECT_EQ(canvas.Prepare(Param(source.image.Info(), 1, 1, kTransferTransformed)), 1);
}

TEST(ImageTransfer, PointListMapsTheSourceOntoThePolygon) {
    Canvas canvas(8, 8);
    TestImage source(2, 2, 32);
    source.SetPixel(0, 0, 0xFF000001u);
    source.SetPixel(1, 0, 0xFF000002u);
    source.SetPixel(0, 1, 0xFF000003u);
    source.SetPixel(1, 1, 0xFF000004u);
    // Corners in target coordinates, not offset by p.x and p.y. The matrix doubles the source to
    // 4×4 and the position puts it at (2, 2), so it covers this square. Source column 0 lands on
    // columns 2 and 3, column 1 on 4 and 5, and the rows divide likewise.
    const float points[8] = {2, 2, 6, 2, 6, 6, 2, 6};
    ImageTransferParam p = Param(source.Info(), 2, 2, kTransferPoints);
    p.pointCount = 4;
    p.points = points;
    static const float twice[4] = {2, 0, 0, 2};
    p.matrix = twice;
    ASSERT_EQ(canvas.Draw(p), 0);
    EXPECT_EQ(canvas.image.Pixel(2, 3), 0xFF000001u);
    EXPECT_EQ(canvas.image.Pixel(5, 3), 0xFF000002u);
    EXPECT_EQ(canvas.image.Pixel(2, 5), 0xFF000003u);
    EXPECT_EQ(canvas.image.Pixel(5, 5), 0xFF000004u);
    EXPECT_EQ(canvas.image.Pixel(2, 2), 0u) << "the top line is not part of the polygon";
}

}  // namespace
