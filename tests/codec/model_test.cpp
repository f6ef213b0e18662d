// The adaptive models: frequency order and halving, and the Huffman tree's sibling property
// through additions, weight increases and rebuilds.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "codec/model/frequency_model.h"
#include "codec/model/huffman_tree.h"

namespace {

// Frequencies may stay level or fall with the index but not rise, and the stored total has to
// equal their sum. A frequency of 0 would leave a symbol without any share of the range, so 1 is
// the least allowed.
void ExpectOrderedAndSummed(const JVKOPFrequencyModel& model) {
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < model.GetCount(); ++i) {
        sum += model.GetEntry(i).frequency;
        EXPECT_GE(model.GetEntry(i).frequency, 1);
        if (i > 0) {
            EXPECT_LE(model.GetEntry(i).frequency, model.GetEntry(i - 1).frequency);
        }
    }
    EXPECT_EQ(sum, model.GetTotal());
}

TEST(FrequencyModel, IncreaseMovesAnEntryInFrontOfSmallerOnes) {
    JVKOPFrequencyModel model;
    model.Initialize();
    // 256 byte values and the escape start with a frequency of 1 each.
    EXPECT_EQ(model.GetTotal(), 257u);
    model.IncreaseFrequency(model.FindSymbol('a'));
    // At 2, 'a' passes the ones in front of it and comes to the head.
    EXPECT_EQ(model.FindSymbol('a'), 0);
    model.IncreaseFrequency(model.FindSymbol('b'));
    // Equal frequencies keep their order: 'b' stops behind 'a'.
    EXPECT_EQ(model.FindSymbol('b'), 1);
    model.IncreaseFrequency(model.FindSymbol('b'));
    EXPECT_EQ(model.FindSymbol('b'), 0);
    // The escape was not increased and the moved entries started in front of it, so it is still
    // last.
    EXPECT_EQ(model.FindSymbol(kEscapeSymbol), 256);
    std::uint32_t cumulative = 0;
    EXPECT_EQ(model.FindSymbol('a', &cumulative), 1);
    // The cumulative value is the sum of the entries in front: only 'b', raised twice from 1 to 3.
    EXPECT_EQ(cumulative, 3u);
    ExpectOrderedAndSummed(model);
}

TEST(FrequencyModel, HalvesAtTheLimitAndKeepsEveryEntryCodable) {
    JVKOPFrequencyModel model;
    model.Initialize();
    // Indices 0 to 3 are the only ones increased below, and an entry moves only forward, so index
    // 5 keeps its place until its count is checked.
    model.GetChild(5).count = 9;
    std::mt19937 random(3);
    while (model.GetTotal() < kFrequencyTotalLimit - 1) model.IncreaseFrequency(random() % 4);
    // The total is now one short of the limit, so the next increase triggers the halving.
    const std::uint32_t first = model.GetEntry(0).frequency;
    model.IncreaseFrequency(0);
    // Rounding up adds at most a half per entry, about 128 over 257 entries, which stays under the
    // margin of 257.
    EXPECT_LT(model.GetTotal(), kFrequencyTotalLimit / 2 + 257);
    // The increase comes before the halving, which rounds up: 100 becomes 101, then 102 >> 1 = 51.
    EXPECT_EQ(model.GetEntry(0).frequency, (first + 2) >> 1);
    // A frequency of 1 stays 1.
    EXPECT_EQ(model.GetEntry(256).frequency, 1);
    // Child counts round down, unlike frequencies: 9 >> 1 = 4.
    EXPECT_EQ(model.GetChild(5).count, 4);
    ExpectOrderedAndSummed(model);
}

TEST(FrequencyModel, CodeLengthIsTheDoublingsToReachTheTotal) {
    JVKOPFrequencyModel model;
    model.Initialize();
    // 1 of 257: nine doublings (256 < 257 <= 512).
    EXPECT_EQ(model.EstimateCodeLength('x'), 9);
    // Each increase also raises the total, so 255 of them turn 1 of 257 into 256 of 512.
    for (int i = 0; i < 255; ++i) model.IncreaseFrequency(model.FindSymbol('x'));
    // 256 of 512: one doubling; then 257 of 513 still one.
    EXPECT_EQ(model.EstimateCodeLength('x'), 1);
    model.IncreaseFrequency(model.FindSymbol('x'));
    EXPECT_EQ(model.EstimateCodeLength('x'), 1);
    // 'y' still has 1, now of 513: nine doublings give only 512, so a tenth is needed.
    EXPECT_EQ(model.EstimateCodeLength('y'), 10);
}

TEST(FrequencyModel, NodeTakesASixteenthOfTheFrequentEntriesAndTheEscape) {
    JVKOPFrequencyModel source;
    source.Initialize();
    // The frequencies become 41, 21 and 11. Shifted right by 4 they give 2, 1 and 0, so 's' drops
    // out of the node.
    for (int i = 0; i < 40; ++i) source.IncreaseFrequency(source.FindSymbol('q'));
    for (int i = 0; i < 20; ++i) source.IncreaseFrequency(source.FindSymbol('r'));
    for (int i = 0; i < 10; ++i) source.IncreaseFrequency(source.FindSymbol('s'));
    JVKOPFrequencyModel node;
    node.InitializeNode(source);
    ASSERT_EQ(node.GetCount(), 3u);
    EXPECT_EQ(node.GetEntry(0).symbol, 'q');
    EXPECT_EQ(node.GetEntry(0).frequency, 41 >> 4);
    EXPECT_EQ(node.GetEntry(1).symbol, 'r');
    EXPECT_EQ(node.GetEntry(1).frequency, 21 >> 4);
    EXPECT_EQ(node.GetEntry(2).symbol, kEscapeSymbol);
    EXPECT_EQ(node.GetTotal(), 2u + 1u + 1u);
    // A source with nothing frequent gives the escape alone.
    JVKOPFrequencyModel fresh;
    fresh.Initialize();
    // The node is filled a second time on purpose: the three earlier entries must not survive.
    node.InitializeNode(fresh);
    ASSERT_EQ(node.GetCount(), 1u);
    EXPECT_EQ(node.GetEntry(0).symbol, kEscapeSymbol);
}

// Every node in use below the root has a parent that points back at it, weights do not decrease
// with the index, internal weights are their children's sums, and each leaf entry names its leaf.
void ExpectSiblingProperty(const JVKOPHuffmanTree& tree, const std::set<std::uint32_t>& codes) {
    std::set<std::uint32_t> seen;
    for (std::int32_t i = tree.GetLowestUsed(); i <= kHuffmanRoot; ++i) {
        const JVKOPHuffmanNode& node = tree.GetNode(i);
        if (i > tree.GetLowestUsed()) {
            ASSERT_GE(node.weight, tree.GetNode(i - 1).weight) << i;
        }
        if (IsHuffmanLeaf(node)) {
            const std::uint32_t code = GetHuffmanLeafCode(node);
            // The escape is a leaf like the others but is tracked by its own index, so it stays
            // out of the set of seen codes.
            if (code == kHuffmanEscapeCode) {
                EXPECT_EQ(tree.GetEscapeLeaf(), i);
            } else {
                EXPECT_EQ(tree.FindLeaf(code), i);
                seen.insert(code);
            }
        } else {
            ASSERT_EQ(node.weight, tree.GetNode(node.child).weight + tree.GetNode(node.child + 1).weight)
                << i;
            EXPECT_EQ(tree.GetNode(node.child).parent, i);
            EXPECT_EQ(tree.GetNode(node.child + 1).parent, i);
        }
    }
    // Comparing whole sets catches a lost code as well as one that should have been replaced.
    EXPECT_EQ(seen, codes);
}

TEST(HuffmanTree, KeepsItsOrderThroughAdditionsIncreasesAndRebuilds) {
    JVKOPHuffmanTree tree;
    tree.Initialize();
    EXPECT_TRUE(tree.IsEmpty());
    std::set<std::uint32_t> codes;
    std::mt19937 random(5);
    bool rebuilt = false;
    for (int step = 0; step < 40000; ++step) {
        // Skewed symbols, so that a few grow heavy and the root reaches the rebuild weight.
        const std::uint32_t code = (random() % 7 == 0) ? random() % 256 : random() % 4;
        const std::int32_t leaf = tree.FindLeaf(code);
        if (leaf < 0) {
            tree.AddSymbol(code);
            codes.insert(code);
        } else {
            // An increase alone raises the root weight by one, so a lower weight afterwards proves
            // that a rebuild took place.
            const std::uint32_t before = tree.GetRootWeight();
            tree.IncreaseWeight(leaf);
            rebuilt |= tree.GetRootWeight() < before;
        }
        // The full check walks the whole tree, so it runs at only 41 of the 40000 steps.
        if (step % 997 == 0) ExpectSiblingProperty(tree, codes);
    }
    EXPECT_TRUE(rebuilt);
    ExpectSiblingProperty(tree, codes);
    EXPECT_LT(tree.GetRootWeight(), kHuffmanRebuildWeight);
}

TEST(HuffmanTree, AFullTreeRecodesItsLowestLeaf) {
    JVKOPHuffmanTree tree;
    tree.Initialize();
    std::set<std::uint32_t> codes;
    for (std::uint32_t code = 1; code <= 256; ++code) {
        tree.AddSymbol(code * 3);
        codes.insert(code * 3);
    }
    // 256 codes and the escape make 257 leaves, and a binary tree with 257 leaves has 513 nodes,
    // which uses the array down to index 0.
    ASSERT_EQ(tree.GetLowestUsed(), 0);
    const std::int32_t lowest = tree.GetEscapeLeaf() == 0 ? 1 : 0;
    // The code must be read before the next addition, which overwrites it in the leaf.
    codes.erase(GetHuffmanLeafCode(tree.GetNode(lowest)));
    // 5000 and the earlier 648 both have the low byte 136 (19 * 256 + 136 and 2 * 256 + 136), so
    // the last check also covers two codes that share a low byte.
    tree.AddSymbol(5000);
    codes.insert(5000);
    EXPECT_EQ(tree.FindLeaf(5000), lowest);
    ExpectSiblingProperty(tree, codes);
}

}  // namespace
