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
            // Every continuation of the prefix leads to this node. The entry is put together in
            // two words: written field by field and copied whole, it would stall every copy.
            const bool byteLeaf = child < 0 && (child & 0x7FFFFF00) == 0;
            std::uint64_t path[kHuffmanTableBits] = {};
            std::int32_t k = node;
            for (std::int32_t i = 0; i < depth; ++i, k = tree.GetNode(k).parent)
                path[i] = static_cast<std::uint64_t>(k);
            assert(k == kHuffmanRoot);
            const std::uint64_t head =
                static_cast<std::uint64_t>(node | (byteLeaf ? 0 : JVKOPHuffmanTableEntry::kGoOn)) |
                static_cast<std::uint64_t>(depth) << 16 | static_cast<std::uint64_t>(child & 0xFF) << 24 |
                path[0] << 32 | path[1] << 48;
            const std::uint64_t tail = path[2] | path[3] << 16 | path[4] << 32 | path[5] << 48;
            const std::int32_t spare = kHuffmanTableBits - depth;
            for (std::uint32_t i = prefix << spare, end = (prefix + 1) << spare; i < end; ++i) {
                auto* bytes = reinterpret_cast<unsigned char*>(&entries_[i]);
                std::memcpy(bytes, &head, 8);
                std::memcpy(bytes + 8, &tail, 8);
            }
        }
    }
    return lowest;
}
