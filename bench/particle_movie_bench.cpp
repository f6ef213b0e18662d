// The particle cloud and the movie player, headless.
// - 2,000 particles of a 16 × 16 image with alpha, spinning and zoomed, over a 640 × 480 sprite
//   server: one frame's tick plus the redraw of the cloud in its first second (target under
//   4 ms), beside the same 2,000 images drawn as plain untransformed transfers into the same kind
//   of draw context (what a user would write instead).
// - A 640 × 480 movie of 30 frames a second played in real time by the movie's player thread,
//   decoding on demand on that one thread, with the frames handed to an image sprite and the
//   server redrawn: the frames presented per second (target: the movie's own 30, none skipped),
//   beside decoding the same movie as fast as the animation reader alone can (the headroom).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/bench_report.h"
#include "foundation/system/processor.h"
#include "graphics/animation/vzr_animation.h"
#include "graphics/draw/image_transfer.h"
#include "platform/clock.h"
#include "script/objects/visual/movie/movie.h"
#include "script/objects/visual/particle/particle_system.h"
#include "sprite/server/sprite_server.h"
#include "tests/codec/animation_fixtures.h"

namespace {

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 480;
constexpr std::int64_t kParticles = 2000;
constexpr std::int32_t kTick = 16;
constexpr std::uint32_t kMovieFrames = 30;
constexpr double kMovieRate = 30.0;
constexpr double kTargetTickMs = 4.0;

// A 16 × 16 round spot with soft alpha.
struct Spot {
    Spot() {
        ImageBuffer* image = ImageCreateBuffer(kImageFormatAlpha | kImageFormatRGB, 16, 16, 32, 0);
        for (std::int32_t y = 0; y < 16; ++y)
            for (std::int32_t x = 0; x < 16; ++x) {
                const std::int32_t d = (x - 8) * (x - 8) + (y - 8) * (y - 8);
                const std::uint32_t alpha = d < 64 ? static_cast<std::uint32_t>(255 - d * 4) : 0;
                reinterpret_cast<std::uint32_t*>(image->pixels + y * image->pitch)[x] =
                    (alpha << 24) | 0xFFC040;
            }
        animation.AddFrameImage(image);
        animation.SetFrameSequence({0});
        animation.SetCurrentFrame(0);
    }
    VZRAnimation animation;
};

// The cloud as a sprite of the server, drawn with the server's own transfer as its pattern.
class CloudSprite : public VSprite {
public:
    explicit CloudSprite(const Spot& spot) : system(42) {
        system.SetLayer(0, {&spot.animation, 8, 8});
        ParticleParam param;
        param.rGenWidth = kWidth / 2;
        param.rGenHeight = kHeight / 2;
        param.rGenVelocity = 20.0;
        param.rGenVelocityRange = 40.0;
        param.rGenAngleRange = 360.0;
        param.rRevSpeed = 90.0;
        param.rZoom = 0.75;
        param.rZoomRange = 0.5;
        param.nFadein = 300;
        param.nFadeTransparency = 256;
        param.rFadeZoom = 0.5;
        param.nFlags = ParticleParam::kFlagLoop;
        system.SetParameter(param);
        system.CreateParticles(kParticles, kWidth / 2, kHeight / 2);
        SetVisible(true);
    }
    void GetRect(ImageRect* rect) const override { *rect = system.GetBounds(); }
    void Draw(VRenderContext* context) override { system.Draw(context, pattern); }
    std::int32_t AdvanceTime(std::int32_t milliseconds) override {
        Invalidate(nullptr);
        system.Tick(milliseconds, kWidth / 2, kHeight / 2);
        Invalidate(nullptr);
        return 0;
    }
    bool Invalidate(ImageRect* rect) override {
        ImageRect bounds = rect != nullptr ? *rect : system.GetBounds();
        return bounds.right >= bounds.left && ReportToOwner(bounds);
    }

    VParticleSystem system;
    ImageTransferParam pattern{};
};

// A new cloud every second of its time: the measure is that of a cloud in its first second, however
// long the run, instead of one whose particles have flown off the screen.
constexpr std::int64_t kFramesPerCloud = 1000 / kTick;

struct Cloud {
    explicit Cloud(const Spot& spot) : sprite(new CloudSprite(spot)) {
        server.CreateImage(kImageFormatRGB, kWidth, kHeight, 32, 0);
        server.AddSprite(0, sprite);
        server.Refresh();
    }
    VSpriteServer server;
    CloudSprite* sprite;  // owned by the server
};

void ParticleTickAndDraw(benchmark::State& state) {
    Spot spot;
    auto cloud = std::make_unique<Cloud>(spot);
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (frames++ == kFramesPerCloud) {
            state.PauseTiming();
            cloud = std::make_unique<Cloud>(spot);
            frames = 1;
            state.ResumeTiming();
        }
        cloud->server.AdvanceTime(kTick);
        cloud->server.Refresh();
    }
    state.counters["particles"] = static_cast<double>(cloud->sprite->system.GetParticles().size());
    state.SetItemsProcessed(state.iterations());
}

// The same images at the particles' places, drawn plainly one after another.
void PlainBlits(benchmark::State& state) {
    Spot spot;
    VParticleSystem system(42);
    ParticleParam param;
    param.rGenWidth = kWidth / 2;
    param.rGenHeight = kHeight / 2;
    system.SetParameter(param);
    system.CreateParticles(kParticles, kWidth / 2, kHeight / 2);
    ImageBuffer* target = ImageCreateBuffer(kImageFormatRGB, kWidth, kHeight, 32, 0);
    ImageDrawContext* ctx = ImageCreateDrawContext();
    ctx->operations.setTarget(ctx, target, nullptr, nullptr);
    ctx->operations.setBlendFlags(ctx, kDrawSmooth);
    ImageTransferParam transfer{};
    transfer.flags = kTransferAlpha;
    transfer.source = spot.animation.GetImage();
    for (auto _ : state) {
        ImageFill(target, 0);
        for (const Particle& p : system.GetParticles()) {
            transfer.x = static_cast<std::int32_t>(p.x) - 8;
            transfer.y = static_cast<std::int32_t>(p.y) - 8;
            if (ctx->operations.prepareTransfer(ctx, &transfer) == kDrawDone) ctx->operations.transfer(ctx);
        }
    }
    ctx->operations.destroy(ctx);
    ImageRelease(target);
    state.SetItemsProcessed(state.iterations());
}

const std::vector<std::uint8_t>& Movie() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<TestImage> frames = PanningFrames(kWidth, kHeight, 32, kMovieFrames);
        AnimationSettings settings{LossyInfo(kWidth, kHeight, 32, 1, kJVKLossyDCT, 0x00040101)};
        settings.keyFrameInterval = 15;
        settings.totalTime = static_cast<std::uint32_t>(kMovieFrames * 1000 / kMovieRate);
        return WriteAnimation(frames, settings);
    }();
    return bytes;
}

// Hands each frame to an image sprite of a server and redraws it, as the movie sprite and its
// window would.
class ServerSink : public VQSMovieFrameSink {
public:
    ServerSink() {
        server.CreateImage(kImageFormatRGB, kWidth, kHeight, 32, 0);
        sprite = new VImageSprite;
        sprite->SetVisible(true);
        server.AddSprite(0, sprite);
    }
    // A copy of the frame, as the movie sprite makes one.
    bool ShowFrame(const ImageBufferInfo* image, std::int32_t) override {
        OwnedImage copy(image != nullptr ? ImageDuplicateBuffer(image, 0) : nullptr);
        sprite->AttachImage(copy.get());
        shown.swap(copy);
        server.Refresh();
        if (image != nullptr) ++presented;
        return true;
    }
    void PresentIntoWindow(const ImageBufferInfo*) override {}

    OwnedImage shown;  // borrowed by the sprite
    VSpriteServer server;
    VImageSprite* sprite;
    std::uint64_t presented = 0;
};

void MoviePresented(benchmark::State& state) {
    ServerSink sink;
    VQSMovie movie(&sink);
    for (auto _ : state) {
        auto file = std::make_unique<VMemoryFile>();
        file->Open(Movie().data(), static_cast<std::uint32_t>(Movie().size()));
        if (movie.Open(std::move(file), nullptr) != nullptr || movie.Play(0) != 0) {
            state.SkipWithError("the movie does not play");
            return;
        }
        while (movie.IsPlaying()) platform::Sleep(1);
    }
    movie.Close();
    state.SetItemsProcessed(static_cast<std::int64_t>(sink.presented));
}

void ReaderAlone(benchmark::State& state) {
    for (auto _ : state) {
        VMemoryFile file;
        file.Open(Movie().data(), static_cast<std::uint32_t>(Movie().size()));
        JVKAnimation reader;
        if (reader.Open(&file, 0, 0) != nullptr) {
            state.SkipWithError("the movie does not open");
            return;
        }
        for (std::uint32_t i = 1; i < kMovieFrames; ++i) reader.SeekToNextFrame(0);
        benchmark::DoNotOptimize(reader.GetCurrentFrameImage());
    }
    state.SetItemsProcessed(state.iterations() * kMovieFrames);
}

void Compare(const BenchMeasures& measures) {
    const auto cloud = measures.find("ParticleTickAndDraw");
    const auto plain = measures.find("PlainBlits");
    if (cloud != measures.end()) {
        std::printf("2,000 particles, tick plus draw: %.3f ms a frame (target under %.0f ms)\n",
                    cloud->second.realTime, kTargetTickMs);
        if (plain != measures.end() && plain->second.realTime > 0)
            std::printf("  beside 2,000 plain blits (%.3f ms): %.2fx\n", plain->second.realTime,
                        cloud->second.realTime / plain->second.realTime);
    }
    const auto movie = measures.find("MoviePresented");
    const auto reader = measures.find("ReaderAlone");
    if (movie != measures.end()) {
        std::printf("640 x 480 movie: %.1f frames presented a second (target at least %.0f)\n",
                    movie->second.rate, kMovieRate);
        if (reader != measures.end() && reader->second.rate > 0)
            std::printf("  beside the animation reader alone (%.1f frames a second): %.2fx\n",
                        reader->second.rate, movie->second.rate / reader->second.rate);
    }
}

}  // namespace

BENCHMARK(ParticleTickAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainBlits)->Unit(benchmark::kMillisecond);
BENCHMARK(MoviePresented)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReaderAlone)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The routines the program itself picks for this processor.
    DetectProcessorType(0);
    // The movie is written before any timing starts.
    Movie();
    return RunBenchmarks(argc, argv, Compare);
}
