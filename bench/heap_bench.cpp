// The global engine heap against the C allocator: four threads, each making a million steps that
// free a random one of its live blocks and allocate 8 to 256 bytes in its place, so that block
// lifetimes are random.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "foundation/heap/heap.h"

namespace {

constexpr int kLiveBlocks = 1024;  // per thread

struct EngineHeap {
    static void* Allocate(std::uint32_t size) { return tzkHeapAllocate(nullptr, size, 0); }
    static void Free(void* address) { tzkHeapFree(nullptr, address, 0); }
};

struct CAllocator {
    static void* Allocate(std::uint32_t size) { return std::malloc(size); }
    static void Free(void* address) { std::free(address); }
};

template <typename Allocator>
void RandomLifetimes(benchmark::State& state) {
    std::mt19937 random(1u + static_cast<unsigned>(state.thread_index()));
    std::vector<void*> blocks(kLiveBlocks, nullptr);
    for (auto _ : state) {
        void*& slot = blocks[random() % kLiveBlocks];
        if (slot != nullptr) Allocator::Free(slot);
        slot = Allocator::Allocate(8 + random() % 249);
        benchmark::DoNotOptimize(slot);
    }
    for (void* block : blocks) {
        if (block != nullptr) Allocator::Free(block);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_TEMPLATE(RandomLifetimes, EngineHeap)->Threads(4)->Iterations(1000000)->UseRealTime();
BENCHMARK_TEMPLATE(RandomLifetimes, CAllocator)->Threads(4)->Iterations(1000000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
