// The sprite server on the composed scene (an 800 × 600 composite of an opaque background and 50
// sprites of 128 × 128, half with alpha, ten rotated and scaled, five faded): a full redraw
// through the server beside the same transfers drawn one after another into a plain drawing
// context (what a user would write instead), and a frame in which three sprites move, which
// redraws only their dirty rectangles. At the end: the server's full redraw over the plain
// transfers (target: at most 1.2) and the moving frame's time (target: under 1 ms).
#include <cstdio>

#include "bench/bench_report.h"
#include "graphics/draw/image_transfer.h"
#include "tests/sprite/composed_scene.h"

namespace {

void FullRedraw(benchmark::State& state) {
    VSpriteServer server;
    ComposedScene scene(&server);
    for (auto _ : state) {
        server.Invalidate(nullptr);
        server.Refresh();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The same prepared transfers, back to front, into a target of the same size.
void PlainTransfers(benchmark::State& state) {
    VSpriteServer server;
    ComposedScene scene(&server);
    ImageBuffer* target =
        ImageCreateBuffer(kImageFormatAlphaRGB, ComposedScene::kWidth, ComposedScene::kHeight, 32, 0);
    ImageDrawContext* ctx = ImageCreateDrawContext();
    ctx->operations.setTarget(ctx, target, nullptr, nullptr);
    ctx->operations.setBlendFlags(ctx, kDrawSmooth);
    for (auto _ : state) {
        for (std::int32_t i = server.GetSpriteCount() - 1; i >= 0; --i) {
            const auto* sprite = static_cast<const VImageSprite*>(server.GetSpriteAt(i));
            if (ctx->operations.prepareTransfer(ctx, &sprite->GetTransfer()) == kDrawDone)
                ctx->operations.transfer(ctx);
        }
    }
    ctx->operations.destroy(ctx);
    ImageRelease(target);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void ThreeSpritesMove(benchmark::State& state) {
    VSpriteServer server;
    ComposedScene scene(&server);
    server.Refresh();
    std::int32_t step = 5;
    for (auto _ : state) {
        for (const int i : {4, 17, 33}) {
            ImagePoint p;
            scene.Sprite(i)->GetPosition(&p);
            scene.Sprite(i)->SetPosition(p.x + step, p.y);
        }
        step = -step;
        server.Refresh();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void Compare(const BenchMeasures& measures) {
    const auto full = measures.find("FullRedraw");
    const auto plain = measures.find("PlainTransfers");
    if (full != measures.end() && plain != measures.end() && plain->second.realTime > 0)
        std::printf("full redraw through the server / plain transfers: %.2fx (target at most 1.2x)\n",
                    full->second.realTime / plain->second.realTime);
    const auto moving = measures.find("ThreeSpritesMove");
    if (moving != measures.end())
        std::printf("frame with three sprites moving: %.3f ms (target under 1 ms)\n",
                    moving->second.realTime);
}

}  // namespace

BENCHMARK(FullRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainTransfers)->Unit(benchmark::kMillisecond);
BENCHMARK(ThreeSpritesMove)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, Compare);
}
