#include "codec/model/huffman_tree.h"

#include <cassert>

namespace {

constexpr std::int32_t kEscapeChild = -1;

std::int32_t LeafChild(std::uint32_t code) {
    return static_cast<std::int32_t>(code | 0x80000000u);
}

}  // namespace

void JVKOPHuffmanTree::Initialize() {
    for (std::int32_t& leaf : symbolLeaves_) leaf = kHuffmanNone;
    escapeLeaf_ = kHuffmanNone;
    lowestUsed_ = kHuffmanRoot;
    shape_ = 0;
    watchFrom_ = 0;
    shapeKept_ = false;
    changeCount_ = -1;
    SetNode(kHuffmanRoot, {0, kHuffmanNone, kHuffmanNone});
}

void JVKOPHuffmanTree::Repoint(std::int32_t index) {
    const std::int32_t child = children_[index];
    if (child == kEscapeChild) {
        escapeLeaf_ = index;
    } else if (child < 0) {
        symbolLeaves_[child & 0xFF] = index;
    } else {
        assert(child + 1 < kHuffmanNodeCount);
        links_[child].parent = static_cast<std::uint16_t>(index);
        links_[child + 1].parent = static_cast<std::uint16_t>(index);
    }
}

void JVKOPHuffmanTree::AddSymbol(std::uint32_t code) {
    assert(code < kHuffmanEscapeCode);
    if (lowestUsed_ <= 0) {
        // Every node is in use: the lowest leaf is recoded.
        const std::int32_t leaf = escapeLeaf_ == 0 ? 1 : 0;
        assert(children_[leaf] < 0);
        children_[leaf] = LeafChild(code);
        symbolLeaves_[code & 0xFF] = leaf;
        ShapeChanged(leaf);
        return;
    }
    const std::int32_t k = lowestUsed_ - 2;
    lowestUsed_ = k;
    links_[k].weight = 1;
    children_[k] = LeafChild(code);
    symbolLeaves_[code & 0xFF] = k;
    if (IsEmpty()) {
        links_[k].parent = kHuffmanRoot;
        SetNode(k + 1, {1, kHuffmanRoot, kEscapeChild});
        escapeLeaf_ = k + 1;
        SetNode(kHuffmanRoot, {2, kHuffmanNone, k});
        ShapeChangedEverywhere();
        return;
    }
    // The former lowest node, always a leaf, moves down beside the new one under a new parent.
    const std::int32_t b = k + 2;
    assert(children_[b] < 0);
    links_[b - 1] = links_[b];
    children_[b - 1] = children_[b];
    Repoint(b - 1);
    links_[b].weight = static_cast<std::uint16_t>(links_[b - 1].weight + 1);
    children_[b] = k;
    links_[k].parent = static_cast<std::uint16_t>(b);
    links_[b - 1].parent = static_cast<std::uint16_t>(b);
    ShapeChanged(b);
    PropagateWeight(b);
}

std::int32_t JVKOPHuffmanTree::Exchange(std::int32_t k, std::uint32_t weight) {
    // The nodes above k keep their weight order, so the last one still lighter is found in
    // doubling steps and then by halving: long runs of equal weights are common.
    assert(k + 1 < kHuffmanRoot && links_[k + 1].weight < weight);
    std::int32_t m = k + 1;  // lighter
    std::int32_t step = 1;
    while (m + step < kHuffmanRoot && links_[m + step].weight < weight) {
        m += step;
        step *= 2;
    }
    // Not lighter, or beyond the nodes that may move.
    std::int32_t beyond = m + step < kHuffmanRoot ? m + step : kHuffmanRoot;
    while (beyond - m > 1) {
        const std::int32_t middle = (m + beyond) / 2;
        if (links_[middle].weight < weight)
            m = middle;
        else
            beyond = middle;
    }
    const std::uint16_t movedWeight = links_[k].weight;
    const std::int32_t movedChild = children_[k];
    links_[k].weight = links_[m].weight;
    children_[k] = children_[m];
    links_[m].weight = movedWeight;
    children_[m] = movedChild;
    Repoint(k);
    Repoint(m);
    ShapeChanged(k);
    ShapeChanged(m);
    return links_[m].parent;
}

void JVKOPHuffmanTree::IncreaseWeightAfter(const std::uint16_t* path, std::int32_t stop) {
    for (std::int32_t i = 0; i < stop; ++i) --links_[path[i]].weight;
    IncreaseWeight(path[0]);
}

void JVKOPHuffmanTree::PropagateWeight(std::int32_t node) {
    if (node >= kHuffmanRoot) return;
    Propagate(node, links_[node].weight);
}

void JVKOPHuffmanTree::Rebuild() {
    ShapeChangedEverywhere();
    // The leaves, halved, move to the top in their order, which is also their weight order.
    std::int32_t top = kHuffmanRoot;
    for (std::int32_t i = kHuffmanRoot - 1; i >= lowestUsed_; --i) {
        if (children_[i] >= 0) continue;
        links_[top].weight = static_cast<std::uint16_t>((links_[i].weight + 1) >> 1);
        children_[top] = children_[i];
        --top;
    }
    std::int32_t rest = top + 1;
    assert(2 * (kHuffmanNodeCount - rest) - 1 == kHuffmanNodeCount - lowestUsed_);
    // The two lightest entries of the sorted rest become siblings at the bottom; their parent
    // joins the rest in weight order. Parents are set as nodes settle, so only weights and
    // children move here.
    std::int32_t i = lowestUsed_;
    for (;;) {
        const std::uint16_t firstWeight = links_[rest].weight;
        const std::uint16_t secondWeight = links_[rest + 1].weight;
        const std::int32_t firstChild = children_[rest];
        const std::int32_t secondChild = children_[rest + 1];
        links_[i].weight = firstWeight;
        links_[i + 1].weight = secondWeight;
        children_[i] = firstChild;
        children_[i + 1] = secondChild;
        Repoint(i);
        Repoint(i + 1);
        const auto sum = static_cast<std::uint16_t>(firstWeight + secondWeight);
        if (rest + 2 > kHuffmanRoot) {
            SetNode(kHuffmanRoot, {sum, kHuffmanNone, i});
            links_[i].parent = kHuffmanRoot;
            links_[i + 1].parent = kHuffmanRoot;
            return;
        }
        std::int32_t j = rest + 2;
        while (j <= kHuffmanRoot && links_[j].weight < sum) {
            links_[j - 1].weight = links_[j].weight;
            children_[j - 1] = children_[j];
            ++j;
        }
        links_[j - 1].weight = sum;
        children_[j - 1] = i;
        rest += 1;
        i += 2;
    }
}

std::int32_t JVKOPHuffmanTree::FindLeaf(std::uint32_t code) const {
    if (IsEmpty()) return -1;
    const std::int32_t leafChild = LeafChild(code);
    const std::int32_t named = symbolLeaves_[code & 0xFF];
    if (named != kHuffmanNone && children_[named] == leafChild) return named;
    for (std::int32_t i = kHuffmanRoot - 1; i >= lowestUsed_; --i) {
        if (children_[i] == leafChild) return i;
    }
    return -1;
}
