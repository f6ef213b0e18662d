// The SSE2 members of the SSE form's span routines against the per-pixel routines they stand for:
// random rows of random planes (steep, edge-on, crossing the eye, sampling far outside the
// texture) must give the same attributes, target bytes and depth values.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/clip/polygon_clip.h"
#include "render3d/span/span_routines.h"
#include "tests/render3d/render_scene.h"

namespace {

// The SSE form's routines as chosen with SSE2 (true) or with SSE alone (false).
template <typename Choose>
auto ChosenWith(bool sse2, Choose choose) {
    // With the SSE2 bit masked the chooser has to fall back to the routine it would pick on an
    // SSE-only processor, which gives the reference to compare with.
    if (!sse2) MaskProcessorType(kProcessorSSE2);
    const auto chosen = choose();
    // Detecting again after every choice undoes the mask. The chosen pointer is already held in a
    // local, so it outlives the change and later choices start from the real processor.
    DetectProcessorType(0);
    return chosen;
}

class SpanSse2 : public ::testing::Test {
protected:
    SpanSse2() : scene_(64, 8) {}
    ~SpanSse2() override {
        // Textures are released here and not when the next one is installed, because the drawing
        // state keeps raw pointers to the row table and pixels of the latest one.
        for (ImageBuffer* texture : textures_) ImageRelease(texture);
    }

    // A texture of an odd size, with or without alpha, of random texels.
    void InstallTexture(std::int32_t width, std::int32_t height, bool alpha) {
        ImageBuffer* texture =
            ImageCreateBuffer(kImageFormatRGB | (alpha ? kImageFormatAlpha : 0), width, height, 32, 0);
        textures_.push_back(texture);
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                ImageSetPixel(texture, x, y, static_cast<std::uint32_t>(random_()));
        VTextureState& state = scene_.ctx->drawing.texture;
        state = VTextureState{};
        ImageMakeSubImage(&state.description, texture, nullptr);
        state.rowTable = texture->lineTable;
        state.pixels = texture->pixels;
        state.alpha = alpha;
    }

    // A random span of the target's first row and a random plane over it.
    void RandomRow() {
        VDrawingState& state = scene_.ctx->drawing;
        // Swapping the ends when needed keeps left <= right. Equal draws give a span of one pixel,
        // and column 63 is the last of the 64-pixel row.
        std::uniform_int_distribution<std::int32_t> column(0, 63);
        std::int32_t left = column(random_), right = column(random_);
        if (left > right) std::swap(left, right);
        VSpanState& span = state.span;
        span = VSpanState{};
        span.left = left;
        // Pixels are handled in pairs, so the span is widened to even columns. For left 5 and
        // right 8, leftEven is 4 and pairEnd is (9 & ~1) + 2 = 10; right 9 gives 12. The widest
        // row, 0 to 63, ends at 66, which is 33 pairs and fits the 40 that the tests compare.
        span.leftEven = left & ~1;
        span.right = right;
        span.pairEnd = ((right + 1) & ~1) + 2;
        span.leftFraction = static_cast<std::uint32_t>(random_() & 0xFFFF);
        span.targetRow = reinterpret_cast<std::uint32_t*>(scene_.target->pixels);
        span.depthRow = reinterpret_cast<float*>(scene_.depth->pixels);
        std::uniform_real_distribution<double> near(0.001, 0.05), step(-0.002, 0.002), wide(-4000.0, 4000.0),
            slope(-300.0, 300.0);
        // Planes seen edge-on reach q = 0 inside the row: depth and coordinates run to infinity.
        state.q = (random_() % 4 == 0) ? -step(random_) * 32 : near(random_);
        state.qStepX = step(random_);
        // Multiplying by q makes the quotient s / q at the start equal to the wide draw, up to
        // 4000 either way, far outside textures a few texels across.
        state.s = wide(random_) * state.q;
        state.sStepX = slope(random_) * state.qStepX + step(random_);
        state.t = wide(random_) * state.q;
        state.tStepX = slope(random_) * state.qStepX - step(random_);
        state.axisReciprocal = random_() % 3 == 0 ? 1.0 : near(random_) * 40;
        state.depthConstant = random_() % 5 == 0 ? -1.0 : near(random_) * 1000;
        // The remainder is 0 to 254, so the transparency runs from 1 to 255 and zero is not drawn.
        state.transparency = static_cast<std::int32_t>(random_() % 255) + 1;
    }

    // Raw bytes are compared instead of floats, so two equal NaN patterns match while 0 and -0 do
    // not.
    std::vector<std::uint8_t> Attributes() const {
        const auto* first = reinterpret_cast<const std::uint8_t*>(scene_.ctx->attributes);
        return {first, first + 40 * sizeof(VAttributePair)};
    }

    RenderScene scene_;
    // The fixed seed, renewed with each test's fixture, makes a failing trial number reproducible.
    std::mt19937 random_{20240611};
    std::vector<ImageBuffer*> textures_;
};

TEST_F(SpanSse2, NearestClampedGeneratorWritesTheSameAttributes) {
    const SpanGenerator reference = ChosenWith(false, [] { return SpanTexturePlainSSE(0); });
    const SpanGenerator vector = ChosenWith(true, [] { return SpanTexturePlainSSE(0); });
    // If both choices returned the same routine, the comparison below would prove nothing.
    ASSERT_NE(reference, vector);
    for (int trial = 0; trial < 600; ++trial) {
        // The size and alpha change every 50 trials: trial 0 uses 1 by 3 with alpha, trial 50 uses
        // 2 by 9 without.
        if (trial % 50 == 0) InstallTexture(1 + trial % 7, 3 + trial % 11, trial % 100 < 50);
        RandomRow();
        // Both runs start from the same fill, so a pair that only one of the routines writes shows
        // up as a difference.
        std::memset(scene_.ctx->attributes, 0xA5, 40 * sizeof(VAttributePair));
        reference(scene_.ctx, 0);
        const std::vector<std::uint8_t> expected = Attributes();
        std::memset(scene_.ctx->attributes, 0xA5, 40 * sizeof(VAttributePair));
        vector(scene_.ctx, 0);
        ASSERT_EQ(Attributes(), expected) << "trial " << trial;
    }
}

TEST_F(SpanSse2, FadedWritersWriteTheSameBytesAndDepths) {
    for (const bool depthTest : {false, true}) {
        const SpanWriter reference = depthTest ? SpanWriteFadedSSE : SpanWriteFadedNoDepthSSE;
        const SpanWriter vector = depthTest ? SpanWriteFadedSSE2 : SpanWriteFadedNoDepthSSE2;
        for (int trial = 0; trial < 400; ++trial) {
            RandomRow();
            // Random colours, fourth bytes and depths, some of them equal to what is stored.
            auto* pairs = scene_.ctx->attributes;
            for (int k = 0; k < 40; ++k)
                for (int i = 0; i < 2; ++i) {
                    pairs[k].colour[i] = static_cast<std::uint32_t>(random_());
                    // Only eight depth values occur here and in the stored row, so about one pixel
                    // in eight ties and the depth comparison is tried on equality too.
                    pairs[k].depth[i] = static_cast<float>(random_() % 8);
                }
            std::vector<std::uint32_t> target(64), depth(64);
            for (std::int32_t x = 0; x < 64; ++x) {
                target[x] = static_cast<std::uint32_t>(random_());
                const float z = static_cast<float>(random_() % 8);
                std::memcpy(&depth[x], &z, 4);
            }
            // Each writer starts from the same first row, 64 pixels of 4 bytes. The depth bytes
            // are returned even for the writers without a depth test, so a stray depth write is
            // caught.
            const auto run = [&](SpanWriter writer) {
                std::memcpy(scene_.target->pixels, target.data(), 256);
                std::memcpy(scene_.depth->pixels, depth.data(), 256);
                writer(scene_.ctx);
                std::vector<std::uint8_t> bytes(scene_.target->pixels, scene_.target->pixels + 256);
                bytes.insert(bytes.end(), scene_.depth->pixels, scene_.depth->pixels + 256);
                return bytes;
            };
            ASSERT_EQ(run(vector), run(reference)) << (depthTest ? "depth " : "") << "trial " << trial;
        }
    }
}

TEST_F(SpanSse2, FadedTextureLoopsDrawWhatTheGeneratorAndWriterDraw) {
    std::vector<std::uint8_t> spans(SpanBufferSize(8));
    int drawn = 0;  // trials in which the rows drew anything at all
    for (const bool depthTest : {false, true}) {
        for (int trial = 0; trial < 300; ++trial) {
            if (trial % 50 == 0) InstallTexture(3 + trial % 13, 2 + trial % 9, false);
            RandomRow();
            VDrawingState& state = scene_.ctx->drawing;
            state.spans = spans.data();
            state.hasDepth = depthTest;
            ImageMakeSubImage(&state.target, scene_.target, nullptr);
            ImageMakeSubImage(&state.depth, scene_.depth, nullptr);
            ImageSpanHeader* header = SpanHeader(spans.data());
            // The first row is at most 3 and the last at most 6, inside the eight rows of both the
            // target and the span buffer.
            header->firstRow = static_cast<std::int32_t>(random_() % 4);
            header->lastRow = header->firstRow + static_cast<std::int32_t>(random_() % 4);
            for (std::int32_t y = header->firstRow; y <= header->lastRow; ++y) {
                // Records are indexed from the first row, not from the top of the image.
                ImageSpan& record = SpanRecords(spans.data())[y - header->firstRow];
                record = ImageSpan{};
                record.left = static_cast<std::int32_t>(random_() % 64);
                // The added length is at most 63 - left, so right stays inside the row.
                record.right = record.left + static_cast<std::int32_t>(random_() % (64 - record.left));
                record.leftFraction = static_cast<std::uint32_t>(random_() % 3 == 0 ? 0 : random_() & 0xFFFF);
            }
            for (std::uint8_t* image : {scene_.target->pixels, scene_.depth->pixels})
                for (std::int32_t i = 0; i < 64 * 8; ++i) {
                    const float z = static_cast<float>(random_() % 2000000) / 100;
                    std::uint32_t value = static_cast<std::uint32_t>(random_());
                    if (image == scene_.depth->pixels) std::memcpy(&value, &z, 4);
                    std::memcpy(image + 4 * i, &value, 4);
                }
            const std::vector<std::uint8_t> before = [&] {
                std::vector<std::uint8_t> bytes(scene_.target->pixels, scene_.target->pixels + 64 * 8 * 4);
                bytes.insert(bytes.end(), scene_.depth->pixels, scene_.depth->pixels + 64 * 8 * 4);
                return bytes;
            }();
            const VDrawingState plane = state;
            const auto run = [&](std::int32_t (*loop)(VRenderContext*)) {
                std::memcpy(scene_.target->pixels, before.data(), 64 * 8 * 4);
                std::memcpy(scene_.depth->pixels, before.data() + 64 * 8 * 4, 64 * 8 * 4);
                // Restoring the whole drawing state along with the pixels lets both loops start
                // from the same plane, whatever the previous run changed in it.
                state = plane;
                scene_.ctx->spanRoutines.generator = SpanTextureNearestSSE2;
                scene_.ctx->spanRoutines.writer = depthTest ? SpanWriteFadedSSE2 : SpanWriteFadedNoDepthSSE2;
                scene_.ctx->spanRoutines.edge = nullptr;
                loop(scene_.ctx);
                std::vector<std::uint8_t> bytes(scene_.target->pixels, scene_.target->pixels + 64 * 8 * 4);
                bytes.insert(bytes.end(), scene_.depth->pixels, scene_.depth->pixels + 64 * 8 * 4);
                return bytes;
            };
            const std::vector<std::uint8_t> expected = run(depthTest ? SpanLoopDepth : SpanLoopNoDepth);
            // Two loops that draw nothing would agree as well, so the trials whose reference run
            // changed some byte are counted and must exceed 400 of the 600.
            drawn += expected != before ? 1 : 0;
            ASSERT_EQ(run(depthTest ? SpanLoopFadedTextureDepthSSE2 : SpanLoopFadedTextureSSE2), expected)
                << (depthTest ? "depth " : "") << "trial " << trial;
        }
    }
    EXPECT_GT(drawn, 400);
}

}  // namespace
