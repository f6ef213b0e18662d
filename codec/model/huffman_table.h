// A lookup table over the first levels of a Huffman tree that has stopped changing: the next
// kHuffmanTableBits bits of the input name the leaf they reach, or the inner node from which a
// longer code goes on, with the number of bits used. It describes the tree as it was when built.
#pragma once
#include <cstdint>

#include "codec/model/huffman_tree.h"

constexpr std::int32_t kHuffmanTableBits = 10;

struct JVKOPHuffmanTableEntry {
    // The leaf reached, or the inner node reached after kHuffmanTableBits bits.
    std::uint16_t node;
    std::uint16_t length;
};

class JVKOPHuffmanTable {
public:
    // The tree must not be empty.
    void Build(const JVKOPHuffmanTree& tree);
    // The entry for the next kHuffmanTableBits bits, first bit most significant.
    const JVKOPHuffmanTableEntry& Look(std::uint32_t bits) const { return entries_[bits]; }

private:
    JVKOPHuffmanTableEntry entries_[1u << kHuffmanTableBits];
};
