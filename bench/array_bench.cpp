// Throughput of the byte queue used as a stream (write at the tail, read or view at the head) and
// of the growing and sorted pointer arrays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "foundation/object/ptr_array.h"
#include "foundation/object/sorted_array.h"
#include "foundation/stream/stream_buffer.h"

namespace {

// Each iteration writes 64 blocks and reads 64 back, so the queue is empty again at its end and
// does not grow from one iteration to the next. The bytes are counted once, though each is both
// written and read.
void ByteQueueStream(benchmark::State& state) {
    const auto block = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::uint8_t> bytes(block, 0x5A);
    VStreamBuffer queue;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) queue.Write(bytes.data(), block);
        for (int i = 0; i < 64; ++i) queue.Read(bytes.data(), block);
    }
    state.SetBytesProcessed(state.iterations() * 64 * block);
}
BENCHMARK(ByteQueueStream)->Arg(16)->Arg(1000)->Arg(8192);

void ByteQueueViews(benchmark::State& state) {
    const auto block = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::uint8_t> bytes(block, 0x5A);
    VStreamBuffer queue;
    std::uint64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) queue.Write(bytes.data(), block);
        // A view need not match a written block, so the loop runs on the remaining length and
        // releases exactly what it was shown. Adding up first bytes makes the run touch every
        // view.
        while (queue.GetLength() != 0) {
            const VByteBlock view = queue.GetReadBuffer(8192);
            sum += view.data[0];
            queue.ReleaseReadBuffer(view.length);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * 64 * block);
}
BENCHMARK(ByteQueueViews)->Arg(1000)->Arg(8192);

// A new array in each iteration puts growth from empty into the measure. The array's own address
// serves as a filler pointer.
void PtrArrayAdd(benchmark::State& state) {
    for (auto _ : state) {
        VPtrArray array;
        for (std::int64_t i = 0; i < state.range(0); ++i) array.Add(&array);
        benchmark::DoNotOptimize(array.GetData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PtrArrayAdd)->Arg(1000)->Arg(100000);

void SortedArrayInsert(benchmark::State& state) {
    for (auto _ : state) {
        VSortedArray<std::uint32_t, void> array;
        std::uint32_t key = 1;
        for (std::int64_t i = 0; i < state.range(0); ++i) {
            // Wraps modulo 2^32 and starts again from 1, so each iteration inserts the same
            // scattered keys, 1103527590 first. The sequence does not repeat within 2^32 steps, so
            // no key occurs twice.
            key = key * 1103515245u + 12345u;
            array.InsertSorted(key, nullptr);
        }
        benchmark::DoNotOptimize(array.GetData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SortedArrayInsert)->Arg(1000)->Arg(20000);

}  // namespace

BENCHMARK_MAIN();
