#include "codec/model/huffman_table.h"

#include <cassert>

void JVKOPHuffmanTable::Build(const JVKOPHuffmanTree& tree) {
    assert(!tree.IsEmpty());
    struct Pending {
        std::int32_t firstChild;
        std::int32_t depth;
        std::uint32_t prefix;
    };
    // Depth first; each level leaves at most one sibling waiting.
    Pending stack[2 * kHuffmanTableBits];
    std::int32_t top = 0;
    stack[top++] = {tree.GetNode(kHuffmanRoot).child, 0, 0};
    while (top > 0) {
        const Pending p = stack[--top];
        for (std::uint32_t bit = 0; bit < 2; ++bit) {
            const std::int32_t node = p.firstChild + static_cast<std::int32_t>(bit);
            const std::int32_t depth = p.depth + 1;
            const std::uint32_t prefix = p.prefix << 1 | bit;
            const bool leaf = IsHuffmanLeaf(tree.GetNode(node));
            if (!leaf && depth < kHuffmanTableBits) {
                assert(top < 2 * kHuffmanTableBits);
                stack[top++] = {tree.GetNode(node).child, depth, prefix};
                continue;
            }
            // Every continuation of the prefix leads to this node.
            const std::int32_t spare = kHuffmanTableBits - depth;
            const JVKOPHuffmanTableEntry entry{static_cast<std::uint16_t>(node),
                                               static_cast<std::uint16_t>(depth)};
            for (std::uint32_t i = prefix << spare, end = (prefix + 1) << spare; i < end; ++i)
                entries_[i] = entry;
        }
    }
}
