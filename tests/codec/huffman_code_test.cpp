// The adaptive Huffman code bit for bit on a short stream worked out by hand: new bytes behind
// the escape in 8 bits, leaves exchanged as their weights grow, a new leaf split off the lowest.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/file/memory_file.h"
#include "tests/codec/codec_corpus.h"

namespace {

std::string BitText(const Bytes& bytes) {
    std::string text;
    for (const std::uint8_t b : bytes) {
        for (int i = 7; i >= 0; --i) text.push_back((b >> i) & 1 ? '1' : '0');
    }
    return text;
}

TEST(HuffmanCode, AShortStreamBitForBit) {
    const Bytes data = {'a', 'a', 'b', 'b', 'a'};
    const Bytes coded =
        EncodeInCalls(data, {5}, 64, [](JVKOPEncodeContext& e) { return e.PrepareHuffmanEncoding(0); });
    // 'a' into the empty tree as 8 bits; 'a' as its leaf (first child of the root), after which
    // it trades places with the escape; the escape (now the first child) and 'b' in 8 bits; 'b'
    // as the first child of the root's second child; 'a' again the root's first child.
    const std::string expected = std::string("01100001") + "0" + "0" + "01100010" + "10" + "0";
    EXPECT_EQ(BitText(coded), expected + std::string(32 - expected.size(), '0'));
    EXPECT_TRUE(DecodeInCalls(coded, 5, {5}, 64,
                              [](JVKOPDecodeContext& d) { return d.PrepareHuffmanDecoding(0); }) == data);
}

TEST(HuffmanCode, ZeroRunsAreLengthsInTheirOwnTree) {
    const Bytes data = {0, 0, 0, 7};
    const Bytes coded =
        EncodeInCalls(data, {4}, 64, [](JVKOPEncodeContext& e) { return e.PrepareHuffmanEncoding(0); });
    // The zero in 8 bits, its run of 3 as a gamma code into the empty run tree, then 7: the escape
    // of the byte tree (its second child after the zero's leaf) and 7 in 8 bits.
    const std::string expected = std::string("00000000") + "110" + "1" + "00000111";
    EXPECT_EQ(BitText(coded), expected + std::string(32 - expected.size(), '0'));
}

}  // namespace

namespace {

// A shared tree stops adapting when its root reaches 0x3FFF; trees per byte go on and are halved
// and rebuilt at 0x4000.
TEST(HuffmanCode, ASharedTreeFreezesWhereTreesPerByteAreRebuilt) {
    std::mt19937 random(5);
    Bytes data(100000);
    for (std::uint8_t& b : data) b = static_cast<std::uint8_t>('a' + random() % 4);
    for (const std::int32_t perByte : {0, 1}) {
        SCOPED_TRACE(perByte);
        const Bytes coded = EncodeInCalls(
            data, {100000}, 4096, [&](JVKOPEncodeContext& e) { return e.PrepareHuffmanEncoding(perByte); });
        VMemoryFile file;
        file.Open(coded.data(), static_cast<std::uint32_t>(coded.size()));
        JVKOPDecodeContext decoder(4096);
        decoder.SetInputFile(&file);
        ASSERT_EQ(decoder.PrepareHuffmanDecoding(perByte), 0);
        Bytes out(100000);
        ASSERT_EQ(decoder.Decode(out.data(), 100000), 100000u);
        EXPECT_TRUE(out == data);
        if (perByte == 0) {
            EXPECT_EQ(decoder.GetHuffmanTree(0)->GetRootWeight(), kHuffmanFreezeWeight);
        } else {
            // Some 25,000 bytes followed each letter: a tree that kept every weight would be as heavy.
            for (const char c : {'a', 'b', 'c', 'd'}) {
                std::uint32_t followers = 0;
                for (std::size_t i = 1; i < data.size(); ++i) followers += data[i - 1] == c ? 1 : 0;
                ASSERT_GT(followers, kHuffmanRebuildWeight);
                const std::uint32_t weight =
                    decoder.GetHuffmanTree(static_cast<std::uint8_t>(c))->GetRootWeight();
                // Halved, not frozen.
                EXPECT_LT(weight, kHuffmanRebuildWeight) << c;
                EXPECT_NE(weight, kHuffmanFreezeWeight) << c;
            }
        }
    }
}

}  // namespace
