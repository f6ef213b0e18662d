// Image transfers: the compositing scene in milliseconds per frame on one core in each processor
// form (its time column; frames per second as items), and the transfer row routines in megapixels per second,
// each SSE2 routine beside its scalar reference. At the end the SSE2 / scalar ratio is printed for every
// pair.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "foundation/system/processor.h"
#include "graphics/rows/transfer_rows.h"
#include "tests/graphics/compositing_scene.h"

namespace {

// Times image drawing at two levels: a whole scene with the global processor flags forced to a
// chosen set, and single row routines called directly on synthetic pixels. The row benchmarks
// build a fresh Rows, call one routine over 800 pixels a round and count pixels as items. Rows
// uses a fixed random seed, so the two routines of a pair start from identical data. The scene
// benchmark changes state shared by the process and puts it back when its loop ends.
constexpr std::uint32_t kPlain = 0x40000000;  // a flag no processor has: nothing
constexpr std::uint32_t kVectorScalar = kProcessorMMX | kProcessorSSE;
constexpr std::uint32_t kVectorSse2 = kProcessorMMX | kProcessorSSE | kProcessorSSE2;
constexpr std::int32_t kRow = 800;

void Scene(benchmark::State& state, std::uint32_t flags) {
    // The flags are global, so the old value is kept and stored back after the loop; otherwise
    // later benchmarks would run with this one's forced set. The new flags are stored before the
    // scene is built, so its construction sees them too.
    const std::uint32_t saved = GetProcessorFlags();
    g_processorFlags.store(flags);
    CompositingScene scene;
    for (auto _ : state)
        if (!scene.Draw()) state.SkipWithError("a transfer did not draw");
    g_processorFlags.store(saved);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Rows of random pixels with a share of transparent and opaque ones, as sprites have.
struct Rows {
    std::unique_ptr<TransferRowState> state = std::make_unique<TransferRowState>();
    std::vector<std::uint32_t> source, destination, mask;
    std::vector<std::uint8_t> values;
    std::vector<std::uint8_t*> sourceRows;
    Rows() : source(kRow * kRow), destination(kRow), mask(kRow), values(kRow) {
        // The constant seed gives the same pixels, masks and values in every Rows, which keeps the
        // scalar and SSE2 timings comparable.
        std::mt19937 random(3);
        for (auto& p : source) {
            const std::uint32_t r = random(), kind = r % 4;
            // The low two bits of r choose the kind: 0 gives an all-zero pixel, 1 forces the top
            // byte to 255, and 2 or 3 keep the random top byte and cut the lower three bytes to at
            // most 63. For example r = 0x80FF7F42 has kind 2 and becomes 0x803F3F02.
            p = kind == 0 ? 0 : kind == 1 ? r | 0xFF000000u : ((r >> 24) << 24) | (r & 0x3F3F3F);
        }
        for (auto& p : destination) p = random();
        // Masks run from 0 to 7, so the depthReference of 4 set below lies inside their range.
        for (auto& m : mask) m = random() % 8;
        for (auto& v : values) v = static_cast<std::uint8_t>(random());
        for (std::int32_t y = 0; y < kRow; ++y)
            sourceRows.push_back(
                reinterpret_cast<std::uint8_t*>(source.data() + static_cast<std::ptrdiff_t>(y) * kRow));
        state->transparency = state->storeTransparency = 96;
        for (int i = 0; i < 256; ++i) {
            // A straight ramp that scales by 160/256 and rounds down: 128 becomes 80 and 255
            // becomes 159.
            state->tone1[i] = static_cast<std::uint8_t>(i * 160 / 256);
            state->colourTable[i] = random();
        }
        state->depthReference = 4;
        // Taken after the last push_back, which may move the array. The row pointers in turn point
        // into source, so source must not be resized while the state is in use.
        state->sourceRows = sourceRows.data();
        state->sourceWidth = state->sourceHeight = kRow;
    }
    std::uint8_t* Destination() { return reinterpret_cast<std::uint8_t*>(destination.data()); }
};

void Store(benchmark::State& state, StoreRow store, bool masked) {
    Rows rows;
    for (auto _ : state) {
        // The destination is not refilled between rounds, so a routine that blends works on the
        // result of the round before.
        store(*rows.state, rows.Destination(), rows.source.data(), masked ? rows.mask.data() : nullptr, kRow);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRow);
}

void Fade(benchmark::State& state, ColourStage stage) {
    Rows rows;
    for (auto _ : state) {
        stage(*rows.state, rows.destination.data(), kRow);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRow);
}

void Whole(benchmark::State& state, DirectRow routine, bool values) {
    Rows rows;
    // With values set, the routine gets one byte per pixel; otherwise it gets the 32-bit pixels
    // through a byte pointer. The flag must suit the routine, as both forms have the same pointer
    // type.
    const auto* source =
        values ? rows.values.data() : reinterpret_cast<const std::uint8_t*>(rows.source.data());
    for (auto _ : state) {
        routine(*rows.state, rows.Destination(), source, kRow);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRow);
}

// A rotated, slightly enlarged walk through the source.
void Bilinear(benchmark::State& state, FetchRow sampler) {
    Rows rows;
    std::vector<std::uint32_t> out(kRow);
    for (auto _ : state) {
        // Start and step are set again in each round, so the same path is sampled whatever the
        // sampler leaves in the state. Over 800 steps u grows by 600 * 0x10000 and v by 150 *
        // 0x10000.
        rows.state->u = 0x10000;
        rows.state->v = 0x20000;
        rows.state->du = 0xC000;
        rows.state->dv = 0x3000;
        sampler(*rows.state, out.data(), nullptr, kRow);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRow);
}

}  // namespace

BENCHMARK_CAPTURE(Scene, plain, kPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scene, vector_scalar, kVectorScalar)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scene, vector_sse2, kVectorSse2)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Store, over_vector_scalar, StoreOver32, false);
BENCHMARK_CAPTURE(Store, over_vector_sse2, StoreOver32Sse2, false);
BENCHMARK_CAPTURE(Store, faded_vector_scalar, StoreFaded32, false);
BENCHMARK_CAPTURE(Store, faded_vector_sse2, StoreFaded32Sse2, false);
// The masked routines are registered with true so that they receive the mask row; the other stores
// get a null mask.
BENCHMARK_CAPTURE(Store, masked_vector_scalar, StoreMasked32, true);
BENCHMARK_CAPTURE(Store, masked_vector_sse2, StoreMasked32Sse2, true);
BENCHMARK_CAPTURE(Fade, stage_vector_scalar, StageFade);
BENCHMARK_CAPTURE(Fade, stage_vector_sse2, StageFadeSse2);
BENCHMARK_CAPTURE(Whole, copy_opaque_vector_scalar, CopyOpaque32, false);
BENCHMARK_CAPTURE(Whole, copy_opaque_vector_sse2, CopyOpaque32Sse2, false);
BENCHMARK_CAPTURE(Whole, ramp_add_vector_scalar, RampAdd32, true);
BENCHMARK_CAPTURE(Whole, ramp_add_vector_sse2, RampAdd32Sse2, true);
BENCHMARK_CAPTURE(Bilinear, sampler_vector_scalar, SampleBilinear32);
BENCHMARK_CAPTURE(Bilinear, sampler_vector_sse2, SampleBilinear32Sse2);

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, PrintSse2OverScalar);
}
