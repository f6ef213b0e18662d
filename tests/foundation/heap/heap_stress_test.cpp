// Long random runs of allocate, reallocate and free, checked against a model of what every live
// block must hold.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "tests/foundation/heap/heap_walk.h"

namespace {

// Only the first `size` bytes are known to hold the fill; the payload may be longer because the
// heap rounds requests up.
struct LiveBlock {
    std::uint32_t size;   // bytes asked for and filled
    std::int32_t length;  // the block's payload
    unsigned char fill;
};

// Mostly small requests, some medium, a few large enough for chunks of their own.
std::uint32_t RandomSize(std::mt19937& random) {
    // In percent: 70 requests of 0 to 128 bytes, 22 of 129 to 2048, 7 of 2049 to 16384 and 1 of
    // 16385 to 56384.
    const std::uint32_t band = random() % 100;
    if (band < 70) return random() % 129;
    if (band < 92) return 129 + random() % 1920;
    if (band < 99) return 2049 + random() % 14336;
    return 16385 + random() % 40000;
}

// Mirrors what the heap should contain. Step applies one random operation to the heap and the map
// together, and contents are checked before a block is freed and after it is reallocated. The
// checks are fatal assertions, which leave just the helper they stand in, so callers have to wrap
// the public methods in ASSERT_NO_FATAL_FAILURE. The destructor frees nothing; FreeAll must run
// while the heap still exists.
class Model {
public:
    Model(TZKHeap heap, std::uint32_t seed, bool zeroFill)
        : heap_(heap), random_(seed), zeroFill_(zeroFill) {}

    void Step() {
        const std::uint32_t choice = random_() % 100;
        // An empty model must allocate, because Pick takes a remainder by the number of blocks.
        // With 40 allocations to 30 frees in a hundred steps, the live set grows by about 10.
        if (blocks_.empty() || choice < 40) {
            Allocate();
        } else if (choice < 70) {
            Reallocate();
        } else {
            Free();
        }
    }

    void CheckAll() {
        for (const auto& [address, block] : blocks_) CheckContents(address, block);
    }

    void FreeAll() {
        for (const auto& [address, block] : blocks_) tzkHeapFree(heap_, address, 0);
        blocks_.clear();
    }

private:
    // Zero is left out, so memory that was cleared by mistake cannot pass for kept contents.
    unsigned char NextFill() { return static_cast<unsigned char>(1 + random_() % 255); }

    unsigned char* Pick() {
        auto it = blocks_.begin();
        std::advance(it, random_() % blocks_.size());
        return it->first;
    }

    void CheckContents(unsigned char* address, const LiveBlock& block) {
        for (std::uint32_t i = 0; i < block.size; ++i) {
            ASSERT_EQ(address[i], block.fill) << "block " << static_cast<void*>(address) << " byte " << i;
        }
    }

    // The new block must not reach into a live one, and must be at least as long as asked.
    void Admit(unsigned char* address, std::uint32_t size) {
        ASSERT_NE(address, nullptr);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(address) % 8, 0u);
        const std::int32_t length = tzkHeapGetLength(heap_, address);
        ASSERT_GE(length, static_cast<std::int32_t>(size));
        // The address is not in the map yet, so `after` is the next live block above it. If the
        // heap handed out a live address twice, the entry before `after` would be that very block
        // and its end would lie beyond the address, failing the second check.
        auto after = blocks_.upper_bound(address);
        if (after != blocks_.end()) {
            ASSERT_LE(address + length, after->first);
        }
        if (after != blocks_.begin()) {
            auto before = std::prev(after);
            ASSERT_LE(before->first + tzkHeapGetLength(heap_, before->first), address);
        }
        const unsigned char fill = NextFill();
        std::memset(address, fill, size);
        blocks_[address] = {size, length, fill};
    }

    void Allocate() {
        const std::uint32_t size = RandomSize(random_);
        auto* address = static_cast<unsigned char*>(tzkHeapAllocate(heap_, size, 0));
        ASSERT_NE(address, nullptr);
        // Has to come before Admit, which overwrites the bytes with the fill.
        if (zeroFill_) {
            for (std::uint32_t i = 0; i < size; ++i) ASSERT_EQ(address[i], 0) << "fresh byte " << i;
        }
        Admit(address, size);
    }

    void Reallocate() {
        unsigned char* address = Pick();
        const LiveBlock old = blocks_[address];
        const std::uint32_t size = RandomSize(random_);
        // The entry goes before the new block is admitted; left in, a block that stayed in place
        // would collide with its own old record.
        blocks_.erase(address);
        auto* moved = static_cast<unsigned char*>(tzkHeapReallocate(heap_, address, size, 0));
        ASSERT_NE(moved, nullptr);
        // Only the shorter of the two sizes survives: going from 100 to 40 bytes or from 40 to
        // 100, the first 40 are compared.
        CheckContents(moved, {std::min(old.size, size), 0, old.fill});
        if (zeroFill_) {
            // Starts at the old payload length, not the old request. A 100-byte request in a
            // 104-byte block grown to 200 has bytes 104 to 199 checked.
            for (std::uint32_t i = old.length; i < size; ++i) ASSERT_EQ(moved[i], 0) << "gained byte " << i;
        }
        Admit(moved, size);
    }

    void Free() {
        unsigned char* address = Pick();
        CheckContents(address, blocks_[address]);
        blocks_.erase(address);
        tzkHeapFree(heap_, address, 0);
    }

    TZKHeap heap_;
    std::mt19937 random_;
    bool zeroFill_;
    std::map<unsigned char*, LiveBlock> blocks_;
};

// A null free list marks a chunk made for one large block. Such chunks go back when the block is
// freed, so none may be left here.
void ExpectEverythingFree(TZKHeap heap) {
    for (TZKHeapChunk* chunk : HeapChunks(heap)) {
        EXPECT_NE(chunk->freeList, nullptr) << "a large chunk outlived its block";
        EXPECT_TRUE(IsEmptyChunk(chunk));
    }
}

}  // namespace

TEST(HeapStress, RandomRunsKeepContentsAndStructure) {
    const struct {
        const char* name;
        std::uint32_t initial, chunk, flags;
        bool child;
    } cases[] = {
        {"default locked heap", 0, 0, 0, false},
        {"small chunks", 4096, 0x4000, kHeapNoLock, false},
        {"zero fill", 8192, 0x8000, kHeapNoLock | kHeapZeroFill, false},
        {"child heap", 4096, 0x4000, kHeapNoLock, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TZKHeap parent = c.child ? tzkHeapCreate(0, 0, kHeapNoLock, nullptr) : nullptr;
        TZKHeap heap = tzkHeapCreate(c.initial, c.chunk, c.flags, parent);
        ASSERT_NE(heap, nullptr);
        // The fixed seed makes a failing run repeatable, step for step.
        Model model(heap, 20240601u, (c.flags & kHeapZeroFill) != 0);
        for (int step = 1; step <= 12000; ++step) {
            ASSERT_NO_FATAL_FAILURE(model.Step());
            // Walking the heap and comparing every live byte is slow, so it is done at 30 points
            // of the run instead of after each step.
            if (step % 400 == 0) {
                ASSERT_EQ(CheckHeapStructure(heap), "") << "after step " << step;
                ASSERT_NO_FATAL_FAILURE(model.CheckAll());
            }
        }
        model.FreeAll();
        EXPECT_EQ(CheckHeapStructure(heap), "");
        ExpectEverythingFree(heap);
        tzkHeapDestroy(heap);
        if (parent != nullptr) {
            // The child's chunks held references on the parent; a count of 1 shows that destroying
            // the child released them.
            EXPECT_EQ(parent->referenceCount, 1);
            ExpectEverythingFree(parent);
            tzkHeapDestroy(parent);
        }
    }
}

TEST(HeapStress, ThreadsShareTheGlobalHeapUnderItsLock) {
    tzkFreeGlobalHeap();  // the threads race to create it anew
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    // Sized before the threads start and written by each thread at its own index, so the strings
    // need no lock. They are compared after the join.
    std::vector<std::string> failures(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            std::mt19937 random(1000u + t);
            std::vector<std::pair<unsigned char*, unsigned char>> mine;
            for (int step = 0; step < 15000 && failures[t].empty(); ++step) {
                if (mine.empty() || random() % 100 < 55) {
                    const std::uint32_t size = 8 + random() % 249;
                    auto* p = static_cast<unsigned char*>(tzkHeapAllocate(nullptr, size, 0));
                    if (p == nullptr) failures[t] = "allocation failed";
                    // Gives 1, 17, 33 and so on up to 113, a different fill for each thread, so a
                    // write from another thread's block is noticed.
                    const auto fill = static_cast<unsigned char>(t * 16 + 1);
                    if (p != nullptr) std::memset(p, fill, tzkHeapGetLength(nullptr, p));
                    mine.emplace_back(p, fill);
                    continue;
                }
                const std::size_t at = random() % mine.size();
                auto [p, fill] = mine[at];
                for (std::int32_t i = 0; i < tzkHeapGetLength(nullptr, p); ++i) {
                    if (p[i] != fill) failures[t] = "a block was overwritten";
                }
                if (random() % 4 == 0) {
                    // A caller may hold the lock across several operations.
                    tzkHeapLock(nullptr);
                    // Called while this thread already holds the lock, which therefore has to
                    // admit its holder again.
                    p = static_cast<unsigned char*>(tzkHeapReallocate(nullptr, p, 8 + random() % 400, 0));
                    tzkHeapUnlock(nullptr);
                    if (p == nullptr) failures[t] = "reallocation failed";
                    if (p != nullptr) std::memset(p, fill, tzkHeapGetLength(nullptr, p));
                    mine[at].first = p;
                } else {
                    tzkHeapFree(nullptr, p, 0);
                    mine[at] = mine.back();
                    mine.pop_back();
                }
            }
            for (const auto& block : mine) tzkHeapFree(nullptr, block.first, 0);
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
    EXPECT_EQ(CheckHeapStructure(tzkGetGlobalHeap()), "");
    ExpectEverythingFree(tzkGetGlobalHeap());
}
