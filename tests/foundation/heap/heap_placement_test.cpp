// Where the engine heap places blocks over a long mixed run in a heap of many small chunks: each
// block's chunk (by its place in the chain) and offset, folded into one hash, so that a faster
// search that places anything differently is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "foundation/heap/heap.h"
#include "tests/foundation/heap/heap_walk.h"

namespace {

// FNV-1a over the 64-bit words.
class Hash {
public:
    void Add(std::uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            value_ ^= (word >> (8 * i)) & 0xFF;
            value_ *= 0x100000001B3ull;
        }
    }
    std::uint64_t Value() const { return value_; }

private:
    std::uint64_t value_ = 0xCBF29CE484222325ull;
};

// The block's chunk as its place in the chain, and its offset in that chunk; both -1 when the
// address lies in no chunk.
void AddPlace(Hash& hash, TZKHeap heap, const void* block) {
    const std::vector<TZKHeapChunk*> chunks = HeapChunks(heap);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (!chunks[i]->Contains(block)) continue;
        hash.Add(i);
        hash.Add(static_cast<std::uint64_t>(static_cast<const unsigned char*>(block) - chunks[i]->Base()));
        return;
    }
    hash.Add(~std::uint64_t{0});
    hash.Add(~std::uint64_t{0});
}

// Mostly blocks that leave ragged ends in 16 KB chunks, some too large for one.
std::uint32_t RandomSize(std::mt19937& random) {
    const std::uint32_t band = random() % 100;
    if (band < 60) return 8 + random() % 600;
    if (band < 97) return 600 + random() % 5000;
    return 9000 + random() % 30000;
}

std::uint64_t PlacementHash(std::uint32_t seed, int steps) {
    const TZKHeap heap = tzkHeapCreate(16384, 16384, kHeapNoLock, nullptr);
    std::mt19937 random(seed);
    std::vector<void*> live;
    Hash hash;
    for (int step = 0; step < steps; ++step) {
        const std::uint32_t choice = random() % 100;
        if (live.empty() || choice < 55) {
            void* block = tzkHeapAllocate(heap, RandomSize(random), 0);
            AddPlace(hash, heap, block);
            live.push_back(block);
        } else if (choice < 70) {
            void*& block = live[random() % live.size()];
            block = tzkHeapReallocate(heap, block, RandomSize(random), 0);
            AddPlace(hash, heap, block);
        } else {
            const std::size_t at = random() % live.size();
            tzkHeapFree(heap, live[at], 0);
            live[at] = live.back();
            live.pop_back();
        }
    }
    EXPECT_EQ(CheckHeapStructure(heap), "");
    hash.Add(HeapChunks(heap).size());
    tzkHeapDestroy(heap);
    return hash.Value();
}

TEST(HeapPlacement, LongMixedRunsPlaceEveryBlockWhereFirstFitInChainOrderDoes) {
    struct Case {
        std::uint32_t seed;
        int steps;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {1, 3000, 0x44A5E4D0D0E60924ull},
        {2, 3000, 0xB5ECD3AA32CE0E7Eull},
        {3, 6000, 0x152BFC4CE0750BF9ull},
    };
    for (const Case& c : cases) EXPECT_EQ(PlacementHash(c.seed, c.steps), c.hash) << c.seed;
}

}  // namespace
