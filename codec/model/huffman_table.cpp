#include "codec/model/huffman_table.h"

#include <cassert>
#include <cstddef>
#include <cstring>

std::int32_t JVKOPHuffmanTable::Build(const JVKOPHuffmanTree& tree) {
    assert(!tree.IsEmpty());
    // The layout the entries are put together in below.
    static_assert(kHuffmanTableBits == 6 && sizeof(JVKOPHuffmanTableEntry) == 16 &&
                  offsetof(JVKOPHuffmanTableEntry, length_) == 2 &&
                  offsetof(JVKOPHuffmanTableEntry, code_) == 3 &&
                  offsetof(JVKOPHuffmanTableEntry, path_) == 4);
    // Depth first; each level leaves at most one sibling waiting. A node waits with the path of
    // its parent, leaf first as the entries hold it: four slots of 16 bits in `low`, two in
    // `high`, and zeros beyond the root. A child's path is its parent's moved up by a slot.
    struct Pending {
        std::uint64_t low, high;
        std::int32_t node, parent, depth;
        std::uint32_t prefix;
    };
    Pending stack[2 * kHuffmanTableBits];
    std::int32_t top = 0;
    std::int32_t lowest = kHuffmanRoot;
    const std::int32_t first = tree.GetChild(kHuffmanRoot);
    stack[top++] = {0, 0, first + 1, kHuffmanRoot, 1, 1};
    stack[top++] = {0, 0, first, kHuffmanRoot, 1, 0};
    while (top > 0) {
        const Pending p = stack[--top];
        const std::int32_t node = p.node;
        assert(tree.GetNode(node).parent == p.parent);
        const std::uint64_t low = p.low << 16 | static_cast<std::uint64_t>(node);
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
        const std::uint64_t head =
            static_cast<std::uint64_t>(node | (byteLeaf ? 0 : JVKOPHuffmanTableEntry::kGoOn)) |
            static_cast<std::uint64_t>(p.depth) << 16 | static_cast<std::uint64_t>(child & 0xFF) << 24 |
            low << 32;
        const std::uint64_t tail = low >> 32 | high << 32;
        const std::int32_t spare = kHuffmanTableBits - p.depth;
        for (std::uint32_t i = p.prefix << spare, end = (p.prefix + 1) << spare; i < end; ++i) {
            auto* bytes = reinterpret_cast<unsigned char*>(&entries_[i]);
            std::memcpy(bytes, &head, 8);
            std::memcpy(bytes + 8, &tail, 8);
        }
    }
    return lowest;
}
