// 2D graphics: triangles through the polygon clipper, shape fills, and format conversion and
// alpha composition in megapixels per second, each in its plain form, its vector form's scalar
// reference and its SSE2 routine. At the end the ratio of the SSE2 routine to the scalar
// reference of the same form is printed for every pair.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "foundation/image/image_buffer.h"
#include "foundation/system/processor.h"
#include "graphics/clip/polygon_clip.h"
#include "graphics/convert/colour_models.h"
#include "graphics/convert/format_convert.h"
#include "graphics/draw/draw_context.h"
#include "graphics/tone/alpha_compose.h"
#include "graphics/tone/image_operations.h"

namespace {

// Processor flags of the three columns: plain, the vector form without SSE2 (its scalar
// reference) and the vector form with SSE2. A flag that no processor has selects nothing.
constexpr std::uint32_t kPlain = 0x40000000;
constexpr std::uint32_t kVectorScalar = kProcessorMMX | kProcessorSSE;
constexpr std::uint32_t kVectorSse2 = kProcessorMMX | kProcessorSSE | kProcessorSSE2;

// Images are squares of 512 pixels a side, so one pass over one covers 262144 pixels.
constexpr std::int32_t kSide = 512;

// Owns one buffer from construction to destruction. A copy would hold the same pointer and release
// it a second time, so hand on the buffer pointer rather than the struct.
struct Image {
    ImageBuffer* buffer;
    Image(std::uint32_t format, std::uint32_t depth)
        : buffer(ImageCreateBuffer(format, kSide, kSide, depth, 0)) {
        // The fixed seed gives every image the same sequence of values on each run, so the columns
        // of a benchmark work on equal input. The filling is done in the constructor, before the
        // timed loop starts.
        std::mt19937 random(5);
        for (std::int32_t y = 0; y < kSide; ++y)
            for (std::int32_t x = 0; x < kSide; ++x) ImageSetPixel(buffer, x, y, random());
    }
    ~Image() { ImageRelease(buffer); }
};

// For benchmarks in which one iteration covers a whole 512 x 512 image. It is called after the
// loop, when the iteration count is final, and the product is formed in 64 bits from the left.
void Pixels(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide);
}

// Cycles through 4096 triangles made before the timing, so that the random generator costs nothing
// in the loop. Items here are triangles, not pixels.
void ClipTriangles(benchmark::State& state, ClipForm form) {
    std::mt19937 random(16);
    // x runs from -32 to 1056 and y, scaled by 0.75, from -24 to 792. Both ranges reach past the
    // 1024 x 768 clip rectangle on every side, so some triangles cross an edge and others lie
    // wholly inside.
    std::uniform_real_distribution<float> place(-32.0f, 1056.0f), size(16.0f, 64.0f), unit(0.0f, 1.0f);
    std::vector<float> points(6 * 4096);
    for (std::size_t i = 0; i < points.size(); i += 6) {
        const float x = place(random), y = place(random) * 0.75f, s = size(random);
        // Three x, y pairs. With x 100, y 60, s 40 and the two unit draws 0.5 and 0.25 the corners
        // are (100, 60), (120, 100) and (140, 70). A braced list is evaluated from left to right,
        // so the two draws keep their order under any compiler.
        const float corners[6] = {x, y, x + s * unit(random), y + s, x + s, y + s * unit(random)};
        std::copy(corners, corners + 6, points.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Sized once for the 768 rows of the clip rectangle, 0 to 767, and reused by each call; a
    // taller rectangle needs a larger buffer.
    std::vector<std::uint8_t> spans(SpanBufferSize(768));
    const ImageRect clip{0, 0, 1023, 767};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ImageClipPolygonAs(spans.data(), &clip, 3, points.data() + 6 * i, nullptr, nullptr, form));
        // Steps to the next triangle and wraps from 4095 to 0. The offset 6 * i counts floats, so
        // the last triangle starts at 24570 and ends with the vector.
        i = (i + 1) % 4096;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// 64×64 shapes filled into a 32-bit image, each shape prepared anew.
void FillShape(benchmark::State& state, std::uint32_t flags, std::uint32_t shapeFlags, int kind) {
    // The processor selection is made before the context exists, and thus before any drawing.
    zrmEnableProcessorType(flags);
    Image target(kImageFormatAlpha | kImageFormatRGB, 32);
    ImageDrawContext* ctx = ImageCreateDrawContext();
    // The context draws into a buffer it does not own: target is declared first and released at
    // the end of the function, after the context has been destroyed.
    ctx->operations.setTarget(ctx, target.buffer, nullptr, nullptr);
    // The far edges are part of the shape: 100 to 163 is 64 pixels each way, which matches the 64
    // * 64 counted below.
    const ImageRect rect{100, 100, 163, 163};
    const ImagePoint centre{300, 300};
    const ImageSize radius{32, 32};
    const ImagePoint triangle[3] = {{10, 300}, {74, 300}, {42, 364}};
    std::int64_t pixels = 0;
    for (auto _ : state) {
        // The shape call and fillShape are both inside the loop, so the time includes preparing
        // the shape. The target is not reset between iterations.
        if (kind == 0) ctx->operations.rectangle(ctx, &rect, 0x80402010, 64, shapeFlags);
        if (kind == 1) ctx->operations.ellipse(ctx, &centre, &radius, 0x80402010, 64, shapeFlags);
        if (kind == 2) ctx->operations.polygon(ctx, triangle, 3, 0x80402010, 64, shapeFlags);
        ctx->operations.fillShape(ctx);
        // Nominal areas rather than counted pixels: the square has 4096, the circle of radius 32
        // has pi * 32 * 32, about 3217, and the triangle of base 64 and height 64 has half of
        // 4096.
        pixels += kind == 0 ? 64 * 64 : kind == 1 ? 3217 : 2048;
    }
    ctx->operations.destroy(ctx);
    state.SetItemsProcessed(pixels);
}

void ConvertToYuv(benchmark::State& state, std::uint32_t flags) {
    zrmEnableProcessorType(flags);
    Image src(kImageFormatRGB, 32), dst(kImageModelYuv, 32);
    for (auto _ : state) benchmark::DoNotOptimize(ImageConvertFormat(dst.buffer, src.buffer, 0));
    Pixels(state);
}

// The target's format and depth come before the source's, the reverse of the order in the
// benchmark names: rgb24_to_rgb15 passes depth 16 first and then 24.
void Convert(benchmark::State& state, std::uint32_t toFormat, std::uint32_t toDepth, std::uint32_t fromFormat,
             std::uint32_t fromDepth) {
    Image src(fromFormat, fromDepth), dst(toFormat, toDepth);
    for (auto _ : state) benchmark::DoNotOptimize(ImageConvertFormat(dst.buffer, src.buffer, 0));
    Pixels(state);
}

// Each iteration composes into the same destination, starting from what the last one left there.
// The 8-bit alpha image is passed in every mode, also when the source has an alpha channel of its
// own.
void Compose(benchmark::State& state, std::uint32_t flags, std::uint32_t sourceFormat, std::uint32_t mode) {
    zrmEnableProcessorType(flags);
    Image src(sourceFormat, 32), alpha(kImageFormatRGB, 8), dst(kImageFormatAlpha | kImageFormatRGB, 32);
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageComposeAlpha(dst.buffer, src.buffer, alpha.buffer, mode, 8, 20));
    Pixels(state);
}

// Without a source or alpha image the call works on img alone, in place. The pixels are not
// refilled, so the second iteration already starts from the first one's result.
void Premultiply(benchmark::State& state, std::uint32_t flags) {
    zrmEnableProcessorType(flags);
    Image img(kImageFormatAlpha | kImageFormatRGB, 32);
    for (auto _ : state) benchmark::DoNotOptimize(ImageComposeAlpha(img.buffer, nullptr, nullptr, 0, 0, 0));
    Pixels(state);
}

// The target is twice as large each way, which Image cannot make, so it is created and released by
// hand. Items are target pixels: 4 * 512 * 512 = 1048576 an iteration.
void Enlarge(benchmark::State& state, bool interpolate, bool simd) {
    Image src(kImageFormatRGB, 32);
    ImageBuffer* dst = ImageCreateBuffer(kImageFormatRGB, 2 * kSide, 2 * kSide, 32, 0);
    for (auto _ : state) benchmark::DoNotOptimize(ImageEnlarge2xAs(dst, src.buffer, interpolate, simd));
    ImageRelease(dst);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 4 * kSide * kSide);
}

}  // namespace

BENCHMARK_CAPTURE(ClipTriangles, plain, ClipForm::kPlain);
BENCHMARK_CAPTURE(ClipTriangles, vector, ClipForm::kVector);

// In these three names plain means shape flags of 0, not the kPlain processor flags: they run with
// the SSE2 selection. Only the blend pair below varies the processor.
BENCHMARK_CAPTURE(FillShape, rectangle_plain, kVectorSse2, 0u, 0);
BENCHMARK_CAPTURE(FillShape, ellipse_plain, kVectorSse2, 0u, 1);
BENCHMARK_CAPTURE(FillShape, polygon_plain, kVectorSse2, 0u, 2);
BENCHMARK_CAPTURE(FillShape, rectangle_tone, kVectorSse2, kShapeTone, 0);
BENCHMARK_CAPTURE(FillShape, rectangle_blend_vector_scalar, kVectorScalar, kShapeBlend, 0);
BENCHMARK_CAPTURE(FillShape, rectangle_blend_vector_sse2, kVectorSse2, kShapeBlend, 0);

BENCHMARK_CAPTURE(ConvertToYuv, plain, kPlain);
BENCHMARK_CAPTURE(ConvertToYuv, vector_scalar, kVectorScalar);
BENCHMARK_CAPTURE(ConvertToYuv, vector_sse2, kVectorSse2);
BENCHMARK_CAPTURE(Convert, rgb24_to_rgb15, kImageFormatRGB, 16, kImageFormatRGB, 24);
BENCHMARK_CAPTURE(Convert, palette8_to_rgb32, kImageFormatRGB, 32, kImageFormatPalette | kImageFormatRGB, 8);
BENCHMARK_CAPTURE(Convert, rgb32_to_hls, kImageModelHls, 32, kImageFormatRGB, 32);
BENCHMARK_CAPTURE(Convert, rgb32_to_palette8, kImageFormatPalette | kImageFormatRGB, 8, kImageFormatRGB, 32);

BENCHMARK_CAPTURE(Compose, multiply_plain, kPlain, kImageFormatRGB, 1u);
BENCHMARK_CAPTURE(Compose, multiply_vector_scalar, kVectorScalar, kImageFormatRGB, 1u);
BENCHMARK_CAPTURE(Compose, multiply_vector_sse2, kVectorSse2, kImageFormatRGB, 1u);
BENCHMARK_CAPTURE(Compose, scaled_plain, kPlain, kImageFormatRGB, 6u);
BENCHMARK_CAPTURE(Compose, scaled_vector_scalar, kVectorScalar, kImageFormatRGB, 6u);
BENCHMARK_CAPTURE(Compose, scaled_vector_sse2, kVectorSse2, kImageFormatRGB, 6u);
BENCHMARK_CAPTURE(Compose, source_alpha_plain, kPlain, kImageFormatAlpha | kImageFormatRGB, 0u);
BENCHMARK_CAPTURE(Compose, source_alpha_vector_scalar, kVectorScalar, kImageFormatAlpha | kImageFormatRGB,
                  0u);
BENCHMARK_CAPTURE(Compose, source_alpha_vector_sse2, kVectorSse2, kImageFormatAlpha | kImageFormatRGB, 0u);
BENCHMARK_CAPTURE(Premultiply, plain, kPlain);
BENCHMARK_CAPTURE(Premultiply, vector_scalar, kVectorScalar);
BENCHMARK_CAPTURE(Premultiply, vector_sse2, kVectorSse2);

// The plain form does not interpolate while the other two do, so only vector_scalar and
// vector_sse2 differ in nothing but the routine used.
BENCHMARK_CAPTURE(Enlarge, plain, false, false);
BENCHMARK_CAPTURE(Enlarge, vector_scalar, true, false);
BENCHMARK_CAPTURE(Enlarge, vector_sse2, true, true);

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, PrintSse2OverScalar);
}
