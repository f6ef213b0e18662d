// Decoders fed truncated, altered or random input: every call returns at most the count asked,
// reads nothing past its input (checked under the sanitizers) and a corrupt stream never makes
// one run away.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/file/memory_file.h"
#include "tests/codec/codec_corpus.h"

namespace {

struct FuzzedCode {
    const char* name;
    PrepareEncoder encoder;
    PrepareDecoder decoder;
};

// googletest finds this by argument-dependent lookup and prints the name for a parameter instead
// of its raw bytes.
void PrintTo(const FuzzedCode& code, std::ostream* out) {
    *out << code.name;
}

const FuzzedCode kFuzzedCodes[] = {
    {"gamma", [](JVKOPEncodeContext& c) { return c.PrepareGammaEncoding(); },
     [](JVKOPDecodeContext& c) {
         // The result is kept across the reset, so the caller still checks what the preparation
         // returned.
         const std::int32_t result = c.PrepareGammaDecoding();
         c.ResetGammaDecoder();
         return result;
     }},
    {"huffman_shared", [](JVKOPEncodeContext& c) { return c.PrepareHuffmanEncoding(0); },
     [](JVKOPDecodeContext& c) { return c.PrepareHuffmanDecoding(0); }},
    {"huffman_per_byte", [](JVKOPEncodeContext& c) { return c.PrepareHuffmanEncoding(1); },
     [](JVKOPDecodeContext& c) { return c.PrepareHuffmanDecoding(1); }},
    {"arithmetic", [](JVKOPEncodeContext& c) { return c.PrepareArithmeticEncoding(); },
     [](JVKOPDecodeContext& c) { return c.PrepareArithmeticDecoding(); }},
    {"context_tree",
     [](JVKOPEncodeContext& c) { return c.PrepareJVKOPCodeEncoding(kJVKOPCodeCopies | kJVKOPCodeRuns); },
     [](JVKOPDecodeContext& c) { return c.PrepareJVKOPCodeDecoding(); }},
    {"scrambled", [](JVKOPEncodeContext& c) { return c.PrepareBshfEncoding("fuzz"); },
     [](JVKOPDecodeContext& c) { return c.PrepareBshfDecoding("fuzz"); }},
};

// Decodes a generous count from the input in uneven calls into guarded memory: the count
// produced, with every call within its request.
std::size_t DecodeAll(const FuzzedCode& code, const Bytes& input, std::size_t count) {
    VMemoryFile file;
    file.Open(input.data(), static_cast<std::uint32_t>(input.size()));
    JVKOPDecodeContext context(64);
    context.SetInputFile(&file);
    EXPECT_EQ(code.decoder(context), 0);
    std::size_t done = 0;
    // The sizes add up to 104108. count is looked at only between calls, so the total may pass it:
    // with 6000, four calls give at most 4108 and the fifth still asks for 100000.
    for (std::uint32_t size : {1u, 7u, 100u, 4000u, 100000u}) {
        // A new block of exactly this size for each call lets the address sanitizer catch a write
        // past the request.
        Bytes out(size);
        const std::uint32_t produced = context.Decode(out.data(), size);
        EXPECT_LE(produced, size);
        done += produced;
        if (produced < size || done >= count) break;
    }
    return done;
}

class DecoderFuzz : public testing::TestWithParam<FuzzedCode> {};

TEST_P(DecoderFuzz, TruncatedInputGivesAShortCount) {
    const FuzzedCode& code = GetParam();
    const Bytes data = StructuredBytes(6000, 31);
    const Bytes coded = EncodeInCalls(data, {6000}, 64, code.encoder);
    // Starts at the empty input and steps to half the coded size, in at most 49 cuts: 970 coded
    // bytes would give a step of 11 and cuts 0 to 484.
    for (std::size_t cut = 0; cut <= coded.size() / 2; cut += 1 + coded.size() / 97) {
        SCOPED_TRACE(cut);
        const Bytes truncated(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_LT(DecodeAll(code, truncated, data.size()), data.size());
    }
}

TEST(DecoderFuzz, ScrambledInputEndingInsideABlockLosesThatBlock) {
    const Bytes data = TextBytes(1000, 33);
    const Bytes coded =
        EncodeInCalls(data, {1000}, 64, [](JVKOPEncodeContext& c) { return c.PrepareBshfEncoding("k"); });
    ASSERT_EQ(coded.size(), 1024u);
    for (const std::size_t cut : {0, 31, 32, 33, 100, 1023}) {
        VMemoryFile file;
        file.Open(coded.data(), static_cast<std::uint32_t>(cut));
        // 48 is not a multiple of the 32-byte block, so a block can straddle the end of the
        // buffer.
        JVKOPDecodeContext context(48);
        context.SetInputFile(&file);
        ASSERT_EQ(context.PrepareBshfDecoding("k"), 0);
        Bytes out(1000);
        const std::uint32_t produced = context.Decode(out.data(), 1000);
        // Whole blocks only: 31 gives 0, 33 gives 32, 100 gives 96 and 1023 gives 992.
        EXPECT_EQ(produced, cut / 32 * 32);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + produced, data.begin()));
    }
}

TEST_P(DecoderFuzz, AlteredAndRandomInputStaysInBounds) {
    const FuzzedCode& code = GetParam();
    std::mt19937 random(41);
    const Bytes data = TextBytes(5000, 43);
    const Bytes coded = EncodeInCalls(data, {5000}, 64, code.encoder);
    for (int round = 0; round < 300; ++round) {
        Bytes input = coded;
        // Rounds take turns: altered bytes, altered bytes with a random cut, and wholly random
        // input of up to 2999 bytes.
        if (round % 3 == 2) {
            input = RandomBytes(random() % 3000, random());
        } else {
            for (int flips = 1 + random() % 8; flips > 0 && !input.empty(); --flips) {
                // XOR with 1 to 255 changes the byte on each hit, though a second hit on the same
                // place may undo the first.
                input[random() % input.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
            }
            if (round % 3 == 1) input.resize(random() % (input.size() + 1));
        }
        // 200000 is more than the calls in DecodeAll can sum to, so only a short call ends it
        // early; the count itself has no expected value here.
        DecodeAll(code, input, 200000);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, DecoderFuzz, testing::ValuesIn(kFuzzedCodes),
                         [](const testing::TestParamInfo<FuzzedCode>& param) {
                             // googletest takes only letters, digits and underscores here and
                             // needs unique names, which binds the name fields of the table.
                             return std::string(param.param.name);
                         });

TEST(DecoderFuzz, ArithmeticWordsStayInBounds) {
    std::mt19937 random(51);
    for (int round = 0; round < 200; ++round) {
        const Bytes input = RandomBytes(random() % 2000, random());
        VMemoryFile file;
        file.Open(input.data(), static_cast<std::uint32_t>(input.size()));
        JVKOPDecodeContext context(16);
        context.SetInputFile(&file);
        ASSERT_EQ(context.PrepareArithmeticDecoding(), 0);
        // The count is in 16-bit values, not bytes; the vector holds exactly the 5000 asked for,
        // so a write beyond them leaves its allocation.
        std::vector<std::int16_t> out(5000);
        EXPECT_LE(context.DecodeArithmeticWords(out.data(), 5000), 5000u);
    }
}

}  // namespace
