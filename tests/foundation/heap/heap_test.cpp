/*
 * Exercises the heap one behaviour at a time with sizes picked so that chunk layout, free bytes
 * and block addresses can be predicted. A new block is cut from the end of a free block, so blocks
 * allocated in a row lie at falling addresses, and small live blocks between them keep freed
 * neighbours from merging. Scoped helpers replace the surroundings: they answer the out-of-memory
 * dialog or hook and set the global flags, and undo this when they go. CheckHeapStructure closes
 * many tests to show that the bookkeeping still agrees.
 */
#include "foundation/heap/heap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "tests/foundation/heap/heap_walk.h"
#include "tests/foundation/heap/system_memory.h"
#include "tests/support/debug_capture.h"

namespace {

constexpr const char* kInvalidBlockPrefix = "TZK 解放済みか、このヒープのものではないメモリブロックです : ";

// Owns the heap and destroys it at the end of the scope. It must not be copied, since both copies
// would destroy the same heap. A child has to be declared after its parent so that it is destroyed
// first.
struct ScopedHeap {
    TZKHeap heap;
    ScopedHeap(std::uint32_t initialSize, std::uint32_t chunkSize, std::uint32_t flags = kHeapNoLock,
               TZKHeap parent = nullptr)
        : heap(tzkHeapCreate(initialSize, chunkSize, flags, parent)) {}
    ~ScopedHeap() { tzkHeapDestroy(heap); }
    operator TZKHeap() const { return heap; }
};

// Fills the bytes asked for, not the rounded payload, and returns null unfilled when the
// allocation fails.
unsigned char* Filled(TZKHeap heap, std::uint32_t size, int fill, std::uint32_t flags = 0) {
    auto* p = static_cast<unsigned char*>(tzkHeapAllocate(heap, size, flags));
    if (p != nullptr) std::memset(p, fill, size);
    return p;
}

// Checks the half-open range from `from` up to but not including `to`; an empty range counts as a
// match.
bool AllBytesAre(const unsigned char* p, std::size_t from, std::size_t to, int value) {
    for (std::size_t i = from; i < to; ++i) {
        if (p[i] != value) return false;
    }
    return true;
}

// Answers the out-of-memory dialog and remembers what it showed.
struct DialogCall {
    std::string caption, text;
    int buttons;
};
// Registers its own address with the responder, so the object has to stay where it is until its
// destructor removes the registration.
class DialogAnswers {
public:
    explicit DialogAnswers(std::deque<int> answers) : answers_(std::move(answers)) {
        platform::SetMessageBoxResponder(&DialogAnswers::Respond, this);
    }
    ~DialogAnswers() { platform::SetMessageBoxResponder(nullptr, nullptr); }
    std::vector<DialogCall> calls;

private:
    static int Respond(const char* caption, const char* text, int buttons, void* user) {
        auto* self = static_cast<DialogAnswers*>(user);
        self->calls.push_back({caption, text, buttons});
        // Once the script is used up the answer is No, so a heap that asks more often than
        // expected gives up instead of looping.
        if (self->answers_.empty()) return platform::kIdNo;
        const int answer = self->answers_.front();
        self->answers_.pop_front();
        return answer;
    }
    std::deque<int> answers_;
};

// Installs the out-of-memory hook, answering from a script and recording the retry counts.
std::deque<std::int32_t> g_hookAnswers;
// The hook receives nothing but the retry count, and the lambda installed below captures nothing,
// so script and record live in globals. Just one HookAnswers can be active at a time.
std::vector<std::int32_t> g_hookRetries;
class HookAnswers {
public:
    explicit HookAnswers(std::deque<std::int32_t> answers) {
        g_hookAnswers = std::move(answers);
        g_hookRetries.clear();
        tzkHeapHookNoMemory([](std::int32_t retries) {
            g_hookRetries.push_back(retries);
            // An exhausted script answers 1, which makes the heap give up.
            const std::int32_t answer = g_hookAnswers.empty() ? 1 : g_hookAnswers.front();
            if (!g_hookAnswers.empty()) g_hookAnswers.pop_front();
            return answer;
        });
    }
    ~HookAnswers() { tzkHeapHookNoMemory(nullptr); }
};

// Puts the previous global flags back at the end of the scope, so a test cannot change the
// behaviour of later ones.
class GlobalFlags {
public:
    explicit GlobalFlags(std::uint32_t flags) : saved_(tzkHeapGetGlobalFlag()) {
        tzkHeapSetGlobalFlag(flags);
    }
    ~GlobalFlags() { tzkHeapSetGlobalFlag(saved_); }

private:
    std::uint32_t saved_;
};

}  // namespace

// --- Allocation -----------------------------------------------------------------------------

TEST(HeapAllocate, RequestsRoundUpToEightBytes) {
    // Zero for both sizes selects the defaults. A request of 0 still yields a usable block of 8
    // bytes, and 9 rounds up to 16.
    ScopedHeap heap(0, 0);
    const struct {
        std::uint32_t request, length;
    } cases[] = {{0, 8}, {1, 8}, {8, 8}, {9, 16}, {100, 104}, {4000, 4000}};
    for (const auto& c : cases) {
        void* p = tzkHeapAllocate(heap, c.request, 0);
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u) << c.request;
        EXPECT_EQ(tzkHeapGetLength(heap, p), static_cast<std::int32_t>(c.length)) << c.request;
        // Writes the whole rounded payload; if those bytes were not the block's own, the structure
        // check at the end would find a damaged neighbour.
        std::memset(p, 0x5A, c.length);
    }
    EXPECT_EQ(CheckHeapStructure(heap), "");
}

TEST(HeapAllocate, ExactFitIsPassedOverAndBlocksTooSmallToSplitAreTakenWhole) {
    // The free list holds the first block (24 bytes), a (64), b, c (256); the request is 64.
    const struct {
        std::uint32_t bSize;
        bool whole;
    } cases[] = {{72, true}, {88, true}, {96, false}};
    for (const auto& k : cases) {
        ScopedHeap heap(4096, 0x10000);
        unsigned char* c = Filled(heap, 256, 1);
        Filled(heap, 8, 2);
        unsigned char* b = Filled(heap, k.bSize, 3);
        Filled(heap, 8, 4);
        unsigned char* a = Filled(heap, 64, 5);
        Filled(heap, 8, 6);
        // Leaves the first block 24 bytes: the 32 held back are 24 of payload plus the 8-byte
        // header of the new block. That is too little for the request of 64, so the search has to
        // move on to the freed blocks.
        ASSERT_NE(Filled(heap, heap.heap->FirstBlock()->PayloadSize() - 32, 7), nullptr);
        ASSERT_EQ(heap.heap->FirstBlock()->PayloadSize(), 24u);
        // Freed between live neighbours, each stays a block of its own; the last freed comes first.
        tzkHeapFree(heap, c, 0);
        tzkHeapFree(heap, b, 0);
        tzkHeapFree(heap, a, 0);

        unsigned char* taken = static_cast<unsigned char*>(tzkHeapAllocate(heap, 64, 0));
        // The 64-byte block is passed over although it fits exactly. Splitting 88 would leave 88 -
        // 64 - 8 = 16 bytes, so it is taken whole; splitting 96 leaves 24, and the new block
        // starts at b + 32.
        EXPECT_EQ(taken, k.whole ? b : b + k.bSize - 64) << k.bSize;
        EXPECT_EQ(tzkHeapGetLength(heap, taken), k.whole ? static_cast<std::int32_t>(k.bSize) : 64)
            << k.bSize;
        // c is large enough to split: the new block comes off its end.
        EXPECT_EQ(tzkHeapAllocate(heap, 64, 0), c + 256 - 64);
        // The front part of c stays free with 256 - 64 - 8 = 184 bytes, the 8 being the header of
        // the block cut off.
        EXPECT_EQ(HeaderOfPayload(c)->PayloadSize(), 256u - 64 - 8);  // still free
        EXPECT_EQ(HeapChunks(heap).size(), 1u);
        EXPECT_EQ(CheckHeapStructure(heap), "");
    }
}

TEST(HeapAllocate, WalkEndsWhenTheFreeBytesLeftCannotHoldTheRequest) {
    ScopedHeap heap(4096, 0x10000);
    // A block of 72 bytes would serve a request of 64, as the test above shows. It lies at the end
    // of the chunk, behind the first block in the free list.
    unsigned char* fit = Filled(heap, 72, 1);
    Filled(heap, 8, 2);
    ASSERT_NE(Filled(heap, heap.heap->FirstBlock()->PayloadSize() - 32, 3), nullptr);
    tzkHeapFree(heap, fit, 0);
    // 24 + 72 free bytes less 32, less the first block's 24, leave 40: below 64, so the block that
    // would fit is never looked at, and the chunk's hint drops to 40.
    void* p = tzkHeapAllocate(heap, 64, 0);
    EXPECT_NE(p, fit);
    EXPECT_EQ(HeapChunks(heap).size(), 2u);
    EXPECT_EQ(heap.heap->largestFreeHint, 40u);
    EXPECT_EQ(CheckHeapStructure(heap), "");
}

TEST(HeapAllocate, LargeRequestGetsItsOwnChunkAtTheEndOfTheChain) {
    // The limit is half the default chunk size of 0x10000: 0x7FF8 still comes from an ordinary
    // chunk, 0x8000 does not.
    const struct {
        std::uint32_t request;
        bool ownChunk;
    } cases[] = {{0x7FF8, false}, {0x8000, true}, {0x8001, true}};
    for (const auto& c : cases) {
        ScopedHeap heap(0x10000, 0x10000);
        void* p = tzkHeapAllocate(heap, c.request, 0);
        ASSERT_NE(p, nullptr);
        const auto chunks = HeapChunks(heap);
        EXPECT_EQ(chunks.size(), c.ownChunk ? 2u : 1u) << c.request;
        if (!c.ownChunk) continue;
        EXPECT_EQ(chunks[1]->freeList, nullptr);
        // For 0x8000 this is 32768 + 128 = 32896, rounded up to nine pages or 36864. The block
        // receives the whole rest, 36864 - 128 = 36736 bytes, not just what was asked for.
        EXPECT_EQ(chunks[1]->chunkSize, RoundUp(c.request + 128, 4096));
        EXPECT_EQ(tzkHeapGetLength(heap, p), static_cast<std::int32_t>(chunks[1]->chunkSize - 128));
        // These 32 bytes, the 88 bytes before them and the 8-byte header of the large block make
        // up the 128 bytes of overhead.
        EXPECT_EQ(chunks[1]->FirstBlock()->PayloadSize(), 32u);
    }
}

TEST(HeapAllocate, LargeChunksStayBehindOrdinaryOnesAndGoBackWhenFreed) {
    ScopedHeap heap(4096, 0x10000);
    void* large = tzkHeapAllocate(heap, 0x8000, 0);
    // Takes 3904 + 8 of the head's 4008 bytes. The 96 left over cannot serve the next request, and
    // 0x7000 is below the limit for a chunk of its own.
    void* fillHead = tzkHeapAllocate(heap, 3900, 0);
    void* second = tzkHeapAllocate(heap, 0x7000, 0);  // needs a new ordinary chunk
    ASSERT_TRUE(large && fillHead && second);
    auto chunks = HeapChunks(heap);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_TRUE(chunks[1]->Contains(second));
    EXPECT_TRUE(chunks[2]->Contains(large));
    EXPECT_EQ(heap.heap->lastChunk, chunks[2]);
    EXPECT_EQ(CheckHeapStructure(heap), "");

    // A large chunk is not kept as a spare; it leaves the chain at once, and lastChunk has to step
    // back to the chunk before it.
    tzkHeapFree(heap, large, 0);
    chunks = HeapChunks(heap);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(heap.heap->lastChunk, chunks[1]);
    EXPECT_EQ(CheckHeapStructure(heap), "");
}

TEST(HeapAllocate, RequestsBeyondTheSizeFieldFail) {
    ScopedHeap heap(0, 0);
    // From 0xFFFFFFF9 upwards, rounding to a multiple of 8 would wrap around to 0 in 32 bits, so
    // such requests must be refused and not end up as tiny blocks.
    for (std::uint32_t request : {0x3FFFFF59u, 0x40000000u, 0xFFFFFFF9u, 0xFFFFFFFFu}) {
        EXPECT_EQ(tzkHeapAllocate(heap, request, 0), nullptr) << request;
    }
    // The largest request still fits (the memory is reserved, never touched).
    void* largest = tzkHeapAllocate(heap, 0x3FFFFF58u, 0);
    ASSERT_NE(largest, nullptr);
    // 0x3FFFFF58 + 128 is 0x3FFFFFD8, which rounds up to a chunk of 0x40000000 bytes; less 128
    // that leaves 0x3FFFFF80.
    EXPECT_EQ(tzkHeapGetLength(heap, largest), 0x3FFFFF80);
    tzkHeapFree(heap, largest, 0);
    EXPECT_EQ(HeapChunks(heap).size(), 1u);
}

TEST(HeapCreate, SizesRoundToPagesAndOversizedHeapsAreRefused) {
    const struct {
        std::uint32_t initial, chunk;
        std::uint32_t chunkSize, defaultChunkSize;
    } cases[] = {{0, 0, 0x10000, 0x10000}, {1, 0x2000, 4096, 0x2000}, {4097, 3, 8192, 3}};
    // The initial size is rounded up to a page, 4097 becoming 8192, while the default chunk size
    // is stored as given, even a 3. Zero stands for 0x10000 in both.
    for (const auto& c : cases) {
        ScopedHeap heap(c.initial, c.chunk);
        ASSERT_NE(heap.heap, nullptr);
        EXPECT_EQ(heap.heap->chunkSize, c.chunkSize);
        EXPECT_EQ(heap.heap->defaultChunkSize, c.defaultChunkSize);
        EXPECT_EQ(heap.heap->freeBytes, c.chunkSize - 88);
        // The top four bits are flags and the rest is the payload in units of 4 bytes: a 4096-byte
        // chunk has 4008 free bytes, stored as 1002.
        EXPECT_EQ(heap.heap->FirstBlock()->word, 0xF0000000u | (c.chunkSize - 88) / 4);
    }
    // Rounding 0xFFFFFFFF up to a page would wrap to 0 in 32 bits, so creation has to fail here.
    EXPECT_EQ(tzkHeapCreate(0xFFFFFFFFu, 0, 0, nullptr), nullptr);
    EXPECT_EQ(tzkHeapCreate(0, 0x40001000u, 0, nullptr), nullptr);
}

// --- Freeing and the chain of chunks -------------------------------------------------------

TEST(HeapFree, EmptiedChunkWaitsAfterTheHeadAndReplacesAnOlderSpare) {
    ScopedHeap heap(4096, 0x10000);
    ASSERT_NE(tzkHeapAllocate(heap, 3900, 0), nullptr);  // the head is full
    // Below 0x8000, so an ordinary chunk serves it. Such a chunk offers 65448 bytes; two blocks
    // take 30008 each with their headers and leave 5432, too little for a third.
    void* y = tzkHeapAllocate(heap, 30000, 0);
    void* y2 = tzkHeapAllocate(heap, 30000, 0);
    void* z = tzkHeapAllocate(heap, 30000, 0);  // no room left: a new chunk after the head
    auto chunks = HeapChunks(heap);
    ASSERT_EQ(chunks.size(), 3u);
    TZKHeapChunk* older = chunks[2];
    TZKHeapChunk* newer = chunks[1];
    ASSERT_TRUE(older->Contains(y) && older->Contains(y2) && newer->Contains(z));

    // With both blocks gone the older chunk is empty, but it is kept as a spare directly behind
    // the head, ahead of the newer one.
    tzkHeapFree(heap, y2, 0);
    tzkHeapFree(heap, y, 0);
    EXPECT_EQ(HeapChunks(heap), (std::vector<TZKHeapChunk*>{heap.heap, older, newer}));
    EXPECT_TRUE(IsEmptyChunk(older));

    // Now the newer chunk is empty as well. It becomes the spare and the older one leaves the
    // chain, so a single spare remains.
    tzkHeapFree(heap, z, 0);
    EXPECT_EQ(HeapChunks(heap), (std::vector<TZKHeapChunk*>{heap.heap, newer}));
    EXPECT_TRUE(IsEmptyChunk(newer));
    EXPECT_EQ(CheckHeapStructure(heap), "");
}

TEST(HeapFree, ChunkWithMoreFreeBytesMovesOnePlaceTowardsTheHead) {
    ScopedHeap heap(4096, 0x10000);
    ASSERT_NE(tzkHeapAllocate(heap, 3900, 0), nullptr);
    void* y = tzkHeapAllocate(heap, 30000, 0);
    ASSERT_NE(tzkHeapAllocate(heap, 30000, 0), nullptr);
    ASSERT_NE(tzkHeapAllocate(heap, 30000, 0), nullptr);
    ASSERT_NE(tzkHeapAllocate(heap, 30000, 0), nullptr);
    auto chunks = HeapChunks(heap);
    ASSERT_EQ(chunks.size(), 3u);
    ASSERT_TRUE(chunks[2]->Contains(y));

    // Both chunks behind the head had 5432 free bytes. This one rises to 35432 and overtakes its
    // neighbour, so lastChunk must follow to the other chunk.
    tzkHeapFree(heap, y, 0);
    EXPECT_EQ(HeapChunks(heap), (std::vector<TZKHeapChunk*>{heap.heap, chunks[2], chunks[1]}));
    EXPECT_EQ(heap.heap->lastChunk, chunks[1]);
    EXPECT_EQ(CheckHeapStructure(heap), "");
}

TEST(HeapFree, NeighboursMergeAndTheMergedHeaderIsWiped) {
    ScopedHeap heap(4096, 0x10000);
    unsigned char* last = Filled(heap, 64, 1);
    unsigned char* middle = Filled(heap, 64, 2);
    unsigned char* front = Filled(heap, 64, 3);
    const std::uint32_t freeBefore = heap.heap->freeBytes;
    // Both neighbours are live, so nothing merges and just the payload of 64 is gained; the header
    // stays in use.
    tzkHeapFree(heap, middle, 0);
    EXPECT_EQ(heap.heap->freeBytes, freeBefore + 64);
    // Merging also frees the header between the two blocks, hence the extra 8 bytes.
    tzkHeapFree(heap, last, 0);  // joins middle: one free block of 64 + 8 + 64
    EXPECT_EQ(heap.heap->freeBytes, freeBefore + 64 + 8 + 64);
    // The header inside the merged block is cleared, so the old address of `last` no longer leads
    // to something that looks like a block.
    EXPECT_EQ(HeaderOfPayload(last)->word, 0u);
    tzkHeapFree(heap, front, 0);  // joins the first block and what follows
    // The chunk is back at its initial 4008 bytes, the headers in between having been won back
    // too.
    EXPECT_EQ(heap.heap->freeBytes, 4096u - 88);
    EXPECT_TRUE(IsEmptyChunk(heap.heap));
    EXPECT_EQ(CheckHeapStructure(heap), "");
}

TEST(HeapFree, ReleasedChunksAreForgottenEvenWhenTheirMemoryServesAnotherHeap) {
    ScopedHeap heap(4096, 0x10000);
    // Large blocks have chunks of their own, returned to the system as soon as they are freed;
    // the system is free to hand the same pages to the other heap's chunks.
    std::vector<void*> large;
    for (int i = 0; i < 8; ++i) large.push_back(tzkHeapAllocate(heap, 0x9000, 0));
    for (void* block : large) tzkHeapFree(heap, block, 0);
    ASSERT_EQ(HeapChunks(heap).size(), 1u);
    std::deque<ScopedHeap> others;
    // 0x9000 + 128 rounds up to 0xA000, so these heads have the same size as the chunks just
    // released, which makes it likely that their pages are used again.
    for (int i = 0; i < 8; ++i) others.emplace_back(0xA000, 0x10000);
    for (const ScopedHeap& other : others) {
        unsigned char* foreign = Filled(other, 64, 7);
        DebugCapture capture;
        // The address may lie where a chunk of `heap` used to be. It must still be reported as
        // foreign, and the other heap must keep its block.
        tzkHeapFree(heap, foreign, 0);
        EXPECT_EQ(capture.Text().rfind(std::string(kInvalidBlockPrefix) + "tzkHeapFree (", 0), 0u);
        EXPECT_EQ(tzkHeapGetLength(other, foreign), 64);
        EXPECT_EQ(CheckHeapStructure(other), "");
    }
    EXPECT_EQ(CheckHeapStructure(heap), "");
}

// --- Reallocation --------------------------------------------------------------------------

TEST(HeapReallocate, ShrinkingTheLastBlockOfAChunk) {
    // A block moves when the new size is at most a sixteenth of the default chunk size: the limit
    // is 4096 for 0x10000, so 4104 stays, and 8192 for 0x20000, so 8000 moves.
    const struct {
        std::uint32_t defaultChunkSize, newSize;
        bool moves;
    } cases[] = {{0x10000, 200, true},   {0x10000, 256, true},   {0x10000, 1000, true}, {0x10000, 4096, true},
                 {0x10000, 4104, false}, {0x10000, 8000, false}, {0x20000, 8000, true}};
    for (const auto& c : cases) {
        ScopedHeap heap(0x10000, c.defaultChunkSize);
        unsigned char* p = Filled(heap, 10000, 0x3C);
        // The first allocation of a new chunk is cut from its end, so no block follows that could
        // take the tail.
        ASSERT_TRUE(HeaderOfPayload(p)->Is(kBlockLast));
        auto* q = static_cast<unsigned char*>(tzkHeapReallocate(heap, p, c.newSize, 0));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q != p, c.moves) << c.newSize;
        // A block that stays keeps its full 10000 bytes, as there is no free block behind it to
        // receive the rest.
        EXPECT_EQ(tzkHeapGetLength(heap, q),
                  c.moves ? static_cast<std::int32_t>(RoundUp(c.newSize, 8)) : 10000);
        EXPECT_TRUE(AllBytesAre(q, 0, c.newSize, 0x3C)) << c.newSize;
        EXPECT_EQ(CheckHeapStructure(heap), "") << c.newSize;
    }
}

TEST(HeapReallocate, ShrinkingBeforeAFreeBlockGivesItTheTail) {
    ScopedHeap heap(4096, 0x10000);
    // Allocated first and so lying behind `block`; `guard`, allocated last, lies before it and is
    // followed by a live block.
    unsigned char* follower = Filled(heap, 1000, 1);
    unsigned char* block = Filled(heap, 1000, 2);
    unsigned char* guard = Filled(heap, 504, 3);
    tzkHeapFree(heap, follower, 0);
    const std::uint32_t freeBefore = heap.heap->freeBytes;

    EXPECT_EQ(tzkHeapReallocate(heap, block, 200, 0), block);
    EXPECT_EQ(tzkHeapGetLength(heap, block), 200);
    // The free block's header moves forward by 800 bytes. No header is added or removed, so the
    // gain is exactly 1000 - 200.
    EXPECT_EQ(heap.heap->freeBytes, freeBefore + 800);
    EXPECT_TRUE(AllBytesAre(block, 0, 200, 2));
    EXPECT_EQ(CheckHeapStructure(heap), "");

    // Before a live block nothing can be given back: the block keeps its size.
    EXPECT_EQ(tzkHeapReallocate(heap, guard, 100, 0), guard);
    EXPECT_EQ(tzkHeapGetLength(heap, guard), 504);
    EXPECT_EQ(CheckHeapStructure(heap), "");
}

TEST(HeapReallocate, GrowingIntoTheFollowingFreeBlockOrElsewhere) {
    const struct {
        std::uint32_t newSize;
        bool inPlace;
        std::int32_t length;
    } cases[] = {
        {400, true, 400},    // 200 more bytes, less than half of the free 1008: the free block is cut
        {704, true, 1216},   // exactly half: the free block is taken whole
        {1216, true, 1216},  // exactly the room there is
        {1224, false, 1224},
    };
    // The block can grow in place to 200 + 8 + 1008 = 1216 bytes: its own payload, the header of
    // the free block behind it and that block's payload. A request of 1224 has to move.
    for (const auto& c : cases) {
        ScopedHeap heap(8192, 0x10000);
        unsigned char* follower = Filled(heap, 1008, 1);
        unsigned char* block = Filled(heap, 200, 2);
        Filled(heap, 8, 3);
        tzkHeapFree(heap, follower, 0);
        const std::uint32_t freeBefore = heap.heap->freeBytes;

        auto* grown = static_cast<unsigned char*>(tzkHeapReallocate(heap, block, c.newSize, 0));
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(grown == block, c.inPlace) << c.newSize;
        EXPECT_EQ(tzkHeapGetLength(heap, grown), c.length) << c.newSize;
        EXPECT_TRUE(AllBytesAre(grown, 0, 200, 2)) << c.newSize;
        if (c.inPlace) {
            // Taking the free block whole costs 1008 free bytes although the block grows by 1016,
            // because the swallowed header was not counted as free. Cutting it costs just the 200
            // bytes gained.
            EXPECT_EQ(heap.heap->freeBytes, freeBefore - (c.length == 1216 ? 1008 : c.length - 200));
        }
        EXPECT_EQ(CheckHeapStructure(heap), "") << c.newSize;
    }
}

TEST(HeapReallocate, NullAllocatesAndTheSameSizeKeepsTheBlock) {
    ScopedHeap heap(0, 0);
    void* p = tzkHeapReallocate(heap, nullptr, 20, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(tzkHeapGetLength(heap, p), 24);
    // The heap compares rounded sizes: 17 rounds up to 24, which the block already has.
    EXPECT_EQ(tzkHeapReallocate(heap, p, 17, 0), p);
    EXPECT_EQ(tzkHeapReallocate(heap, p, 24, 0), p);
}

TEST(HeapReallocate, FailedMoveLeavesTheOldBlockValid) {
    ScopedHeap heap(4096, 0x10000);
    unsigned char* p = Filled(heap, 3000, 0x77);
    // The head has 1000 bytes left, so growing to 6000 needs a new chunk, which the system now
    // refuses. The caller must be able to go on using the old block after the null return.
    SystemOutOfMemory outOfMemory;
    EXPECT_EQ(tzkHeapReallocate(heap, p, 6000, kHeapSilent), nullptr);
    EXPECT_EQ(tzkHeapGetLength(heap, p), 3000);
    EXPECT_TRUE(AllBytesAre(p, 0, 3000, 0x77));
    EXPECT_EQ(CheckHeapStructure(heap), "");
}

// --- Zero fill -----------------------------------------------------------------------------

TEST(HeapZeroFill, AllocationAndGrowthAreZeroWhereverTheFlagComesFrom) {
    enum Source { kHeapFlag, kGlobalFlag, kCallFlag };
    // The flag may sit on the heap, in the global flags or on the single call; one of the three is
    // enough.
    for (Source source : {kHeapFlag, kGlobalFlag, kCallFlag}) {
        ScopedHeap heap(8192, 0x10000, kHeapNoLock | (source == kHeapFlag ? kHeapZeroFill : 0));
        GlobalFlags global(source == kGlobalFlag ? kHeapZeroFill : 0);
        const std::uint32_t call = source == kCallFlag ? kHeapZeroFill : 0;
        // Dirty the whole chunk first, then give it back.
        tzkHeapFree(heap, Filled(heap, 8000, 0xEE), 0);

        unsigned char* follower = static_cast<unsigned char*>(tzkHeapAllocate(heap, 1000, call));
        ASSERT_TRUE(AllBytesAre(follower, 0, 1000, 0)) << source;
        std::memset(follower, 0xEE, 1000);
        auto* block = static_cast<unsigned char*>(tzkHeapAllocate(heap, 200, call));
        ASSERT_TRUE(AllBytesAre(block, 0, 200, 0)) << source;
        std::memset(block, 0x11, 200);
        tzkHeapAllocate(heap, 8, call);
        tzkHeapFree(heap, follower, 0);

        // The growth of 200 bytes is cut from the 1000 freed behind the block, which hold 0xEE
        // from earlier use, so the gained bytes have to be cleared.
        block = static_cast<unsigned char*>(tzkHeapReallocate(heap, block, 400, call));  // in place
        EXPECT_TRUE(AllBytesAre(block, 0, 200, 0x11)) << source;
        EXPECT_TRUE(AllBytesAre(block, 200, 400, 0)) << source;
        std::memset(block, 0x22, 400);
        // At most 400 + 8 + 800 = 1208 bytes are available in place, so this growth moves the
        // block: 400 bytes are copied and the rest is cleared.
        auto* moved = static_cast<unsigned char*>(tzkHeapReallocate(heap, block, 4000, call));
        ASSERT_NE(moved, block);
        EXPECT_TRUE(AllBytesAre(moved, 0, 400, 0x22)) << source;
        EXPECT_TRUE(AllBytesAre(moved, 400, tzkHeapGetLength(heap, moved), 0)) << source;
        std::memset(moved, 0x33, 4000);
        // Shrinking in place clears what lies beyond the new size.
        EXPECT_EQ(tzkHeapReallocate(heap, moved, 3000, call), moved);
        EXPECT_TRUE(AllBytesAre(moved, 0, 3000, 0x33)) << source;
        EXPECT_TRUE(AllBytesAre(moved, 3000, tzkHeapGetLength(heap, moved), 0)) << source;
    }
}

// --- Parent heaps ---------------------------------------------------------------------------

TEST(HeapParent, ChildChunksComeFromTheParentWhichLivesAsLongAsTheyDo) {
    ScopedHeap grandparent(0x10000, 0x10000);
    TZKHeap parent = tzkHeapCreate(8192, 0x2000, kHeapNoLock, grandparent);
    ASSERT_NE(parent, nullptr);
    // A heap counts 1 for itself and 1 for each chunk that a child has taken from it.
    EXPECT_EQ(grandparent.heap->referenceCount, 2);
    EXPECT_TRUE(grandparent.heap->Contains(parent));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(parent) % 16, 0u);

    TZKHeap child = tzkHeapCreate(4096, 0x1000, kHeapNoLock, parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(parent->referenceCount, 2);
    // A child never makes a large-request chunk: it asks its parent for n + 168 rounded to a page.
    void* big = tzkHeapAllocate(child, 0x2000, 0);
    ASSERT_NE(big, nullptr);
    auto chunks = HeapChunks(child);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_NE(chunks[1]->freeList, nullptr);
    // 0x2000 + 168 = 8360 bytes round up to three pages.
    EXPECT_EQ(chunks[1]->chunkSize, 0x3000u);
    EXPECT_EQ(chunks[1]->parentHeap, parent);
    EXPECT_EQ(parent->referenceCount, 3);

    // Drops the parent's own reference, from 3 to 2. The two chunks of the child keep its memory
    // alive, so reading its fields below is still valid.
    tzkHeapDestroy(parent);  // the child still holds it
    EXPECT_EQ(parent->referenceCount, 2);
    // The count on the parent does not fall here, because the spare chunk still belongs to the
    // child.
    tzkHeapFree(child, big, 0);  // the emptied chunk stays as the child's spare
    EXPECT_EQ(HeapChunks(child).size(), 2u);
    EXPECT_EQ(CheckHeapStructure(parent), "");

    // Releasing the last chunk takes the parent's count to 0, whereupon the parent returns its own
    // memory to the grandparent.
    tzkHeapDestroy(child);  // returns both chunks, then the parent goes too
    EXPECT_EQ(grandparent.heap->referenceCount, 1);
    EXPECT_TRUE(IsEmptyChunk(grandparent.heap));
    EXPECT_EQ(CheckHeapStructure(grandparent), "");
}

// --- Out of memory -------------------------------------------------------------------------

TEST(HeapNoMemory, HookDecidesWhetherToTryAgain) {
    const struct {
        std::deque<std::int32_t> answers;
        int systemFailures;
        bool created;
        std::vector<std::int32_t> retries;
    } cases[] = {
        {{0}, 1, true, {0}},
        {{6, 0}, 2, true, {0, 1}},
        {{0, 6, 7}, -1, false, {0, 1, 2}},
        {{1}, -1, false, {0}},
    };
    // In these rows the answers 0 and 6 bring another attempt, while 1 and 7 give up. The hook
    // receives the number of retries made so far, starting at 0.
    for (const auto& c : cases) {
        // Would answer Yes if asked; the empty call list below shows that the dialog stayed out of
        // it.
        DialogAnswers dialog({platform::kIdYes});
        HookAnswers hook(c.answers);
        SystemOutOfMemory outOfMemory(c.systemFailures);
        TZKHeap heap = tzkHeapCreate(0, 0, 0, nullptr);
        EXPECT_EQ(heap != nullptr, c.created);
        EXPECT_EQ(g_hookRetries, c.retries);
        EXPECT_TRUE(dialog.calls.empty());  // the hook replaces the dialog
        // Rows that create nothing pass null here, which tzkHeapDestroy has to accept.
        tzkHeapDestroy(heap);
    }
}

TEST(HeapNoMemory, SilentFlagFailsAtOnceWithoutTheDialog) {
    enum Source { kHeapFlag, kGlobalFlag, kCallFlag };
    for (Source source : {kHeapFlag, kGlobalFlag, kCallFlag}) {
        ScopedHeap heap(4096, 0x10000, kHeapNoLock | (source == kHeapFlag ? kHeapSilent : 0));
        // Leaves 1000 bytes in the head, so the next 3000 need a new chunk from the system.
        ASSERT_NE(tzkHeapAllocate(heap, 3000, 0), nullptr);
        DialogAnswers dialog({});
        SystemOutOfMemory outOfMemory;
        GlobalFlags global(source == kGlobalFlag ? kHeapSilent : 0);
        EXPECT_EQ(tzkHeapAllocate(heap, 3000, source == kCallFlag ? kHeapSilent : 0), nullptr) << source;
        // Large requests build a chunk of their own, and the flag has to be honoured there as
        // well.
        EXPECT_EQ(tzkHeapAllocate(heap, 0x9000, source == kCallFlag ? kHeapSilent : 0), nullptr) << source;
        EXPECT_TRUE(dialog.calls.empty()) << source;
        EXPECT_EQ(HeapChunks(heap).size(), 1u);
    }
}

TEST(HeapNoMemory, DialogAsksTheUserToTryAgain) {
    const struct {
        std::deque<int> answers;
        bool allocated;
        std::size_t dialogs;
    } cases[] = {{{platform::kIdNo}, false, 1},
                 {{platform::kIdYes}, true, 1},
                 {{platform::kIdYes, platform::kIdYes}, true, 2}};
    for (const auto& c : cases) {
        ScopedHeap heap(4096, 0x10000);
        ASSERT_NE(tzkHeapAllocate(heap, 3000, 0), nullptr);
        DialogAnswers dialog(c.answers);
        // The system fails as many times as dialogs are expected, so after the last Yes the retry
        // succeeds.
        SystemOutOfMemory outOfMemory(static_cast<int>(c.dialogs));
        EXPECT_EQ(tzkHeapAllocate(heap, 3000, 0) != nullptr, c.allocated);
        ASSERT_EQ(dialog.calls.size(), c.dialogs);
        EXPECT_EQ(dialog.calls[0].caption, "◆ TZK メモリアロケーション ◆");
        EXPECT_EQ(dialog.calls[0].text,
                  "メモリ確保に失敗しました。\n他のアプリケーションで使用しているメモリを解放してください。\n"
                  "メモリ確保を再実行しますか？");
        EXPECT_EQ(dialog.calls[0].buttons, platform::kMessageBoxYesNo);
    }
}

TEST(HeapNoMemory, ParentOutOfMemoryFailsTheChild) {
    ScopedHeap parent(4096, 0x1000, kHeapNoLock | kHeapSilent);
    ScopedHeap child(1024, 0x1000, kHeapNoLock | kHeapSilent, parent);
    ASSERT_NE(child.heap, nullptr);
    SystemOutOfMemory outOfMemory;
    // The child's head cannot hold 4000 bytes, so it asks the parent, which in turn needs the
    // system. The failure passes down as null, and the parent's count stays at 2 because no chunk
    // was added.
    EXPECT_EQ(tzkHeapAllocate(child, 4000, 0), nullptr);
    EXPECT_EQ(HeapChunks(child).size(), 1u);
    EXPECT_EQ(parent.heap->referenceCount, 2);
}

// --- Diagnostics ---------------------------------------------------------------------------

TEST(HeapDump, ListsLiveBlocksInAddressOrder) {
    ScopedHeap heap(4096, 0x10000);
    // Allocated first and therefore at the higher address, so the dump lists it after `small`.
    unsigned char* older = static_cast<unsigned char*>(tzkHeapAllocate(heap, 24, 0));
    unsigned char* small = static_cast<unsigned char*>(tzkHeapAllocate(heap, 8, 0));
    unsigned char* freed = Filled(heap, 40, 9);
    for (int i = 0; i < 24; ++i) older[i] = static_cast<unsigned char>(0xA0 + i);
    for (int i = 0; i < 8; ++i) small[i] = static_cast<unsigned char>(i);
    tzkHeapFree(heap, freed, 0);

    char smallLine[128], olderLine[128];
    std::snprintf(smallLine, sizeof smallLine, "block %016llXH (8 bytes) : 00 01 02 03 04 05 06 07\n",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(small)));
    // Just the first 16 bytes of a block are shown, so the 24-byte block ends at AF.
    std::snprintf(olderLine, sizeof olderLine,
                  "block %016llXH (24 bytes) : A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF\n",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(older)));
    const std::string title = "TZK の解放されていないメモリブロックがあります\n";
    const struct {
        std::int32_t maximum;
        std::string text;
    } cases[] = {{10, title + smallLine + olderLine}, {1, title + smallLine}, {0, ""}};
    // The maximum limits the blocks listed, beginning at the lowest address. With 0 even the title
    // is left out.
    for (const auto& c : cases) {
        DebugCapture capture;
        tzkHeapDump(heap, c.maximum);
        EXPECT_EQ(capture.Text(), c.text) << c.maximum;
    }
}

TEST(HeapDump, FreeingTheGlobalHeapDumpsLeaksAndForgetsIt) {
    TZKHeap global = tzkGetGlobalHeap();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(tzkGetGlobalHeap(), global);
    void* leaked = tzkHeapAllocate(nullptr, 16, 0);
    ASSERT_TRUE(global->Contains(leaked));
    {
        DebugCapture capture;
        // The leaked block is destroyed along with the heap, so `leaked` and `global` must not be
        // used after this.
        tzkFreeGlobalHeap();
        EXPECT_NE(capture.Text().find("TZK の解放されていないメモリブロックがあります\n"), std::string::npos);
        EXPECT_NE(capture.Text().find("(16 bytes) :"), std::string::npos);
    }
    // The stored pointer has to be null again, or the next tzkGetGlobalHeap would hand out the
    // destroyed heap.
    EXPECT_EQ(SetGlobalHeap(nullptr), nullptr);
    TZKHeap fresh = tzkGetGlobalHeap();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(SetGlobalHeap(nullptr), fresh);  // returns the previous pointer
    // Puts the new heap back so that it is not lost and later users of the global heap find it.
    EXPECT_EQ(SetGlobalHeap(fresh), nullptr);
}

TEST(HeapVerify, DamagedChainIsReportedAndTheHeapWorksAgainWhenMended) {
    ScopedHeap heap(4096, 0x10000);
    ASSERT_NE(tzkHeapAllocate(heap, 3900, 0), nullptr);
    ASSERT_NE(tzkHeapAllocate(heap, 3900, 0), nullptr);
    ASSERT_NE(tzkHeapAllocate(heap, 0x9000, 0), nullptr);
    const auto chunks = HeapChunks(heap);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(tzkVerifyHeapChain(heap), 0);

    // Covers the backward links and the tail pointer. The forward links stay whole, so the chain
    // can still be walked while it is damaged.
    TZKHeapChunk** fields[] = {&chunks[1]->previous, &chunks[2]->previous, &heap.heap->lastChunk,
                               &heap.heap->previous};
    for (TZKHeapChunk** field : fields) {
        // The wrong value is a real chunk of the same heap, so the check has to compare links and
        // cannot rely on finding a bad pointer. The old value must return before the scope ends,
        // because destroying the heap needs a sound chain.
        TZKHeapChunk* saved = *field;
        *field = chunks[1] == saved ? chunks[2] : chunks[1];
        DebugCapture capture;
        EXPECT_EQ(tzkVerifyHeapChain(heap), 1);
        EXPECT_EQ(capture.Text(), "TZK ヒープのチャンクチェーンが壊れています\n");
        *field = saved;
        EXPECT_EQ(tzkVerifyHeapChain(heap), 0);
    }
}

// --- Addresses that are no live block --------------------------------------------------------

TEST(HeapInvalidAddress, IsReportedAndChangesNothing) {
    ScopedHeap heap(8192, 0x10000);
    ScopedHeap other(4096, 0x10000);
    unsigned char* tail = Filled(heap, 64, 1);
    unsigned char* merged = Filled(heap, 64, 2);
    unsigned char* live = Filled(heap, 64, 3);
    unsigned char* lone = Filled(heap, 64, 4);
    Filled(heap, 64, 5);
    tzkHeapFree(heap, lone, 0);  // stays a free block of its own
    tzkHeapFree(heap, merged, 0);
    tzkHeapFree(heap, tail, 0);  // merges into the free block before it: its header is gone
    // Bytes inside a live block that look like a block header of their own.
    unsigned char* forged = Filled(heap, 64, 6);
    // A size field of 2 stands for 2 * 4 = 8 bytes. The header occupies the first 8 bytes of the
    // payload, so forged + 8 looks like the start of a block and must still be refused.
    const HeapBlockHeader fake{kBlockValid | 2, 8};
    std::memcpy(forged, &fake, sizeof fake);
    std::uint64_t local = 0;
    const struct {
        const char* what;
        void* address;
    } cases[] = {
        {"freed block", lone},
        {"freed block that took in its neighbour", merged},
        {"freed block taken in by its neighbour", tail},
        {"inside a live block", live + 8},
        {"a forged header inside a live block", forged + 8},
        {"misaligned", live + 1},
        {"the chunk's first block", heap.heap->FirstBlock()->Payload()},
        {"another heap's block", tzkHeapAllocate(other, 64, 0)},
        {"no heap at all", &local},
    };
    // Taken once for the whole loop: no row may change the free bytes, so damage from one row also
    // shows in those after it.
    const std::uint32_t freeBefore = heap.heap->freeBytes;
    for (const auto& c : cases) {
        {
            DebugCapture capture;
            tzkHeapFree(heap, c.address, 0);
            // The report must begin with the prefix followed by the name of the function that was
            // called.
            EXPECT_EQ(capture.Text().rfind(std::string(kInvalidBlockPrefix) + "tzkHeapFree (", 0), 0u)
                << c.what;
        }
        {
            DebugCapture capture;
            // A refused reallocation returns null and must not fall back to allocating a new
            // block, which would change the free bytes checked below.
            EXPECT_EQ(tzkHeapReallocate(heap, c.address, 16, 0), nullptr) << c.what;
            EXPECT_EQ(capture.Text().rfind(std::string(kInvalidBlockPrefix) + "tzkHeapReallocate (", 0), 0u)
                << c.what;
        }
        EXPECT_EQ(heap.heap->freeBytes, freeBefore) << c.what;
        EXPECT_EQ(CheckHeapStructure(heap), "") << c.what;
    }
    // Two rows aimed inside this block, at offsets 8 and 1; its contents must have survived them.
    EXPECT_TRUE(AllBytesAre(live, 0, 64, 3));
}

TEST(HeapInvalidAddress, GetLengthRefusesWhatIsNoLiveBlock) {
    ScopedHeap heap(4096, 0x10000);
    unsigned char* freed = Filled(heap, 64, 1);
    unsigned char* live = Filled(heap, 64, 2);
    tzkHeapFree(heap, freed, 0);
    const struct {
        const void* address;
        std::int32_t length;
    } cases[] = {
        {live, 64}, {nullptr, -1}, {live + 1, -1}, {live + 4, -1}, {heap.heap->FirstBlock()->Payload(), -1},
        {freed, -1}};
    // The blocks belong to `heap` although null is passed as the heap, so the length of a live
    // block is found whichever heap it lies in. Addresses that are no live block give -1, null
    // among them.
    for (const auto& c : cases) EXPECT_EQ(tzkHeapGetLength(nullptr, c.address), c.length) << c.address;
}
