/*
 * Recomputes a heap's bookkeeping from its block headers and compares it with what the chunks
 * record, so that tests can check a heap after any series of calls. The chain is verified first,
 * then each chunk is walked block by block and once more along its free list. The outcome is a
 * string: empty when everything agrees, otherwise the first disagreement found. The walks take no
 * lock, so no other thread may change the heap meanwhile.
 */
#include "tests/foundation/heap/heap_walk.h"

#include <set>

std::vector<TZKHeapChunk*> HeapChunks(TZKHeap heap) {
    std::vector<TZKHeapChunk*> chunks;
    for (TZKHeapChunk* chunk = heap; chunk != nullptr; chunk = chunk->next) chunks.push_back(chunk);
    return chunks;
}

bool IsEmptyChunk(TZKHeapChunk* chunk) {
    // The first block is never handed out, so when it is also the last one, the chunk holds no
    // live block.
    return chunk->FirstBlock()->Is(kBlockLast);
}

namespace {

std::string Fault(std::size_t chunk, std::uint32_t offset, const char* what) {
    return "chunk " + std::to_string(chunk) + " offset " + std::to_string(offset) + ": " + what;
}

std::string CheckChunk(TZKHeapChunk* chunk, std::size_t index) {
    std::set<std::uint32_t> freeBlocks;
    std::uint64_t freeBytes = 0;
    std::uint32_t previous = 0;
    bool previousFree = false;
    for (std::uint32_t offset = kHeapChunkHeaderSize;;) {
        // Must come before the header is read, or a bad offset would read beyond the chunk.
        if (offset + kHeapBlockHeaderSize > chunk->chunkSize)
            return Fault(index, offset, "runs past the chunk");
        HeapBlockHeader* block = chunk->BlockAt(offset);
        const bool first = offset == kHeapChunkHeaderSize;
        if (!block->Is(kBlockValid)) return Fault(index, offset, "not valid");
        if (block->Is(kBlockFirst) != first) return Fault(index, offset, "first bit wrong");
        // A block at 200 whose predecessor starts at 160 must hold 40; the first block holds its
        // distance from the chunk's start.
        if (block->back != (first ? kHeapChunkHeaderSize : offset - previous))
            return Fault(index, offset, "back distance");
        if (block->PayloadSize() % 8 != 0) return Fault(index, offset, "payload not a multiple of 8");
        // Summed in 64 bits so that a damaged size cannot wrap around and pass the bounds check.
        const std::uint64_t end = std::uint64_t{offset} + kHeapBlockHeaderSize + block->PayloadSize();
        if (end > chunk->chunkSize) return Fault(index, offset, "ends past the chunk");
        if (block->Is(kBlockFree)) {
            if (previousFree) return Fault(index, offset, "two free blocks side by side");
            freeBytes += block->PayloadSize();
            freeBlocks.insert(offset);
        } else if (first) {
            return Fault(index, offset, "first block handed out");
        }
        if (block->Is(kBlockLast)) {
            if (end != chunk->chunkSize) return Fault(index, offset, "last block ends early");
            break;
        }
        if (end == chunk->chunkSize) return Fault(index, offset, "last bit missing");
        previousFree = block->Is(kBlockFree);
        previous = offset;
        offset = static_cast<std::uint32_t>(end);
    }
    if (freeBytes != chunk->freeBytes) return Fault(index, 0, "free bytes disagree with the free blocks");

    std::set<std::uint32_t> listed;
    std::uint32_t before = 0;
    // Offset 0 ends the list. Each entry is looked up among the walked free blocks before its
    // links are read, and a repeated entry stops a cycle.
    for (std::uint32_t at = kHeapChunkHeaderSize; at != 0; at = chunk->BlockAt(at)->NextFree()) {
        if (!freeBlocks.count(at) || !listed.insert(at).second)
            return Fault(index, at, "listed block not free, or listed twice");
        if (chunk->BlockAt(at)->PreviousFree() != before) return Fault(index, at, "previous link");
        before = at;
    }
    if (listed != freeBlocks) return Fault(index, 0, "a free block is missing from the list");
    // A null freeList marks a large chunk, where only the first block may be free.
    if (chunk->freeList == nullptr && freeBlocks.size() != 1)
        return Fault(index, 0, "large chunk with free blocks");
    return {};
}

}  // namespace

std::string CheckHeapStructure(TZKHeap heap) {
    if (tzkVerifyHeapChain(heap) != 0) return "chain damaged";
    bool largeSeen = false;
    std::size_t index = 0;
    for (TZKHeapChunk* chunk : HeapChunks(heap)) {
        if (chunk->freeList == nullptr) {
            largeSeen = true;
        } else if (largeSeen) {
            return Fault(index, 0, "ordinary chunk behind a large one");
        } else if (chunk->freeList != chunk->FirstBlock()) {
            return Fault(index, 0, "free list does not start at the first block");
        }
        std::string fault = CheckChunk(chunk, index++);
        if (!fault.empty()) return fault;
    }
    return {};
}
