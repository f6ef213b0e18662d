/*
 * Keeps a Huffman tree in one array, with the root at the highest index and new nodes taken two at
 * a time below the lowest one in use. Siblings are neighbours and weights do not fall as the index
 * rises; both adding a symbol and increasing a weight restore this through one shared walk to the
 * root. Two side records lead from a code back to its leaf, so a node that changes place must be
 * repointed. Initialize has to run first, and only IncreaseWeight starts a rebuild by itself.
 */
#include "tests/codec/reference_huffman_tree.h"

#include <cassert>

namespace {

// All bits set, which is also what LeafChild would give for 0x7FFFFFFF; AddSymbol therefore
// asserts an upper bound on codes.
constexpr std::int32_t kEscapeChild = -1;

// The top bit makes the value negative, which tells a leaf from the index of a child node.
std::int32_t LeafChild(std::uint32_t code) {
    return static_cast<std::int32_t>(code | 0x80000000u);
}

}  // namespace

void ReferenceHuffmanTree::Initialize() {
    for (std::int32_t& leaf : symbolLeaves_) leaf = kHuffmanNone;
    escapeLeaf_ = kHuffmanNone;
    lowestUsed_ = kHuffmanRoot;
    nodes_[kHuffmanRoot] = {0, kHuffmanNone, kHuffmanNone};
}

void ReferenceHuffmanTree::Repoint(std::int32_t index) {
    const std::int32_t child = nodes_[index].child;
    // Tested before the general leaf case, since -1 & 0xFF would overwrite the entry of byte 255.
    if (child == kEscapeChild) {
        escapeLeaf_ = index;
    } else if (child < 0) {
        symbolLeaves_[child & 0xFF] = index;
    } else {
        assert(child + 1 < kHuffmanNodeCount);
        nodes_[child].parent = static_cast<std::uint16_t>(index);
        nodes_[child + 1].parent = static_cast<std::uint16_t>(index);
    }
}

void ReferenceHuffmanTree::AddSymbol(std::uint32_t code) {
    assert(code < kHuffmanEscapeCode);
    if (lowestUsed_ <= 0) {
        // Every node is in use: the lowest leaf is recoded.
        const std::int32_t leaf = escapeLeaf_ == 0 ? 1 : 0;
        assert(IsHuffmanLeaf(nodes_[leaf]));
        nodes_[leaf].child = LeafChild(code);
        // The leaf keeps its weight. An entry still naming it for the old code does no harm, as
        // FindLeaf compares the code.
        symbolLeaves_[code & 0xFF] = leaf;
        return;
    }
    const std::int32_t k = lowestUsed_ - 2;
    lowestUsed_ = k;
    nodes_[k].weight = 1;
    nodes_[k].child = LeafChild(code);
    symbolLeaves_[code & 0xFF] = k;
    if (IsEmpty()) {
        nodes_[k].parent = kHuffmanRoot;
        nodes_[k + 1] = {1, kHuffmanRoot, kEscapeChild};
        escapeLeaf_ = k + 1;
        nodes_[kHuffmanRoot] = {2, kHuffmanNone, k};
        return;
    }
    // The former lowest node, always a leaf, moves down beside the new one under a new parent.
    const std::int32_t b = k + 2;
    assert(IsHuffmanLeaf(nodes_[b]));
    // The old node must be copied down before its place is overwritten by the new parent, which
    // keeps the old parent link.
    nodes_[b - 1] = nodes_[b];
    Repoint(b - 1);
    nodes_[b].weight = static_cast<std::uint16_t>(nodes_[b - 1].weight + 1);
    nodes_[b].child = k;
    nodes_[k].parent = static_cast<std::uint16_t>(b);
    nodes_[b - 1].parent = static_cast<std::uint16_t>(b);
    // The new parent already counts the added 1, but its ancestors do not. For the second symbol,
    // the parent of weight 2 changes places with the escape of weight 1, and the root goes from 2
    // to 3.
    PropagateWeight(b);
}

void ReferenceHuffmanTree::Propagate(std::int32_t k, std::uint32_t weight) {
    while (k < kHuffmanRoot) {
        if (nodes_[k + 1].weight < weight) {
            // Exchange with the last node that is still lighter, so that the order holds.
            std::int32_t m = k + 1;
            while (m < kHuffmanRoot - 1 && nodes_[m + 1].weight < weight) ++m;
            const std::uint16_t movedWeight = nodes_[k].weight;
            const std::int32_t movedChild = nodes_[k].child;
            // Only weight and child change places; the parent link belongs to the position.
            nodes_[k].weight = nodes_[m].weight;
            nodes_[k].child = nodes_[m].child;
            nodes_[m].weight = movedWeight;
            nodes_[m].child = movedChild;
            Repoint(k);
            Repoint(m);
            k = nodes_[m].parent;
        } else {
            k = nodes_[k].parent;
        }
        assert(k <= kHuffmanRoot);
        // Raised after the exchange, because the node may now hang under another parent.
        weight = ++nodes_[k].weight;
    }
}

void ReferenceHuffmanTree::IncreaseWeight(std::int32_t node) {
    assert(node >= lowestUsed_ && node < kHuffmanRoot);
    Propagate(node, ++nodes_[node].weight);
    if (nodes_[kHuffmanRoot].weight >= kHuffmanRebuildWeight) Rebuild();
}

void ReferenceHuffmanTree::PropagateWeight(std::int32_t node) {
    if (node >= kHuffmanRoot) return;
    Propagate(node, nodes_[node].weight);
}

void ReferenceHuffmanTree::Rebuild() {
    // The leaves, halved, move to the top in their order, which is also their weight order.
    std::int32_t top = kHuffmanRoot;
    for (std::int32_t i = kHuffmanRoot - 1; i >= lowestUsed_; --i) {
        if (!IsHuffmanLeaf(nodes_[i])) continue;
        JVKOPHuffmanNode leaf = nodes_[i];
        // Rounding up keeps 1 at 1 and preserves the order: 5 and 4 become 3 and 2.
        leaf.weight = static_cast<std::uint16_t>((leaf.weight + 1) >> 1);
        nodes_[top--] = leaf;
    }
    std::int32_t rest = top + 1;
    assert(2 * (kHuffmanNodeCount - rest) - 1 == kHuffmanNodeCount - lowestUsed_);
    // The two lightest entries of the sorted rest become siblings at the bottom; their parent
    // joins the rest in weight order.
    std::int32_t i = lowestUsed_;
    for (;;) {
        // Copied first, since in the last round i + 1 is the same place as rest.
        const JVKOPHuffmanNode first = nodes_[rest];
        const JVKOPHuffmanNode second = nodes_[rest + 1];
        nodes_[i] = first;
        nodes_[i + 1] = second;
        Repoint(i);
        Repoint(i + 1);
        const auto sum = static_cast<std::uint16_t>(first.weight + second.weight);
        if (rest + 2 > kHuffmanRoot) {
            nodes_[kHuffmanRoot] = {sum, kHuffmanNone, i};
            nodes_[i].parent = kHuffmanRoot;
            nodes_[i + 1].parent = kHuffmanRoot;
            return;
        }
        std::int32_t j = rest + 2;
        // Lighter entries slide down one place and the parent goes in front of equals: 1, 1, 2, 3
        // becomes 2, 2, 3.
        while (j <= kHuffmanRoot && nodes_[j].weight < sum) {
            nodes_[j - 1] = nodes_[j];
            ++j;
        }
        nodes_[j - 1] = {sum, kHuffmanNone, i};
        rest += 1;
        i += 2;
    }
}

std::int32_t ReferenceHuffmanTree::FindLeaf(std::uint32_t code) const {
    if (IsEmpty()) return -1;
    const std::int32_t named = symbolLeaves_[code & 0xFF];
    // Codes with the same low byte, such as 3 and 259, share one entry, so it is only a hint and
    // the search below is the fallback.
    if (named != kHuffmanNone && IsHuffmanLeaf(nodes_[named]) && GetHuffmanLeafCode(nodes_[named]) == code) {
        return named;
    }
    for (std::int32_t i = kHuffmanRoot - 1; i >= lowestUsed_; --i) {
        if (IsHuffmanLeaf(nodes_[i]) && GetHuffmanLeafCode(nodes_[i]) == code) return i;
    }
    return -1;
}
