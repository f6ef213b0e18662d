// A lookup table over the first levels of a Huffman tree: the next bits of the input name the leaf
// they reach, with a byte code and the leaf's ancestors at hand, or the inner node from which a
// longer code goes on, with the number of bits used. It describes the tree as it was when built;
// the tree's shape count tells when that no longer holds.
#pragma once
#include <cstdint>

#include "codec/model/huffman_tree.h"

// Bits the table looks at: enough for the usual codes of adaptive trees, few enough for the table
// to be rebuilt cheaply when the tree's first levels change.
constexpr std::int32_t kHuffmanTableBits = 6;

class JVKOPHuffmanTableEntry {
public:
    // The leaf reached, or the inner node reached after all the table's bits.
    std::int32_t GetNode() const { return node_ & ~kGoOn; }
    std::int32_t GetLength() const { return length_; }
    // A leaf of a byte code: the code is at hand. Else the node's child field tells.
    bool IsByteLeaf() const { return (node_ & kGoOn) == 0; }
    std::uint32_t GetByteCode() const { return code_; }
    // For a leaf: the leaf and its ancestors below the root, leaf first, GetLength() of them.
    const std::uint16_t* GetPath() const { return path_; }

private:
    friend class JVKOPHuffmanTable;
    // Laid out as JVKOPHuffmanTable::Build puts entries together: node, length, code, path.
    static constexpr std::uint16_t kGoOn = 0x8000;
    std::uint16_t node_;
    std::uint8_t length_;
    std::uint8_t code_;
    std::uint16_t path_[kHuffmanTableBits];
};

class JVKOPHuffmanTable {
public:
    // Over the first levels of the tree, which must not be empty: the lowest index of the nodes it
    // was read from, the nodes whose changes make it stale.
    std::int32_t Build(const JVKOPHuffmanTree& tree);
    // Brings a table built from the tree, watched from the index Build or Mend gave, up to date
    // after the tree changed: only the entries under the subtrees the tree names as new, or all
    // where it names none. The index to watch from.
    std::int32_t Mend(const JVKOPHuffmanTree& tree);
    // The entry for the coming bits, left-aligned in 64 bits.
    const JVKOPHuffmanTableEntry& Look(std::uint64_t coming) const {
        return entries_[coming >> (64 - kHuffmanTableBits)];
    }

private:
    // A node waiting to be entered, with the path of its parent leaf first as the entries hold it:
    // four slots of 16 bits in `low`, two in `high`, and zeros beyond the root.
    struct Pending {
        std::uint64_t low, high;
        std::int32_t node, parent, depth;
        std::uint32_t prefix;
    };
    // Enters the subtree of the pending node, depth first: the lowest index read.
    std::int32_t Enter(const JVKOPHuffmanTree& tree, const Pending& start);
    // The same for the subtree of a node found from its place in the tree; kHuffmanRoot for a
    // node deeper than the table looks.
    std::int32_t EnterFrom(const JVKOPHuffmanTree& tree, std::int32_t node);

    JVKOPHuffmanTableEntry entries_[1u << kHuffmanTableBits];
};
