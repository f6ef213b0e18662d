// The adaptive Huffman tree as it was first written, one whole node per entry: the plain
// reference the packed tree must match code for code, swap for swap and rebuild for rebuild.
#pragma once
#include <cstdint>

#include "codec/model/huffman_tree.h"

class ReferenceHuffmanTree {
public:
    void Initialize();
    // Gives the code a new leaf of weight 1 beside the lowest node. In a full tree the lowest
    // leaf that is not the escape takes the code instead.
    void AddSymbol(std::uint32_t code);
    // Adds one to a leaf's weight and to its ancestors', exchanging nodes to keep the order;
    // rebuilds the tree when the root reaches the rebuild weight.
    void IncreaseWeight(std::int32_t node);
    // The same walk above a node whose own weight is already final, without the rebuild.
    void PropagateWeight(std::int32_t node);
    // Halves every leaf's weight and builds the tree anew from the leaves.
    void Rebuild();

    bool IsEmpty() const { return nodes_[kHuffmanRoot].child == kHuffmanNone; }
    // The leaf of a code, or -1: the byte's leaf entry when it holds the code, else a search.
    std::int32_t FindLeaf(std::uint32_t code) const;
    std::int32_t GetEscapeLeaf() const { return escapeLeaf_; }
    std::int32_t GetLowestUsed() const { return lowestUsed_; }
    const JVKOPHuffmanNode& GetNode(std::int32_t index) const { return nodes_[index]; }
    std::uint32_t GetRootWeight() const { return nodes_[kHuffmanRoot].weight; }

private:
    // Points the node's subtree at its position: its children's parent, or its leaf entry.
    void Repoint(std::int32_t index);
    void Propagate(std::int32_t node, std::uint32_t weight);

    JVKOPHuffmanNode nodes_[kHuffmanNodeCount];
    std::int32_t symbolLeaves_[256];
    std::int32_t escapeLeaf_;
    std::int32_t lowestUsed_;
};
