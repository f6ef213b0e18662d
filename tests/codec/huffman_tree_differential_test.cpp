// The packed adaptive Huffman tree against the plain reference: the same symbol streams, driven
// as the coders drive them (the packed tree raising shallow leaves along their known path, as the
// decoder does), must give the same code for every symbol and the same tree after
// every update, through additions, swaps, rebuilds and the recoding of a full tree; and the shape
// count must move, and the kept-shape flag fall, whenever a child field of the watched nodes does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "codec/model/huffman_table.h"
#include "codec/model/huffman_tree.h"
#include "tests/codec/reference_huffman_tree.h"

namespace {

struct Code {
    std::uint64_t bits;
    std::int32_t length;
    bool operator==(const Code&) const = default;
};

// The code of a node, read from the leaf up, first bit most significant.
template <typename Tree>
Code CodeOf(const Tree& tree, std::int32_t node) {
    Code code{0, 0};
    for (std::int32_t k = node; k != kHuffmanRoot;) {
        const std::int32_t parent = tree.GetNode(k).parent;
        if (k != tree.GetNode(parent).child) code.bits |= std::uint64_t{1} << code.length;
        ++code.length;
        k = parent;
    }
    return code;
}

// Adds one to a leaf's weight; the packed tree takes the decoder's way, along the known path of a
// shallow leaf, where it can.
template <typename Tree>
void Increase(Tree& tree, std::int32_t leaf) {
    if constexpr (std::is_same_v<Tree, JVKOPHuffmanTree>) {
        std::uint16_t path[kHuffmanNodeCount];
        std::int32_t depth = 0;
        for (std::int32_t k = leaf; k != kHuffmanRoot; k = tree.GetNode(k).parent)
            path[depth++] = static_cast<std::uint16_t>(k);
        if (depth <= kHuffmanTableBits) {
            tree.IncreaseWeightAlong(path, depth);
            return;
        }
    }
    tree.IncreaseWeight(leaf);
}

// Codes a symbol the way both coders do and returns the code written for it (the escape's code
// for a new value, none for the first value of an empty tree).
template <typename Tree>
Code Step(Tree& tree, std::uint32_t value) {
    const std::int32_t leaf = tree.FindLeaf(value);
    if (leaf >= 0) {
        const Code code = CodeOf(tree, leaf);
        Increase(tree, leaf);
        return code;
    }
    Code code{0, 0};
    if (!tree.IsEmpty()) {
        code = CodeOf(tree, tree.GetEscapeLeaf());
        Increase(tree, tree.GetEscapeLeaf());
    }
    tree.AddSymbol(value);
    return code;
}

// The first difference between the two trees, or an empty text.
std::string Difference(const JVKOPHuffmanTree& packed, const ReferenceHuffmanTree& reference) {
    std::ostringstream out;
    if (packed.IsEmpty() != reference.IsEmpty()) return "emptiness";
    if (packed.GetLowestUsed() != reference.GetLowestUsed()) return "lowest used node";
    if (packed.GetEscapeLeaf() != reference.GetEscapeLeaf()) return "escape leaf";
    if (packed.IsEmpty()) return {};
    for (std::int32_t i = reference.GetLowestUsed(); i <= kHuffmanRoot; ++i) {
        const JVKOPHuffmanNode a = packed.GetNode(i);
        const JVKOPHuffmanNode& b = reference.GetNode(i);
        if (a.weight != b.weight || a.parent != b.parent || a.child != b.child) {
            out << "node " << i << ": weight " << a.weight << "/" << b.weight << ", parent " << a.parent
                << "/" << b.parent << ", child " << a.child << "/" << b.child;
            return out.str();
        }
    }
    return {};
}

struct Stream {
    const char* name;
    std::int32_t count;
    // Draws the next value.
    std::function<std::uint32_t(std::mt19937&)> draw;
};

std::uint32_t Skewed(std::mt19937& random, double p, std::uint32_t limit) {
    std::geometric_distribution<std::uint32_t> geometric(p);
    const std::uint32_t v = geometric(random);
    return v < limit ? v : limit;
}

// Fresh streams: some draw functions count what they drew.
std::vector<Stream> MakeStreams() {
    return {
        // Byte trees: every byte equally likely keeps the tree full and shallow in weight.
        {"uniform bytes", 120000, [](std::mt19937& r) { return static_cast<std::uint32_t>(r() & 0xFF); }},
        // Residues of a predicted image: few values common, long runs of swaps near the top.
        {"skewed bytes", 150000, [](std::mt19937& r) { return Skewed(r, 0.08, 255); }},
        // A handful of values: the root reaches the rebuild weight quickly and often.
        {"four bytes", 150000, [](std::mt19937& r) { return static_cast<std::uint32_t>(r() % 4); }},
        // A source that changes its mind: ranks of weights turn over after each change.
        {"shifting bytes", 150000,
         [i = 0](std::mt19937& r) mutable { return (Skewed(r, 0.2, 255) + (i++ / 20000) * 37) & 0xFF; }},
        // Run lengths: values beyond a byte, more distinct ones than leaves, so the full tree
        // recodes its lowest leaf.
        {"run lengths", 150000, [](std::mt19937& r) { return 1 + Skewed(r, 0.01, 5000); }},
        {"wide lengths", 60000,
         [](std::mt19937& r) { return 1 + (r() & 1 ? Skewed(r, 0.3, 64) : r() % kHuffmanLongestLength); }},
    };
}

TEST(HuffmanTreeDifferential, MatchesTheReferenceCodeForCodeAndNodeForNode) {
    for (const Stream& stream : MakeStreams()) {
        SCOPED_TRACE(stream.name);
        std::mt19937 random(20261218);
        JVKOPHuffmanTree packed;
        ReferenceHuffmanTree reference;
        packed.Initialize();
        reference.Initialize();
        std::int32_t rebuilds = 0, unchangedShapes = 0;
        std::int32_t watched = kHuffmanRoot;
        std::uint32_t shapeWatched = packed.GetShape();
        for (std::int32_t n = 0; n < stream.count; ++n) {
            const std::uint32_t value = stream.draw(random);
            const std::uint32_t before = reference.GetRootWeight();
            // Now and then another part of the tree is watched, as a new lookup table would.
            if (n % 1000 == 0) {
                watched = packed.GetLowestUsed() +
                          static_cast<std::int32_t>(random() % (kHuffmanNodeCount - packed.GetLowestUsed()));
                packed.WatchFrom(watched);
                shapeWatched = packed.GetShape();
            }
            const std::uint32_t shape = packed.GetShape();
            std::vector<std::int32_t> children;
            for (std::int32_t i = watched; i <= kHuffmanRoot; ++i) children.push_back(packed.GetChild(i));
            const Code packedCode = Step(packed, value);
            const Code referenceCode = Step(reference, value);
            ASSERT_EQ(packedCode, referenceCode) << "symbol " << n << " value " << value;
            const std::string difference = Difference(packed, reference);
            ASSERT_EQ(difference, "") << "after symbol " << n << " value " << value;
            if (reference.GetRootWeight() < before) ++rebuilds;
            // The flag a decoder tests tells the same as the count.
            ASSERT_EQ(packed.IsShapeKept(), packed.GetShape() == shapeWatched) << "after symbol " << n;
            // An unchanged shape count promises unchanged child fields from the watched node up.
            if (packed.GetShape() == shape) {
                ++unchangedShapes;
                for (std::int32_t i = watched; i <= kHuffmanRoot; ++i)
                    ASSERT_EQ(packed.GetChild(i), children[i - watched])
                        << "node " << i << " after symbol " << n;
            }
        }
        // Each stream must cross the rebuild weight many times to test anything about it.
        EXPECT_GT(rebuilds, 5);
        EXPECT_GT(unchangedShapes, stream.count / 4);
    }
}

// A stale lookup table is mended where the tree names the subtrees that changed: after every
// symbol it must hold what a table built afresh holds.
TEST(HuffmanTreeDifferential, MendedTablesMatchFreshOnes) {
    for (const Stream& stream : MakeStreams()) {
        SCOPED_TRACE(stream.name);
        std::mt19937 random(20261219);
        JVKOPHuffmanTree tree;
        tree.Initialize();
        JVKOPHuffmanTable mended, fresh;
        std::int32_t partial = 0;
        for (std::int32_t n = 0; n < stream.count / 4; ++n) {
            Step(tree, stream.draw(random));
            if (tree.IsEmpty() || tree.IsShapeKept()) continue;
            const std::int16_t* changed;
            partial += tree.GetChangedNodes(&changed) >= 0 ? 1 : 0;
            const std::int32_t watch = mended.Mend(tree);
            tree.WatchFrom(watch);
            ASSERT_LE(watch, fresh.Build(tree)) << "after symbol " << n;
            for (std::uint64_t bits = 0; bits < 64; ++bits) {
                const JVKOPHuffmanTableEntry& a = mended.Look(bits << 58);
                const JVKOPHuffmanTableEntry& b = fresh.Look(bits << 58);
                ASSERT_TRUE(a.GetNode() == b.GetNode() && a.GetLength() == b.GetLength() &&
                            a.IsByteLeaf() == b.IsByteLeaf() && a.GetByteCode() == b.GetByteCode() &&
                            std::equal(a.GetPath(), a.GetPath() + kHuffmanTableBits, b.GetPath()))
                    << "entry " << bits << " after symbol " << n;
            }
        }
        // Most changes must have been mended, not built again, for this to test the mending.
        EXPECT_GT(partial, 100);
    }
}

}  // namespace
