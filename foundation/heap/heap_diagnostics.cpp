// The heap's reports to the debugger output: the list of live blocks and the check of the chain.
#include <algorithm>
#include <cstdio>

#include "foundation/heap/heap_chunk.h"
#include "platform/debug_output.h"

namespace {

constexpr const char* kLiveBlocksTitle = "TZK の解放されていないメモリブロックがあります\n";
constexpr const char* kDamagedChainText = "TZK ヒープのチャンクチェーンが壊れています\n";
constexpr std::uint32_t kDumpedBytes = 16;

// A header that the walk may follow: a valid block that lies wholly inside its chunk.
bool BlockFits(TZKHeapChunk* chunk, HeapBlockHeader* block) {
    const std::uint64_t offset = chunk->OffsetOf(block);
    if (offset + kHeapBlockHeaderSize > chunk->chunkSize || !block->Is(kBlockValid)) return false;
    return offset + kHeapBlockHeaderSize + block->PayloadSize() <= chunk->chunkSize;
}

void DumpBlock(HeapBlockHeader* block) {
    char line[160];
    int length =
        std::snprintf(line, sizeof line, "block %016llXH (%d bytes) :",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(block->Payload())),
                      static_cast<int>(block->PayloadSize()));
    // Never more than the block holds: a small block's neighbour is none of the dump's business.
    const std::uint32_t shown = std::min(kDumpedBytes, block->PayloadSize());
    for (std::uint32_t i = 0; i < shown; ++i) {
        length += std::snprintf(line + length, sizeof line - length, " %02X", block->Payload()[i]);
    }
    std::snprintf(line + length, sizeof line - length, "\n");
    platform::DebugOutput(line);
}

}  // namespace

void tzkHeapDump(TZKHeap heap, std::int32_t maximumCount) {
    if (heap == nullptr) heap = tzkGetGlobalHeap();
    if (heap == nullptr) return;
    HeapLockHold hold(heap, HeapEffectiveFlags(heap, 0));
    std::int32_t count = 0;
    for (TZKHeapChunk* chunk = heap; chunk != nullptr; chunk = chunk->next) {
        for (HeapBlockHeader* block = chunk->FirstBlock();; block = block->Following()) {
            if (!BlockFits(chunk, block)) return;  // a damaged chunk ends the dump quietly
            if (block->IsLiveBlock()) {
                if (count >= maximumCount) return;
                if (count++ == 0) platform::DebugOutput(kLiveBlocksTitle);
                DumpBlock(block);
            }
            if (block->Is(kBlockLast)) break;
        }
    }
}

std::int32_t tzkVerifyHeapChain(TZKHeap heap) {
    if (heap == nullptr) heap = tzkGetGlobalHeap();
    if (heap == nullptr) return 0;
    HeapLockHold hold(heap, HeapEffectiveFlags(heap, 0));
    // Every chunk is reached from the one its back link names, so a damaged chain cannot loop.
    bool intact = heap->previous == nullptr;
    TZKHeapChunk* chunk = heap;
    while (intact && chunk->next != nullptr) {
        intact = chunk->next->previous == chunk;
        chunk = chunk->next;
    }
    if (intact && chunk == (heap->lastChunk != nullptr ? heap->lastChunk : heap)) return 0;
    platform::DebugOutput(kDamagedChainText);
    return 1;
}
