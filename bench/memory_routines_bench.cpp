// Bulk fill and copy in both processor forms, beside the C library's, for sizes below and far
// beyond the caches.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "foundation/system/memory_routines.h"
#include "foundation/system/processor.h"

namespace {

// Each benchmark sizes its buffers from the range argument, times nothing but the fill or copy,
// and reports bytes per second. Fill and Move select the processor form themselves before the
// loop, so a case does not depend on which one ran before it.
void Fill(benchmark::State& state, std::uint32_t flags) {
    zrmEnableProcessorType(flags);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        MemoryFill(buffer.data(), 0x5A, buffer.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void Move(benchmark::State& state, std::uint32_t flags) {
    zrmEnableProcessorType(flags);
    // Both vectors are written in full here, so the timed copies do not pay for first touching
    // their pages.
    std::vector<std::uint8_t> from(static_cast<std::size_t>(state.range(0)), 1), to(from.size());
    for (auto _ : state) {
        MemoryMove(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void LibraryMove(benchmark::State& state) {
    std::vector<std::uint8_t> from(static_cast<std::size_t>(state.range(0)), 1), to(from.size());
    for (auto _ : state) {
        std::memmove(to.data(), from.data(), from.size());
        // Keeps the compiler from treating repeated copies of unchanged data as one.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

// Sizes run from 256 bytes to 64 MiB, with powers of eight between them: 512, 4096 and so on.
BENCHMARK_CAPTURE(Fill, sse, kProcessorSSE)->Range(256, 64 << 20);
BENCHMARK_CAPTURE(Fill, plain, 0x40000000u)->Range(256, 64 << 20);
BENCHMARK_CAPTURE(Move, sse, kProcessorSSE)->Range(256, 64 << 20);
BENCHMARK_CAPTURE(Move, plain, 0x40000000u)->Range(256, 64 << 20);
BENCHMARK(LibraryMove)->Range(256, 64 << 20);

BENCHMARK_MAIN();
