// An adaptive Huffman tree: 513 nodes kept with non-decreasing weights by node index (the sibling
// property), node 512 the root, leaves for the coded values and one escape leaf that introduces a
// value not yet in the tree. Coder and decoder make the same calls in the same order.
#pragma once
#include <cassert>
#include <cstdint>

constexpr std::int32_t kHuffmanNodeCount = 513;
constexpr std::int32_t kHuffmanRoot = 512;
constexpr std::int32_t kHuffmanNone = 0x8000;
// The code of the escape leaf (its child field is all ones).
constexpr std::uint32_t kHuffmanEscapeCode = 0x7FFFFFFF;
// The tree is halved and rebuilt when the root's weight reaches this.
constexpr std::uint32_t kHuffmanRebuildWeight = 0x4000;
// A tree shared by every context stops adapting at this root weight.
constexpr std::uint32_t kHuffmanFreezeWeight = 0x3FFF;
// Lengths are leaf codes and stay below the escape's code.
constexpr std::uint32_t kHuffmanLongestLength = 0x7FFFFFFE;

struct JVKOPHuffmanNode {
    std::uint16_t weight;
    std::uint16_t parent;
    // The first of two consecutive children, or with bit 31 set a leaf whose code is the low 31
    // bits.
    std::int32_t child;
};

class JVKOPHuffmanTree {
public:
    void Initialize();
    // Gives the code a new leaf of weight 1 beside the lowest node. In a full tree the lowest
    // leaf that is not the escape takes the code instead.
    void AddSymbol(std::uint32_t code);
    // Adds one to a leaf's weight and to its ancestors', exchanging nodes to keep the order;
    // rebuilds the tree when the root reaches the rebuild weight. Inline: both coders call it for
    // every symbol, and an exchange is rare.
    void IncreaseWeight(std::int32_t node) {
        assert(node >= lowestUsed_ && node < kHuffmanRoot);
        Propagate(node, ++links_[node].weight);
        if (links_[kHuffmanRoot].weight >= kHuffmanRebuildWeight) Rebuild();
    }
    // The same for a leaf whose ancestors below the root are known, leaf first: while no node on
    // the way must be exchanged, which is the rule, the weights go up without walking the parents.
    // Small enough to inline into a decoder's loop; the rest is out of line.
    void IncreaseWeightAlong(const std::uint16_t* path, std::int32_t count) {
        // The rest of the path's validity is asserted where the path is read from the tree.
        assert(count >= 1);
        for (std::int32_t i = 0; i < count; ++i) {
            // A node must be exchanged when the node above it in the order is as heavy (nodes are
            // never lighter than the one below them, and a parent is heavier than its child).
            Link& link = links_[path[i]];
            if (links_[path[i] + 1].weight == link.weight) {
                IncreaseWeightAfter(path, i);
                return;
            }
            ++link.weight;
        }
        if (++links_[kHuffmanRoot].weight >= kHuffmanRebuildWeight) Rebuild();
    }
    // The same walk above a node whose own weight is already final, without the rebuild.
    void PropagateWeight(std::int32_t node);
    // Halves every leaf's weight and builds the tree anew from the leaves.
    void Rebuild();

    bool IsEmpty() const { return children_[kHuffmanRoot] == kHuffmanNone; }
    // The leaf of a code, or -1: the byte's leaf entry when it holds the code, else a search.
    std::int32_t FindLeaf(std::uint32_t code) const;
    std::int32_t GetEscapeLeaf() const { return escapeLeaf_; }
    std::int32_t GetLowestUsed() const { return lowestUsed_; }
    JVKOPHuffmanNode GetNode(std::int32_t index) const {
        return {links_[index].weight, links_[index].parent, children_[index]};
    }
    // The child field alone, all a walk from the root reads.
    std::int32_t GetChild(std::int32_t index) const { return children_[index]; }
    std::uint32_t GetRootWeight() const { return links_[kHuffmanRoot].weight; }

    // Counts the changes to the child fields of the nodes from the watched index up: a lookup
    // table read from those nodes describes the tree while the count stays the same.
    std::uint32_t GetShape() const { return shape_; }
    void WatchFrom(std::int32_t index) {
        watchFrom_ = index;
        shapeKept_ = true;
        changeCount_ = 0;
    }
    std::int32_t GetWatchedFrom() const { return watchFrom_; }
    // No such change since WatchFrom: one test per symbol for a decoder that reads a table.
    bool IsShapeKept() const { return shapeKept_; }
    // The nodes from the watched index up whose subtrees are new since WatchFrom, so that a table
    // can be mended where it went stale: their count, or -1 when there were too many to keep, or
    // a rebuild, or no watch.
    std::int32_t GetChangedNodes(const std::int16_t** nodes) const {
        *nodes = changes_;
        return changeCount_;
    }

private:
    // IncreaseWeightAlong where the path's node `stop` must be exchanged: the weights raised below
    // it go back, and the walk takes over.
    void IncreaseWeightAfter(const std::uint16_t* path, std::int32_t stop);
    // Points the node's subtree at its position: its children's parent, or its leaf entry.
    void Repoint(std::int32_t index);
    void Propagate(std::int32_t k, std::uint32_t weight) {
        while (k < kHuffmanRoot) {
            k = links_[k + 1].weight < weight ? Exchange(k, weight) : links_[k].parent;
            assert(k <= kHuffmanRoot);
            weight = ++links_[k].weight;
        }
    }
    // Exchanges node k, of the new weight, with the last node that is still lighter, so that the
    // order holds: the parent of k's new place.
    std::int32_t Exchange(std::int32_t k, std::uint32_t weight);
    // The subtree at the node changed.
    void ShapeChanged(std::int32_t node) {
        if (node < watchFrom_) return;
        ++shape_;
        shapeKept_ = false;
        if (changeCount_ >= 0 && changeCount_ < kChangeLogSize)
            changes_[changeCount_++] = static_cast<std::int16_t>(node);
        else
            changeCount_ = -1;
    }
    // Every subtree changed.
    void ShapeChangedEverywhere() {
        ++shape_;
        shapeKept_ = false;
        changeCount_ = -1;
    }

    void SetNode(std::int32_t index, const JVKOPHuffmanNode& node) {
        links_[index] = {node.weight, node.parent};
        children_[index] = node.child;
    }
    // Walks up the tree read only weights and parents, walks down only children: kept apart, each
    // walk loads half the cache lines of whole nodes, which matters with a tree per context.
    struct Link {
        std::uint16_t weight;
        std::uint16_t parent;
    };
    // The small fields sit beside the heaviest nodes, which every symbol reaches.
    Link links_[kHuffmanNodeCount];
    std::int32_t escapeLeaf_;
    std::int32_t lowestUsed_;
    std::uint32_t shape_;
    std::int32_t watchFrom_;
    bool shapeKept_;
    // ShapeChanged's nodes since WatchFrom, or -1.
    static constexpr std::int32_t kChangeLogSize = 4;
    std::int32_t changeCount_;
    std::int16_t changes_[kChangeLogSize];
    std::int32_t children_[kHuffmanNodeCount];
    std::int32_t symbolLeaves_[256];
};

inline bool IsHuffmanLeaf(const JVKOPHuffmanNode& node) {
    return node.child < 0;
}

inline std::uint32_t GetHuffmanLeafCode(const JVKOPHuffmanNode& node) {
    return static_cast<std::uint32_t>(node.child) & 0x7FFFFFFF;
}
