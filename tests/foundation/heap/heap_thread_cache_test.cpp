// The threads' caches in front of the global heap: what a thread gives back stays out of the dump
// and out of reach of a second free, comes back to the heap when the thread ends, and goes with
// the heap when it is destroyed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync.h"
#include "tests/foundation/heap/heap_walk.h"
#include "tests/support/debug_capture.h"

namespace {

constexpr const char* kInvalidBlockPrefix = "TZK 解放済みか、このヒープのものではないメモリブロックです : ";

bool EverythingFree(TZKHeap heap) {
    for (TZKHeapChunk* chunk : HeapChunks(heap)) {
        if (!IsEmptyChunk(chunk)) return false;
    }
    return true;
}

// Runs `work` on a thread of its own and waits for the thread to end.
template <typename Work>
void OnOwnThread(Work work) {
    std::thread thread(work);
    thread.join();
}

}  // namespace

TEST(HeapThreadCache, BlocksComeBackToTheHeapWhenTheirThreadEnds) {
    tzkFreeGlobalHeap();
    std::vector<void*> kept;
    OnOwnThread([&kept] {
        std::vector<void*> blocks;
        for (std::uint32_t i = 0; i < 3000; ++i) blocks.push_back(tzkHeapAllocate(nullptr, 8 + i % 505, 0));
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // Every tenth block outlives the thread and is freed by another.
            if (i % 10 == 0) {
                kept.push_back(blocks[i]);
            } else {
                tzkHeapFree(nullptr, blocks[i], 0);
            }
        }
    });
    TZKHeap heap = tzkGetGlobalHeap();
    EXPECT_EQ(CheckHeapStructure(heap), "");
    for (void* block : kept) EXPECT_GE(tzkHeapGetLength(heap, block), 8);
    OnOwnThread([&kept] {
        for (void* block : kept) tzkHeapFree(nullptr, block, 0);
    });
    EXPECT_EQ(CheckHeapStructure(heap), "");
    EXPECT_TRUE(EverythingFree(heap));
}

TEST(HeapThreadCache, CachedBlocksAreNoLiveBlocks) {
    tzkFreeGlobalHeap();
    OnOwnThread([] {
        auto* live = static_cast<unsigned char*>(tzkHeapAllocate(nullptr, 40, 0));
        auto* freed = static_cast<unsigned char*>(tzkHeapAllocate(nullptr, 40, 0));
        std::memset(live, 0x5A, 40);
        tzkHeapFree(nullptr, freed, 0);
        EXPECT_EQ(tzkHeapGetLength(nullptr, freed), -1);
        EXPECT_EQ(tzkHeapGetLength(nullptr, live), 40);
        {
            // A second free is reported and changes nothing: the block is not cached twice.
            DebugCapture capture;
            tzkHeapFree(nullptr, freed, 0);
            EXPECT_EQ(capture.Text().rfind(std::string(kInvalidBlockPrefix) + "tzkHeapFree (", 0), 0u);
        }
        EXPECT_NE(tzkHeapAllocate(nullptr, 40, 0), tzkHeapAllocate(nullptr, 40, 0));
        {
            // The dump lists what was asked for and not given back, and none of the cached blocks.
            DebugCapture capture;
            tzkHeapDump(nullptr, 100);
            const std::string text = capture.Text();
            EXPECT_NE(text.find("(40 bytes) : 5A 5A"), std::string::npos);
            std::size_t lines = 0;
            for (std::size_t at = text.find("block "); at != std::string::npos;
                 at = text.find("block ", at + 1))
                ++lines;
            EXPECT_EQ(lines, 3u) << text;
        }
    });
}

TEST(HeapThreadCache, AddressesTheFastChecksCannotVouchForAreRefused) {
    tzkFreeGlobalHeap();
    TZKHeap other = tzkHeapCreate(0, 0, 0, nullptr);
    OnOwnThread([other] {
        auto* live = static_cast<unsigned char*>(tzkHeapAllocate(nullptr, 64, 0));
        auto* forged = static_cast<unsigned char*>(tzkHeapAllocate(nullptr, 64, 0));
        tzkHeapAllocate(nullptr, 64, 0);
        const HeapBlockHeader fake{kBlockValid | 2, 8};
        std::memcpy(forged, &fake, sizeof fake);
        std::uint64_t local = 0;
        const struct {
            const char* what;
            void* address;
        } cases[] = {
            {"inside a live block", live + 8}, {"a forged header inside a live block", forged + 8},
            {"misaligned", live + 4},          {"another heap's block", tzkHeapAllocate(other, 64, 0)},
            {"no heap at all", &local},
        };
        for (const auto& c : cases) {
            DebugCapture capture;
            tzkHeapFree(nullptr, c.address, 0);
            EXPECT_EQ(capture.Text().rfind(std::string(kInvalidBlockPrefix) + "tzkHeapFree (", 0), 0u)
                << c.what;
        }
        EXPECT_EQ(tzkHeapGetLength(nullptr, live), 64);
        EXPECT_EQ(CheckHeapStructure(tzkGetGlobalHeap()), "");
    });
    tzkHeapDestroy(other);
}

TEST(HeapThreadCache, ZeroFillReachesBlocksFromTheCache) {
    tzkFreeGlobalHeap();
    OnOwnThread([] {
        void* dirty = tzkHeapAllocate(nullptr, 100, 0);
        std::memset(dirty, 0xEE, 100);
        tzkHeapFree(nullptr, dirty, 0);
        auto* clean = static_cast<unsigned char*>(tzkHeapAllocate(nullptr, 100, kHeapZeroFill));
        EXPECT_EQ(static_cast<void*>(clean), dirty);  // the cache gives back what it was given last
        for (int i = 0; i < 100; ++i) ASSERT_EQ(clean[i], 0) << i;
    });
}

TEST(HeapThreadCache, DestroyedHeapTakesTheCachedBlocksWithIt) {
    tzkFreeGlobalHeap();
    platform::Event cached(true, false), destroyed(true, false);
    void* leaked = nullptr;
    std::thread thread([&] {
        for (int i = 0; i < 100; ++i) tzkHeapFree(nullptr, tzkHeapAllocate(nullptr, 24, 0), 0);
        leaked = tzkHeapAllocate(nullptr, 24, 0);
        cached.Set();
        destroyed.Wait(platform::kInfinite);
        // The cache served the heap that is gone: what it hands out now is the new heap's.
        void* fresh = tzkHeapAllocate(nullptr, 24, 0);
        EXPECT_TRUE(tzkGetGlobalHeap()->Contains(fresh));
        EXPECT_EQ(CheckHeapStructure(tzkGetGlobalHeap()), "");
        tzkHeapFree(nullptr, fresh, 0);
    });
    cached.Wait(platform::kInfinite);
    {
        DebugCapture capture;
        tzkFreeGlobalHeap();
        // One leak, not the blocks the thread keeps in its cache.
        const std::string text = capture.Text();
        EXPECT_NE(text.find("(24 bytes) :"), std::string::npos);
        EXPECT_EQ(text.find("(24 bytes) :"), text.rfind("(24 bytes) :")) << text;
    }
    tzkGetGlobalHeap();
    destroyed.Set();
    thread.join();
    EXPECT_TRUE(EverythingFree(tzkGetGlobalHeap()));
    EXPECT_NE(leaked, nullptr);
}
