// Reads an engine heap's structure for tests: its chunks in chain order and a full check that
// every chunk, block, free list and count agree.
#pragma once
#include <string>
#include <vector>

#include "foundation/heap/heap_layout.h"

std::vector<TZKHeapChunk*> HeapChunks(TZKHeap heap);
// A chunk holding nothing but its free first block.
bool IsEmptyChunk(TZKHeapChunk* chunk);
// Empty when the heap is consistent, else a description of the first fault found.
std::string CheckHeapStructure(TZKHeap heap);
