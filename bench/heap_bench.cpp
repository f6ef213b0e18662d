// The global engine heap beside the C allocator, in one run:
// - random lifetimes: each thread keeps 1024 live blocks and for a million steps frees a random one
//   and allocates 16 to 512 bytes in its place, on one thread and on four;
// - fill and release: 300 MB of such blocks allocated, then all freed in random order, as at the
//   end of a script that filled that much; the time is the release's, the fill's is a counter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>  // std::chrono: <chrono> holds literals that are no Shift-JIS
#include <utility>
#include <vector>

#include "bench/bench_report.h"
#include "foundation/heap/heap.h"

namespace {

constexpr int kLiveBlocks = 1024;  // per thread
constexpr std::uint64_t kFillBytes = 300ull << 20;

std::uint32_t RandomSize(std::mt19937& random) {
    return 16 + random() % 497;
}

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
        slot = Allocator::Allocate(RandomSize(random));
        benchmark::DoNotOptimize(slot);
    }
    for (void* block : blocks) {
        if (block != nullptr) Allocator::Free(block);
    }
    state.SetItemsProcessed(state.iterations());
}

template <typename Allocator>
void FillAndRelease(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    std::mt19937 random(7);
    std::vector<void*> blocks;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (std::uint64_t filled = 0; filled < kFillBytes;) {
            const std::uint32_t size = RandomSize(random);
            blocks.push_back(Allocator::Allocate(size));
            filled += size;
        }
        const Clock::time_point filled = Clock::now();
        std::shuffle(blocks.begin(), blocks.end(), random);
        const Clock::time_point release = Clock::now();
        for (void* block : blocks) Allocator::Free(block);
        const Clock::time_point end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - release).count());
        state.counters["fill_ms"] = std::chrono::duration<double, std::milli>(filled - start).count();
        state.counters["blocks"] = static_cast<double>(blocks.size());
        blocks.clear();
    }
}

// After the table, the engine heap's time as a multiple of the C allocator's: in wall time, and
// for the random lifetimes also in processor time per thread, which a busy machine disturbs less
// (the release's processor time would include the fill).
void Compare(const BenchMeasures& measures) {
    const std::pair<const char*, bool> runs[] = {{"RandomLifetimes/1 thread", true},
                                                 {"RandomLifetimes/4 threads", true},
                                                 {"FillAndRelease/300 MB", false}};
    for (const auto& [run, processorTime] : runs) {
        const auto ours = measures.find(std::string(run) + "/engine");
        const auto other = measures.find(std::string(run) + "/malloc");
        if (ours == measures.end() || other == measures.end() || other->second.realTime == 0) continue;
        std::printf("%-28s engine heap takes x%.2f the wall time of malloc", run,
                    ours->second.realTime / other->second.realTime);
        if (processorTime && other->second.cpuTime != 0)
            std::printf(", x%.2f its processor time", ours->second.cpuTime / other->second.cpuTime);
        std::printf("\n");
    }
}

template <typename Allocator>
void Register(const std::string& name) {
    benchmark::RegisterBenchmark(("RandomLifetimes/1 thread/" + name).c_str(), RandomLifetimes<Allocator>)
        ->Iterations(1000000)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("RandomLifetimes/4 threads/" + name).c_str(), RandomLifetimes<Allocator>)
        ->Threads(4)
        ->Iterations(1000000)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("FillAndRelease/300 MB/" + name).c_str(), FillAndRelease<Allocator>)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    Register<EngineHeap>("engine");
    Register<CAllocator>("malloc");
    return RunBenchmarks(argc, argv, Compare);
}
