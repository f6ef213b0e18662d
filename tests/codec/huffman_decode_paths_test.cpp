// The fast paths of the Huffman and gamma decoders against plain decoders that take one bit at a
// time (down the tree, through the code): symbol for symbol on coded data, on the same data cut off mid-code,
// on corrupt copies and on random bytes, with the frozen shared tree read through its lookup table, and with
// buffers and sources that make words straddle refills.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "foundation/file/memory_file.h"
#include "tests/codec/codec_corpus.h"

namespace {

// A source handing out at most a few bytes a read, so that every refill ends in a padded word.
class ShortReadContext : public JVKOPDecodeContext {
public:
    ShortReadContext(std::uint32_t bufferSize, std::uint32_t largestRead)
        : JVKOPDecodeContext(bufferSize), largestRead_(largestRead) {}
    std::uint32_t ReadNextData(void* destination, std::uint32_t count) override {
        return JVKOPDecodeContext::ReadNextData(destination, std::min(count, largestRead_));
    }

private:
    std::uint32_t largestRead_;
};

struct Source {
    std::uint32_t bufferSize;
    // 0 for whole reads.
    std::uint32_t largestRead;
};
const Source kSources[] = {{4, 0}, {12, 0}, {4096, 0}, {64, 5}, {256, 3}};

// Reads the bytes through a context of the source's kind.
struct Input {
    Input(const Bytes& bytes, const Source& source)
        : context(source.largestRead != 0 ? std::unique_ptr<JVKOPDecodeContext>(
                                                new ShortReadContext(source.bufferSize, source.largestRead))
                                          : std::make_unique<JVKOPDecodeContext>(source.bufferSize)) {
        file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        context->SetInputFile(&file);
    }
    VMemoryFile file;
    std::unique_ptr<JVKOPDecodeContext> context;
};

constexpr std::uint32_t kEnded = 0xFFFFFFFF;

// One bit at a time: 0, 1 or kEnded.
std::uint32_t PlainBit(JVKOPDecodeContext& input) {
    const std::int32_t bit = input.ReadBit();
    return bit == 1 ? kEnded : (bit != 0 ? 1 : 0);
}

// A gamma code bit by bit, or kEnded (also for codes of values of 2^32 and more).
std::uint64_t PlainGamma(JVKOPDecodeContext& input) {
    std::uint32_t more = PlainBit(input);
    std::uint64_t value = 1;
    for (std::int32_t dataBits = 0; more == 1; ++dataBits) {
        if (dataBits == 31) return kEnded;
        const std::uint32_t bit = PlainBit(input);
        more = bit == kEnded ? kEnded : PlainBit(input);
        if (more == kEnded) return kEnded;
        value = value * 2 + bit;
    }
    return more == kEnded ? kEnded : value;
}

// The adaptive Huffman byte code with its zero runs, decoded by walking the tree bit by bit.
class PlainHuffmanDecoder {
public:
    explicit PlainHuffmanDecoder(bool perByte) : perByte_(perByte) {
        for (JVKOPHuffmanTree& tree : trees_) tree.Initialize();
    }

    // The bytes decoded before the input ends or turns out corrupt, at most `count`.
    Bytes Decode(JVKOPDecodeContext& input, std::size_t count) {
        Bytes out;
        std::uint32_t previous = 0;
        while (out.size() < count) {
            const std::uint32_t s = Symbol(input, trees_[perByte_ ? previous : 0], false);
            if (s > 0xFF) break;
            out.push_back(static_cast<std::uint8_t>(s));
            if (s == 0) {
                const std::uint32_t run = Symbol(input, trees_[256], true);
                if (run == kEnded) break;
                const std::size_t further = std::min<std::size_t>(run == 0 ? 0 : run - 1, count - out.size());
                out.insert(out.end(), further, 0);
            }
            previous = s;
        }
        return out;
    }

private:
    std::uint32_t Symbol(JVKOPDecodeContext& input, JVKOPHuffmanTree& tree, bool gamma) {
        if (!tree.IsEmpty()) {
            std::int32_t k = tree.GetNode(kHuffmanRoot).child;
            for (;;) {
                const std::uint32_t bit = PlainBit(input);
                if (bit == kEnded) return kEnded;
                k += static_cast<std::int32_t>(bit);
                if (IsHuffmanLeaf(tree.GetNode(k))) break;
                k = tree.GetNode(k).child;
            }
            const std::uint32_t code = GetHuffmanLeafCode(tree.GetNode(k));
            if (perByte_ || tree.GetRootWeight() < kHuffmanFreezeWeight) tree.IncreaseWeight(k);
            if (code != kHuffmanEscapeCode) return code;
        }
        std::uint64_t value = 0;
        if (gamma) {
            value = PlainGamma(input);
            if (value > kHuffmanLongestLength) return kEnded;
        } else {
            for (int i = 0; i < 8; ++i) {
                const std::uint32_t bit = PlainBit(input);
                if (bit == kEnded) return kEnded;
                value = value * 2 + bit;
            }
        }
        tree.AddSymbol(static_cast<std::uint32_t>(value));
        return static_cast<std::uint32_t>(value);
    }

    bool perByte_;
    JVKOPHuffmanTree trees_[257];
};

// Decodes in calls of random sizes through the context's own Huffman decoder.
Bytes FastDecode(JVKOPDecodeContext& input, bool perByte, std::size_t count, std::uint32_t seed) {
    EXPECT_EQ(input.PrepareHuffmanDecoding(perByte ? 1 : 0), 0);
    Bytes out(count);
    std::size_t produced = 0;
    for (const std::uint32_t call : RandomSplits(count, 3000, seed)) {
        const std::uint32_t n = input.Decode(out.data() + produced, call);
        produced += n;
        if (n < call) break;
    }
    out.resize(produced);
    return out;
}

void ExpectSameSymbols(const Bytes& coded, bool perByte, std::size_t count, std::uint32_t seed) {
    for (const Source& source : kSources) {
        SCOPED_TRACE(testing::Message()
                     << "buffer " << source.bufferSize << ", reads " << source.largestRead);
        Input fast(coded, source), plain(coded, source);
        const Bytes fastOut = FastDecode(*fast.context, perByte, count, seed);
        PlainHuffmanDecoder reference(perByte);
        const Bytes plainOut = reference.Decode(*plain.context, count);
        ASSERT_EQ(fastOut.size(), plainOut.size());
        const auto at = std::mismatch(fastOut.begin(), fastOut.end(), plainOut.begin()).first;
        ASSERT_TRUE(at == fastOut.end()) << "first difference at symbol " << (at - fastOut.begin());
        // Both stopped at the same bit.
        EXPECT_EQ(fast.context->ReadBits(32), plain.context->ReadBits(32));
    }
}

TEST(HuffmanDecodePaths, AgreeWithThePlainTreeWalk) {
    // Long enough that the shared trees freeze and are read through their tables.
    const std::size_t size = 120000;
    const Bytes corpora[] = {TextBytes(size, 1), StructuredBytes(size, 2), RandomBytes(size, 3)};
    std::mt19937 random(4);
    for (const bool perByte : {false, true}) {
        for (const Bytes& data : corpora) {
            SCOPED_TRACE(testing::Message() << "per byte " << perByte << ", corpus " << (&data - corpora));
            const Bytes coded = EncodeInCalls(
                data, {static_cast<std::uint32_t>(size)}, 4096,
                [&](JVKOPEncodeContext& e) { return e.PrepareHuffmanEncoding(perByte ? 1 : 0); });
            ExpectSameSymbols(coded, perByte, size, 5);
            // Cut off at byte boundaries that fall inside codes.
            for (int i = 0; i < 3; ++i) {
                const Bytes cut(coded.begin(), coded.begin() + random() % coded.size());
                ExpectSameSymbols(cut, perByte, size, 6 + i);
            }
            // Corrupt copies: a few bytes changed, then the rest decodes to whatever it decodes to.
            for (int i = 0; i < 3; ++i) {
                Bytes corrupt = coded;
                for (int j = 0; j < 4; ++j) corrupt[random() % corrupt.size()] ^= 1 + random() % 255;
                ExpectSameSymbols(corrupt, perByte, size, 9 + i);
            }
        }
        // Input that no encoder wrote.
        ExpectSameSymbols(RandomBytes(30000, 12), perByte, size, 13);
    }
}

TEST(HuffmanDecodePaths, TheSharedTreeFreezesOnTheCodedData) {
    // The case above would prove little if the table were never used.
    const Bytes data = TextBytes(60000, 14);
    const Bytes coded =
        EncodeInCalls(data, {60000}, 4096, [](JVKOPEncodeContext& e) { return e.PrepareHuffmanEncoding(0); });
    Input input(coded, kSources[2]);
    EXPECT_TRUE(FastDecode(*input.context, false, data.size(), 15) == data);
    EXPECT_GE(input.context->GetHuffmanTree(0)->GetRootWeight(), kHuffmanFreezeWeight);
}

TEST(GammaDecodePaths, AgreeWithBitByBitReading) {
    // Random bits hold codes of every length, the too long ones and codes cut off by the end.
    std::mt19937 random(16);
    for (const Source& source : kSources) {
        for (const std::uint32_t bias : {0u, 1u, 3u}) {
            SCOPED_TRACE(testing::Message() << "buffer " << source.bufferSize << ", bias " << bias);
            // A bias makes more ones, so that long codes come up.
            Bytes bytes(4000 + random() % 8);
            for (std::uint8_t& b : bytes) {
                b = static_cast<std::uint8_t>(random());
                for (std::uint32_t i = 0; i < bias; ++i) b |= static_cast<std::uint8_t>(random());
            }
            Input fast(bytes, source), plain(bytes, source);
            for (std::size_t i = 0;; ++i) {
                const std::int64_t got = fast.context->ReadGammaCode();
                const std::uint64_t expected = PlainGamma(*plain.context);
                ASSERT_EQ(got, expected == kEnded ? -1 : static_cast<std::int64_t>(expected)) << "code " << i;
                if (got < 0) break;
            }
        }
    }
}

// A gamma block bit by bit: the kind of the first run, then runs of zeros and of signed
// magnitudes (1 to 128) taking turns, each after its length. A run that fails is not delivered.
Bytes PlainGammaBlock(JVKOPDecodeContext& input, std::size_t count) {
    Bytes out;
    std::uint32_t nonZero = PlainBit(input);
    while (out.size() < count) {
        const std::uint64_t length = PlainGamma(input);
        if (length == kEnded) break;
        const std::size_t runStart = out.size();
        for (std::uint64_t i = 0; i < length && out.size() < count; ++i) {
            if (nonZero == 1) {
                const std::uint32_t sign = PlainBit(input);
                const std::uint64_t magnitude = sign == kEnded ? kEnded : PlainGamma(input);
                if (magnitude > 128) {
                    out.resize(runStart);
                    return out;
                }
                out.push_back(static_cast<std::uint8_t>(sign != 0 ? -magnitude : magnitude));
            } else {
                out.push_back(0);
            }
        }
        nonZero ^= 1;
    }
    return out;
}

TEST(GammaDecodePaths, BlocksAgreeWithBitByBitReading) {
    std::mt19937 random(17);
    const Bytes data = StructuredBytes(50000, 18);
    const Bytes coded =
        EncodeInCalls(data, {50000}, 4096, [](JVKOPEncodeContext& e) { return e.PrepareGammaEncoding(); });
    Bytes corrupt = coded;
    for (int j = 0; j < 4; ++j) corrupt[random() % corrupt.size()] ^= 1 + random() % 255;
    const Bytes inputs[] = {coded, Bytes(coded.begin(), coded.begin() + random() % coded.size()), corrupt,
                            RandomBytes(20000, 19)};
    for (const Source& source : kSources) {
        for (const Bytes& bytes : inputs) {
            SCOPED_TRACE(testing::Message()
                         << "buffer " << source.bufferSize << ", input " << (&bytes - inputs));
            Input fast(bytes, source), plain(bytes, source);
            ASSERT_EQ(fast.context->PrepareGammaDecoding(), 0);
            fast.context->ResetGammaDecoder();
            // One call: a failing run is dropped as a whole, and calls would cut runs.
            Bytes fastOut(data.size());
            fastOut.resize(fast.context->Decode(fastOut.data(), static_cast<std::uint32_t>(data.size())));
            const Bytes plainOut = PlainGammaBlock(*plain.context, data.size());
            ASSERT_EQ(fastOut.size(), plainOut.size());
            EXPECT_TRUE(fastOut == plainOut);
            // Short reads pad every refill to a word, which changes the stream.
            if (&bytes == inputs && source.largestRead == 0) {
                EXPECT_TRUE(fastOut == data);
            }
        }
    }
}

}  // namespace
