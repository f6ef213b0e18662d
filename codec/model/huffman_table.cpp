#include "codec/model/huffman_table.h"

#include <cassert>

std::int32_t JVKOPHuffmanTable::Build(const JVKOPHuffmanTree& tree) {
    assert(!tree.IsEmpty());
    struct Pending {
        std::int32_t firstChild;
        std::int32_t depth;
        std::uint32_t prefix;
    };
    // Depth first; each level leaves at most one sibling waiting.
    Pending stack[2 * kHuffmanTableBits];
    std::int32_t top = 0;
    std::int32_t lowest = kHuffmanRoot;
    stack[top++] = {tree.GetChild(kHuffmanRoot), 0, 0};
    while (top > 0) {
        const Pending p = stack[--top];
        for (std::uint32_t bit = 0; bit < 2; ++bit) {
            const std::int32_t node = p.firstChild + static_cast<std::int32_t>(bit);
            const std::int32_t depth = p.depth + 1;
            const std::uint32_t prefix = p.prefix << 1 | bit;
            const std::int32_t child = tree.GetChild(node);
            if (node < lowest) lowest = node;
            if (child >= 0 && depth < kHuffmanTableBits) {
                assert(top < 2 * kHuffmanTableBits);
                stack[top++] = {child, depth, prefix};
                continue;
            }
            // Every continuation of the prefix leads to this node.
            JVKOPHuffmanTableEntry entry{};
            const bool byteLeaf = child < 0 && (child & 0x7FFFFF00) == 0;
            entry.node_ = static_cast<std::uint16_t>(node | (byteLeaf ? 0 : JVKOPHuffmanTableEntry::kGoOn));
            entry.length_ = static_cast<std::uint8_t>(depth);
            entry.code_ = static_cast<std::uint8_t>(child);
            std::int32_t k = node;
            for (std::int32_t i = 0; i < depth; ++i, k = tree.GetNode(k).parent)
                entry.path_[i] = static_cast<std::uint16_t>(k);
            assert(k == kHuffmanRoot);
            const std::int32_t spare = kHuffmanTableBits - depth;
            for (std::uint32_t i = prefix << spare, end = (prefix + 1) << spare; i < end; ++i)
                entries_[i] = entry;
        }
    }
    return lowest;
}
