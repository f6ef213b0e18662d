/*
 * Fills a prefix-indexed table by walking a Huffman tree depth first, writing each node where the
 * walk stops into every slot that begins with its prefix. A full build starts from the root's two
 * children; mending climbs from each changed node to recover its prefix and ancestors, then runs
 * the same walk below it. Each route yields the lowest node index read, from which the caller must
 * watch the tree for the next mend to be complete.
 */
#include "codec/model/huffman_table.h"

#include <cassert>
#include <cstddef>
#include <cstring>

std::int32_t JVKOPHuffmanTable::Build(const JVKOPHuffmanTree& tree) {
    assert(!tree.IsEmpty());
    // The walk starts below the root with empty paths, so the root never appears in an entry's
    // path.
    const std::int32_t first = tree.GetChild(kHuffmanRoot);
    const std::int32_t left = Enter(tree, {0, 0, first, kHuffmanRoot, 1, 0});
    const std::int32_t right = Enter(tree, {0, 0, first + 1, kHuffmanRoot, 1, 1});
    return left < right ? left : right;
}

std::int32_t JVKOPHuffmanTable::Mend(const JVKOPHuffmanTree& tree) {
    assert(!tree.IsEmpty());
    const std::int16_t* changed;
    const std::int32_t count = tree.GetChangedNodes(&changed);
    if (count < 0) return Build(tree);
    // Starting from the old index keeps the nodes behind untouched entries under watch, so mending
    // can lower the index but not raise it.
    std::int32_t lowest = tree.GetWatchedFrom();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t from = EnterFrom(tree, changed[i]);
        if (from < lowest) lowest = from;
    }
    return lowest;
}

std::int32_t JVKOPHuffmanTable::EnterFrom(const JVKOPHuffmanTree& tree, std::int32_t node) {
    assert(!tree.IsEmpty() && node >= tree.GetLowestUsed() && node < kHuffmanRoot);
    // Up to the root: the node's depth and prefix, and the path of its parent.
    Pending start{0, 0, node, tree.GetNode(node).parent, 0, 0};
    std::int32_t ancestors = 0;
    for (std::int32_t k = node; k != kHuffmanRoot; ++start.depth) {
        // A node more than six levels down has no entry of its own. Returning the root's index
        // leaves the caller's minimum unchanged.
        if (start.depth == kHuffmanTableBits) return kHuffmanRoot;
        const std::int32_t parent = tree.GetNode(k).parent;
        // The climb meets the last code bit first, so each bit goes in above those found before.
        // The second child of the root's first child gives 1, then 0: prefix 01 at depth 2.
        start.prefix |= static_cast<std::uint32_t>(k - tree.GetChild(parent)) << start.depth;
        if (parent != kHuffmanRoot) {
            const std::uint64_t slot = static_cast<std::uint64_t>(parent);
            if (ancestors < 4)
                start.low |= slot << (16 * ancestors);
            else
                start.high |= slot << (16 * (ancestors - 4));
            ++ancestors;
        }
        k = parent;
    }
    return Enter(tree, start);
}

std::int32_t JVKOPHuffmanTable::Enter(const JVKOPHuffmanTree& tree, const Pending& start) {
    // The layout the entries are put together in below.
    static_assert(kHuffmanTableBits == 6 && sizeof(JVKOPHuffmanTableEntry) == 16 &&
                  offsetof(JVKOPHuffmanTableEntry, length_) == 2 &&
                  offsetof(JVKOPHuffmanTableEntry, code_) == 3 &&
                  offsetof(JVKOPHuffmanTableEntry, path_) == 4);
    // Each level leaves at most one sibling waiting. A child's path is its parent's moved up by a
    // slot.
    Pending stack[2 * kHuffmanTableBits];
    std::int32_t top = 0;
    std::int32_t lowest = kHuffmanRoot;
    stack[top++] = start;
    while (top > 0) {
        const Pending p = stack[--top];
        const std::int32_t node = p.node;
        assert(tree.GetNode(node).parent == p.parent);
        const std::uint64_t low = p.low << 16 | static_cast<std::uint64_t>(node);
        // The slot pushed out of the top of low becomes the first slot of high, and the mask keeps
        // high to two slots.
        const std::uint64_t high = (p.high << 16 | p.low >> 48) & 0xFFFFFFFFu;
        const std::int32_t child = tree.GetChild(node);
        if (node < lowest) lowest = node;
        if (child >= 0 && p.depth < kHuffmanTableBits) {
            assert(top + 2 <= 2 * kHuffmanTableBits);
            stack[top++] = {low, high, child + 1, node, p.depth + 1, p.prefix << 1 | 1};
            stack[top++] = {low, high, child, node, p.depth + 1, p.prefix << 1};
            continue;
        }
        // Every continuation of the prefix leads to this node. The entry is put together in two
        // words: written field by field and copied whole, it would stall every copy.
        const bool byteLeaf = child < 0 && (child & 0x7FFFFF00) == 0;
        // Byte order matters here: the lowest 16 bits must land in node_, as they do on a
        // little-endian processor. Codes above 255 and the escape keep the kGoOn mark, since the
        // code byte cannot hold them. The first two path slots fit in this word and the other four
        // go into tail.
        const std::uint64_t head =
            static_cast<std::uint64_t>(node | (byteLeaf ? 0 : JVKOPHuffmanTableEntry::kGoOn)) |
            static_cast<std::uint64_t>(p.depth) << 16 | static_cast<std::uint64_t>(child & 0xFF) << 24 |
            low << 32;
        const std::uint64_t tail = low >> 32 | high << 32;
        // A short code owns a run of slots: prefix 01 at depth 2 leaves four spare bits and fills
        // slots 16 to 31, while depth 6 fills just one.
        const std::int32_t spare = kHuffmanTableBits - p.depth;
        for (std::uint32_t i = p.prefix << spare, end = (p.prefix + 1) << spare; i < end; ++i) {
            auto* bytes = reinterpret_cast<unsigned char*>(&entries_[i]);
            std::memcpy(bytes, &head, 8);
            std::memcpy(bytes + 8, &tail, 8);
        }
    }
    return lowest;
}
