// The layout of a context's block of arithmetic models: the order-1 models 0..255, model 256
// after an escaped 16-bit value, then the three side models.
#pragma once
#include <cstdint>

#include "codec/model/huffman_tree.h"
#include "foundation/object/heap_block.h"

constexpr std::uint32_t kWordEscapeModel = 256;
// Low byte after an escape; the copy length in the context-tree byte code.
constexpr std::uint32_t kLowByteModel = 257;
// High byte after an escape; the match kind in the context-tree byte code.
constexpr std::uint32_t kHighByteModel = 258;
// Zero-run length; the run length in the context-tree byte code.
constexpr std::uint32_t kRunModel = 259;
constexpr std::uint32_t kArithmeticModels = 260;

// The 257 Huffman trees of a context, one per previous byte and the run tree 256, made ready: all
// of them, or with one shared tree only tree 0 and the run tree. False without memory.
inline bool PrepareHuffmanTrees(VHeapBlock<JVKOPHuffmanTree>& trees, bool perByte) {
    if (!trees.Reserve(257)) return false;
    if (perByte) {
        for (std::uint32_t i = 0; i < 257; ++i) trees[i].Initialize();
    } else {
        trees[0].Initialize();
        trees[256].Initialize();
    }
    return true;
}
