/*
 * Exercises the growing stack allocator through its chunk fields as well as its returned pointers,
 * so both placement and bookkeeping are pinned down. Each heap starts in a chunk with a 32-byte
 * header, and that first chunk doubles as the heap handle. Taking memory advances within `current`
 * or links a new chunk. Leaving rolls back inside `current`, and freeing returns to the first
 * chunk alone.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/heap/heap_layout.h"
#include "tests/foundation/heap/system_memory.h"

namespace {

// Owns the heap for one scope, and converts to the raw handle so it can be passed straight to the
// heap functions.
struct ScopedStackHeap {
    TZKStackHeap heap;
    ScopedStackHeap(std::uint32_t initialSize, std::uint32_t growSize)
        : heap(tzkStackHeapCreate(initialSize, growSize)) {}
    ~ScopedStackHeap() { tzkStackHeapDestroy(heap); }
    operator TZKStackHeap() const { return heap; }
};

unsigned char* Take(TZKStackHeap heap, std::uint32_t size) {
    return static_cast<unsigned char*>(tzkStackHeapAllocate(heap, size));
}

}  // namespace

TEST(StackHeap, CreationRoundsTheFirstChunkAndDefaultsTheGrowSize) {
    // Sizes include the 32-byte header and round up to 4096: 5000 becomes 8192, leaving 8160
    // usable. Zero selects 0x10000 for either size, while a grow size of 123 is stored unrounded.
    const struct {
        std::uint32_t initial, grow;
        std::uint32_t capacity, growSize;
    } cases[] = {{0, 0, 0x10000 - 32, 0x10000}, {1, 123, 4096 - 32, 123}, {5000, 0x2000, 8192 - 32, 0x2000}};
    for (const auto& c : cases) {
        ScopedStackHeap heap(c.initial, c.grow);
        ASSERT_NE(heap.heap, nullptr);
        EXPECT_EQ(heap.heap->capacity, c.capacity);
        EXPECT_EQ(heap.heap->growSize, c.growSize);
        EXPECT_EQ(heap.heap->current, heap.heap);
        EXPECT_EQ(Take(heap, 1), reinterpret_cast<unsigned char*>(heap.heap) + 32);
    }
    SystemOutOfMemory outOfMemory;
    EXPECT_EQ(tzkStackHeapCreate(0, 0), nullptr);
}

TEST(StackHeap, AllocationsAreSixteenByteAlignedAndFollowEachOther) {
    // A request of 0 returns the current position without advancing, so the next block shares its
    // address.
    const struct { std::uint32_t size, advance; } cases[] = {{0, 0}, {1, 16}, {16, 16}, {17, 32}, {100, 112}};
    for (const auto& c : cases) {
        ScopedStackHeap heap(4096, 0);
        unsigned char* a = Take(heap, c.size);
        unsigned char* b = Take(heap, 1);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u) << c.size;
        EXPECT_EQ(b - a, static_cast<std::ptrdiff_t>(c.advance)) << c.size;
    }
}

TEST(StackHeap, FullChunkIsFollowedByANewOne) {
    ScopedStackHeap heap(4096, 8192);
    unsigned char* a = Take(heap, 4000);
    std::memset(a, 1, 4000);
    unsigned char* b = Take(heap, 100);  // 4000 + 112 exceeds the 4064 bytes of the first chunk
    TZKStackHeapChunk* second = heap.heap->current;
    ASSERT_NE(second, heap.heap);
    EXPECT_EQ(heap.heap->next, second);
    EXPECT_EQ(second->capacity, 8192u - 32);
    EXPECT_EQ(b, second->Data());
    EXPECT_EQ(a[3999], 1);  // earlier memory stays where it was

    // A request larger than the grow size gets a chunk of its own size.
    unsigned char* c = Take(heap, 20000);
    TZKStackHeapChunk* third = heap.heap->current;
    EXPECT_EQ(second->next, third);
    // 20000 + 32 = 20032 bytes, which rounds up to 20480.
    EXPECT_EQ(third->capacity, 20480u - 32);
    EXPECT_EQ(c, third->Data());
    std::memset(c, 2, 20000);
}

TEST(StackHeap, LeaveRollsBackOnlyWithinTheCurrentChunk) {
    ScopedStackHeap heap(4096, 4096);
    unsigned char* a1 = Take(heap, 1000);
    unsigned char* a2 = Take(heap, 1000);
    tzkStackHeapLeave(heap, a2);
    // Getting a2 again shows that leaving to a pointer releases the block that starts there, not
    // just what follows it.
    EXPECT_EQ(Take(heap, 16), a2);
    // Misaligned or beyond the used part: nothing changes.
    for (unsigned char* ignored : {a2 + 8, a2 + 64, static_cast<unsigned char*>(nullptr)})
        tzkStackHeapLeave(heap, ignored);
    EXPECT_EQ(Take(heap, 16), a2 + 16);

    unsigned char* b = Take(heap, 4000);  // a new chunk
    tzkStackHeapLeave(heap, a1);          // the earlier chunk is out of reach
    EXPECT_EQ(Take(heap, 16), b + 4000);
    tzkStackHeapLeave(heap, b);
    EXPECT_EQ(Take(heap, 16), b);
}

TEST(StackHeap, FreeKeepsTheFirstChunkEmpty) {
    ScopedStackHeap heap(4096, 4096);
    unsigned char* first = Take(heap, 100);
    // Each 4000-byte request needs its own chunk, as 112 or 4000 bytes are already used out of
    // 4064.
    for (int i = 0; i < 4; ++i) ASSERT_NE(Take(heap, 4000), nullptr);
    ASSERT_NE(heap.heap->next, nullptr);
    tzkStackHeapFree(heap);
    EXPECT_EQ(heap.heap->next, nullptr);
    EXPECT_EQ(heap.heap->current, heap.heap);
    EXPECT_EQ(Take(heap, 16), first);
}

TEST(StackHeap, NoMemoryForANewChunkGivesNullAndChangesNothing) {
    ScopedStackHeap heap(4096, 4096);
    unsigned char* a = Take(heap, 1000);
    {
        SystemOutOfMemory outOfMemory;
        EXPECT_EQ(Take(heap, 4000), nullptr);
        // Rounding this size up to 16 would wrap to 0 in 32 bits, so it must not pass as an empty
        // request.
        EXPECT_EQ(Take(heap, 0xFFFFFFFFu), nullptr);
    }
    EXPECT_EQ(heap.heap->current, heap.heap);
    EXPECT_EQ(Take(heap, 16), a + 1008);
    // Memory is available again here, so the size alone causes the null: adding the 32-byte header
    // exceeds 32 bits.
    EXPECT_EQ(Take(heap, 0xFFFFFFF0u), nullptr);  // no chunk can be that large
}
