// The SuperSprite's effects on an 800 × 600 image, each drawn into an 800 × 600 target through the
// same render context a window gives them, beside what a user would do instead for the same
// pixels: a plain blit of the image, and for the tone filters a straightforward table loop. The
// build times of the shading levels and of the smash pieces are measured on their own.
#include <array>
#include <cstdio>
#include <string>

#include "bench/bench_report.h"
#include "foundation/system/processor.h"
#include "render3d/math/vector_math_routines.h"
#include "render3d/renderer/render_context_create.h"
#include "script/objects/visual/super/effect_mesh.h"
#include "script/objects/visual/super/filter_effect.h"
#include "script/objects/visual/super/raster_scroll.h"
#include "script/objects/visual/super/shading_levels.h"
#include "script/objects/visual/super/smash_drawing.h"
#include "script/objects/visual/super/tile_effect.h"
#include "script/objects/visual/tone/qs_tone_filter.h"

namespace {

// Draws SuperSprite effects frame by frame between images held by a Scene, which owns the source,
// the target and the render context. A benchmark prepares its tables, mesh, levels or pieces first
// and then hands RunFrames a lambda that draws one frame, so preparation stays out of the frame
// times. Animated effects keep their phase in a captured variable that moves on with each frame.
// After the runs, Compare looks the results up by their registered names and prints them relative
// to the plain blit.
constexpr std::int32_t kWidth = 800, kHeight = 600;
constexpr std::int32_t kDegree = 100;

// The picture, the target and the sprite's untransformed draw block.
class Scene {
public:
    Scene()
        : image_(ImageCreateBuffer(kImageFormatRGB, kWidth, kHeight, 32, 0)),
          target_(ImageCreateBuffer(kImageFormatRGB, kWidth, kHeight, 32, 0)),
          render_(CreateRenderContext()) {
        // Gives neighbouring pixels different colours: x = 10, y = 4 gives 30 ^ 20 = 10. The
        // products reach at most 2397 and 2995, so the values stay below 4096 and the mask removes
        // nothing at this size.
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x)
                ImageSetPixel(image_, x, y, static_cast<std::uint32_t>((x * 3) ^ (y * 5)) & 0xFFFFFFu);
        // Binds the context to the target; Draw() relies on this having been done.
        render_->operations.setTarget(render_, target_, nullptr, nullptr, nullptr);
        transfer_.flags = kTransferFixed;
        transfer_.source = image_;
        transfer_.colour2 = 0xFFFFFF;
    }
    // The context goes first because it was given target_ as its target, and the images are
    // released after it.
    ~Scene() {
        RenderDestroy(render_);
        ImageRelease(target_);
        ImageRelease(image_);
    }
    // The scene owns raw pointers, so a copy would release the same images and context twice.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The result points at the scene's own transfer_, so it must not outlive the scene.
    VSuperDrawSource Source() const { return VSuperDrawSource{image_, {0, 0}, &transfer_}; }
    ImageDrawContext* Draw() const { return render_->operations.getDrawContext(render_); }
    VRenderContext* Render() const { return render_; }
    ImageBuffer* Image() const { return image_; }
    ImageBuffer* Target() const { return target_; }

private:
    ImageBuffer* image_;
    ImageBuffer* target_;
    VRenderContext* render_;
    ImageTransferParam transfer_{};
};

// Runs one draw per benchmark iteration and counts it as one item, so the item rate is frames per
// second. Variables the lambda captures by reference keep their values from frame to frame.
template <typename DrawFrame>
void RunFrames(benchmark::State& state, DrawFrame draw) {
    for (auto _ : state) draw();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The baseline for Compare, which finds it by the name "PlainBlit"; renaming it without changing
// Compare would suppress the whole report.
void PlainBlit(benchmark::State& state) {
    Scene scene;
    RunFrames(state, [&] {
        ImageDrawContext* ctx = scene.Draw();
        ImageTransferParam param{};
        param.source = scene.Image();
        // The transfer runs only once prepareTransfer has accepted the parameters and returned
        // kDrawDone.
        if (ctx->operations.prepareTransfer(ctx, &param) == kDrawDone) ctx->operations.transfer(ctx);
    });
}

// The same at half transparency: what fading the picture out costs by itself.
void PlainFadedBlit(benchmark::State& state) {
    Scene scene;
    RunFrames(state, [&] {
        ImageDrawContext* ctx = scene.Draw();
        ImageTransferParam param{};
        param.source = scene.Image();
        param.transparency = 128;
        if (ctx->operations.prepareTransfer(ctx, &param) == kDrawDone) ctx->operations.transfer(ctx);
    });
}

// The same blit as PlainBlit, but with the scene's shared transfer parameters, which carry
// kTransferFixed and a second colour. The reference stays valid after the temporary source is gone
// because it refers to the scene's member.
void Nothing(benchmark::State& state) {
    Scene scene;
    const ImageTransferParam& transfer = *scene.Source().transfer;
    RunFrames(state, [&] {
        ImageDrawContext* ctx = scene.Draw();
        if (ctx->operations.prepareTransfer(ctx, &transfer) == kDrawDone) ctx->operations.transfer(ctx);
    });
}

void TileImage(benchmark::State& state) {
    Scene scene;
    ImagePoint offset{0, 0};
    RunFrames(state, [&] {
        // The offset keeps falling and isn't wrapped here: after 100 frames it is (-300, -200).
        offset = {offset.x - 3, offset.y - 2};
        DrawTileImage(scene.Draw(), scene.Source(), {kWidth, kHeight}, offset);
    });
}

void Filter(benchmark::State& state) {
    Scene scene;
    VQSToneFilter filter;
    // Tables are made once for the filter kind in the benchmark argument, so the frame time covers
    // only applying them.
    MakeFilterTables(&filter, static_cast<std::int32_t>(state.range(0)), kDegree);
    RunFrames(state, [&] { DrawFilteredImage(scene.Draw(), scene.Source(), filter); });
}

// The same tables applied by a plain loop over the pixels.
void FilterLoop(benchmark::State& state) {
    Scene scene;
    VQSToneFilter filter;
    MakeFilterTables(&filter, kEffectFilterLight, kDegree);
    const std::uint8_t* blue = filter.GetTable(kToneBlue);
    const std::uint8_t* green = filter.GetTable(kToneGreen);
    const std::uint8_t* red = filter.GetTable(kToneRed);
    RunFrames(state, [&] {
        const ImageBuffer* in = scene.Image();
        ImageBuffer* out = scene.Target();
        for (std::int32_t y = 0; y < kHeight; ++y) {
            const std::uint8_t* s = in->lineTable[y];
            std::uint8_t* d = out->lineTable[y];
            for (std::int32_t x = 0; x < kWidth; ++x) {
                // A pixel is four bytes, so x = 5 starts at byte 20. The three colours go through
                // their own tables and the fourth byte is copied unchanged.
                d[4 * x] = blue[s[4 * x]];
                d[4 * x + 1] = green[s[4 * x + 1]];
                d[4 * x + 2] = red[s[4 * x + 2]];
                d[4 * x + 3] = s[4 * x + 3];
            }
        }
        benchmark::DoNotOptimize(out->pixels);
    });
}

void RasterScroll(benchmark::State& state) {
    Scene scene;
    std::int32_t degree = 0;
    RunFrames(state, [&] {
        // Steps through 32 phases and wraps, since (248 + 8) & 255 = 0, so the measured time is an
        // average over the wave's phases and not the cost of a single one.
        degree = (degree + 8) & 255;
        DrawRasterScroll(scene.Draw(), scene.Source(), VRasterWave{16, 32, 2}, degree, false);
    });
}

void WaveCircle(benchmark::State& state) {
    Scene scene;
    VSuperMesh mesh;
    mesh.BuildRegular(kWidth, kHeight, 16);
    std::int32_t degree = 0;
    RunFrames(state, [&] {
        degree = (degree + 8) & 255;
        // The ripple has to be computed before Draw, as it sets the mesh for this frame's degree;
        // both steps are part of the frame time.
        mesh.ComputeRipple(degree, 12, 8);
        mesh.Draw(scene.Draw(), scene.Source());
    });
}

void MeshWarp(benchmark::State& state) {
    Scene scene;
    // Two frames of a 10 × 10 mesh: the regular grid and the same with its inner points pushed.
    std::vector<float> frames;
    // Ten divisions need eleven points each way, so a frame has 121 points, stored row by row as
    // x, y pairs. With i = 2 and j = 3 the regular point is (240, 120) and the pushed one (255,
    // 130).
    for (std::int32_t frame = 0; frame < 2; ++frame)
        for (std::int32_t i = 0; i <= 10; ++i)
            for (std::int32_t j = 0; j <= 10; ++j) {
                // Border points stay in place in both frames, so the picture's outline doesn't
                // move.
                const bool inner = frame == 1 && i > 0 && j > 0 && i < 10 && j < 10;
                frames.push_back(static_cast<float>(j * kWidth / 10 + (inner ? 15 : 0)));
                frames.push_back(static_cast<float>(i * kHeight / 10 + (inner ? 10 : 0)));
            }
    VSuperMesh mesh;
    mesh.SetKeyFrames(kWidth, kHeight, 10, 10, 2, frames, {});
    std::int32_t degree = 0;
    RunFrames(state, [&] {
        degree = (degree + 8) & 255;
        mesh.Interpolate(degree);
        mesh.Draw(scene.Draw(), scene.Source());
    });
}

void Shading(benchmark::State& state) {
    Scene scene;
    VSuperShading shading;
    // The levels are made before timing starts; ShadingLevelsBuild measures that cost separately.
    shading.MakeLevels(scene.Image(), VSuperShading::kLevels - 1);
    const bool light = state.range(0) == kEffectShadingLight;
    std::int32_t degree = 0;
    RunFrames(state, [&] {
        degree = (degree + 8) & 255;
        DrawShading(scene.Draw(), scene.Source(), &shading, degree, light, true);
    });
}

void ShadingLevelsBuild(benchmark::State& state) {
    Scene scene;
    VSuperShading shading;
    RunFrames(state, [&] {
        // Marking the levels stale makes every pass build them again instead of finding those of
        // the previous pass.
        shading.MarkStale();
        shading.MakeLevels(scene.Image(), VSuperShading::kLevels - 1);
    });
}

// Shared by the build and drawing benchmarks, so both work with pieces cut and moved by the same
// settings.
VSuperEffectParam SmashParam() {
    VSuperEffectParam param;
    param.meshSize = 16;
    param.meshDivision = 1;
    param.smashPower = 300.0f;
    param.randomPower = 50.0f;
    param.revRandom[0] = param.revRandom[1] = param.revRandom[2] = 360.0f;
    return param;
}

void SmashPiecesBuild(benchmark::State& state) {
    Scene scene;
    const VSuperEffectParam param = SmashParam();
    // The pieces are a temporary, so the time includes destroying them. This measures the 3D cut
    // only.
    RunFrames(state, [&] { benchmark::DoNotOptimize(CutSmashPieces(scene.Image(), param, true, 1).size()); });
}

void Smash(benchmark::State& state) {
    Scene scene;
    const bool threeD = state.range(0) == kEffectSmashParticle3D;
    const VSuperEffectParam param = SmashParam();
    // The pieces must be cut with the same threeD choice that later selects the drawing function.
    const VSmashPieces pieces = CutSmashPieces(scene.Image(), param, threeD, 1);
    // Halfway through: the pieces turned and spread, none faded away.
    for (const auto& piece : pieces) piece->Move(500, param);
    RunFrames(state, [&] {
        if (threeD)
            DrawSmashPieces3D(scene.Render(), scene.Source(), pieces, 64);
        else
            DrawSmashPieces2D(scene.Draw(), scene.Source(), pieces, 64);
    });
}

// Prints nothing without a usable PlainBlit time, for example when a command-line filter left that
// benchmark out, because the ratios divide by it.
void Compare(const BenchMeasures& measures) {
    const auto blit = measures.find("PlainBlit");
    if (blit == measures.end() || blit->second.realTime <= 0) return;
    std::printf("\nper frame, 800 x 600 (target under 4 ms each once built):\n");
    for (const auto& [name, measure] : measures) {
        // Build times and the plain blits are left out of the per-frame table; FilterLoop stays
        // in, since its name doesn't begin with "Plain".
        if (name.find("Build") != std::string::npos || name.find("Plain") == 0) continue;
        std::printf("%-28s %8.3f ms  %6.2fx a plain blit%s\n", name.c_str(), measure.realTime,
                    measure.realTime / blit->second.realTime, measure.realTime < 4.0 ? "" : "  OVER TARGET");
    }
    const auto faded = measures.find("PlainFadedBlit");
    // The library appends the argument to the benchmark's name, so this key depends on the numeric
    // value of the effect constant. If the constant changes, the lookup fails and the line is
    // silently left out; "Filter/3" below works the same way.
    const auto shading = measures.find("Shading/10");
    if (faded != measures.end() && shading != measures.end())
        std::printf(
            "ShadingOff fading out / a plain faded blit of the same image: %.2fx (the blit alone %.3f ms)\n",
            shading->second.realTime / faded->second.realTime, faded->second.realTime);
    const auto filter = measures.find("Filter/3");
    const auto loop = measures.find("FilterLoop");
    // The loop's time is divided by the filter's, so a higher figure favours the filter: 2.0 ms
    // against 0.5 ms prints 4.00x.
    if (filter != measures.end() && loop != measures.end() && filter->second.realTime > 0)
        std::printf("FilterLight through the tone tables / a plain table loop: %.2fx the loop's speed\n",
                    loop->second.realTime / filter->second.realTime);
    for (const char* build : {"ShadingLevelsBuild", "SmashPiecesBuild"}) {
        const auto found = measures.find(build);
        if (found != measures.end())
            std::printf("%-28s %8.3f ms (once per installation)\n", build, found->second.realTime);
    }
}

}  // namespace

// Compare prints times as ms and tests them against 4.0, so the registrations here use that unit.
BENCHMARK(PlainBlit)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainFadedBlit)->Unit(benchmark::kMillisecond);
BENCHMARK(Nothing)->Unit(benchmark::kMillisecond);
BENCHMARK(TileImage)->Unit(benchmark::kMillisecond);
BENCHMARK(Filter)
    ->Arg(kEffectFilterWhite)
    ->Arg(kEffectFilterLight)
    ->Arg(kEffectFilterBlack)
    ->Arg(kEffectFilterDark)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FilterLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(RasterScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(WaveCircle)->Unit(benchmark::kMillisecond);
BENCHMARK(MeshWarp)->Unit(benchmark::kMillisecond);
BENCHMARK(Shading)->Arg(kEffectShadingOff)->Arg(kEffectShadingLight)->Unit(benchmark::kMillisecond);
BENCHMARK(ShadingLevelsBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(SmashPiecesBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(Smash)->Arg(kEffectSmashParticle2D)->Arg(kEffectSmashParticle3D)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The routines the program itself picks for this processor.
    DetectProcessorType(0);
    // Comes after processor detection, because the choice of routines depends on it, and before
    // any benchmark runs.
    InitializeVectorMathRoutines();
    return RunBenchmarks(argc, argv, Compare);
}
