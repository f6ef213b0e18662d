// Every byte code decodes what its encoder wrote, byte for byte, whatever the call sizes on
// either side, the buffer sizes and the lengths around block and buffer edges.
#include <gtest/gtest.h>

#include <string>

#include "foundation/file/memory_file.h"
#include "tests/codec/codec_corpus.h"

namespace {

// Pairs the setup of an encoder with that of the decoder that reads its output; the two must agree
// on mode and key.
struct ByteCode {
    const char* name;
    PrepareEncoder encoder;
    PrepareDecoder decoder;
};

// GoogleTest finds this overload by argument type and then shows a parameter by its name instead
// of its raw bytes.
void PrintTo(const ByteCode& code, std::ostream* out) {
    *out << code.name;
}

// The Huffman modes are passed to both sides. The four context-tree rows differ only in the
// encoder's flags: their decoder is given none and has to read all four kinds of stream.
const ByteCode kByteCodes[] = {
    {"huffman_shared", [](JVKOPEncodeContext& c) { return c.PrepareHuffmanEncoding(0); },
     [](JVKOPDecodeContext& c) { return c.PrepareHuffmanDecoding(0); }},
    {"huffman_per_byte", [](JVKOPEncodeContext& c) { return c.PrepareHuffmanEncoding(1); },
     [](JVKOPDecodeContext& c) { return c.PrepareHuffmanDecoding(1); }},
    {"arithmetic", [](JVKOPEncodeContext& c) { return c.PrepareArithmeticEncoding(); },
     [](JVKOPDecodeContext& c) { return c.PrepareArithmeticDecoding(); }},
    {"context_tree_copies",
     [](JVKOPEncodeContext& c) { return c.PrepareJVKOPCodeEncoding(kJVKOPCodeCopies); },
     [](JVKOPDecodeContext& c) { return c.PrepareJVKOPCodeDecoding(); }},
    {"context_tree_runs", [](JVKOPEncodeContext& c) { return c.PrepareJVKOPCodeEncoding(kJVKOPCodeRuns); },
     [](JVKOPDecodeContext& c) { return c.PrepareJVKOPCodeDecoding(); }},
    {"context_tree_both",
     [](JVKOPEncodeContext& c) { return c.PrepareJVKOPCodeEncoding(kJVKOPCodeCopies | kJVKOPCodeRuns); },
     [](JVKOPDecodeContext& c) { return c.PrepareJVKOPCodeDecoding(); }},
    {"context_tree_literals", [](JVKOPEncodeContext& c) { return c.PrepareJVKOPCodeEncoding(0); },
     [](JVKOPDecodeContext& c) { return c.PrepareJVKOPCodeDecoding(); }},
    {"scrambled", [](JVKOPEncodeContext& c) { return c.PrepareBshfEncoding("open sesame"); },
     [](JVKOPDecodeContext& c) { return c.PrepareBshfDecoding("open sesame"); }},
};

// A generator takes a length and a seed, so a failing case can be made again exactly.
struct Corpus {
    const char* name;
    Bytes (*make)(std::size_t, std::uint32_t);
};

const Corpus kCorpora[] = {
    {"random", RandomBytes},
    {"text", TextBytes},
    {"structured", StructuredBytes},
    {"repetitive", RepetitiveBytes},
};

constexpr std::size_t kMiB = 1 << 20;

class ByteCodeRoundTrip : public testing::TestWithParam<ByteCode> {};

// Encoder and decoder calls are split with different seeds, so their boundaries do not line up and
// neither side can depend on the other's call sizes.
TEST_P(ByteCodeRoundTrip, MebibyteCorporaInRandomCallSplits) {
    const ByteCode& code = GetParam();
    std::uint32_t seed = 1;
    for (const Corpus& corpus : kCorpora) {
        SCOPED_TRACE(corpus.name);
        // Three seeds are used per corpus, for the data, the encoder's splits and the decoder's: 1
        // to 3 for the first, 4 to 6 for the next.
        const Bytes data = corpus.make(kMiB, seed++);
        const Bytes coded =
            EncodeInCalls(data, RandomSplits(data.size(), 70000, seed++), 65536, code.encoder);
        // The coded stream is made of whole 32-bit words.
        EXPECT_EQ(coded.size() % 4, 0u);
        const Bytes decoded =
            DecodeInCalls(coded, data.size(), RandomSplits(data.size(), 70000, seed++), 65536, code.decoder);
        ASSERT_EQ(decoded.size(), data.size());
        // Comparing inside EXPECT_TRUE avoids printing a mebibyte of values when the data differ.
        EXPECT_TRUE(decoded == data);
    }
}

TEST_P(ByteCodeRoundTrip, LengthsAndBufferSizesAtTheEdges) {
    const ByteCode& code = GetParam();
    // Most lengths sit one below, at and one above 32, 256, 4096 and 65536. For length 0 the
    // encoder gets one call of size 0.
    const std::size_t kLengths[] = {0,   1,   2,   3,    4,    5,    31,    32,    33,
                                    255, 256, 257, 4095, 4096, 4097, 65535, 65536, 65537};
    // The sizes go down to a single word, and 6 is not a multiple of the word size. With 18
    // lengths this makes 90 combinations per code.
    const std::uint32_t kBuffers[] = {4, 6, 32, 16384, 65536};
    std::uint32_t seed = 100;
    for (const std::size_t length : kLengths) {
        for (const std::uint32_t buffer : kBuffers) {
            SCOPED_TRACE(std::to_string(length) + " bytes, buffer " + std::to_string(buffer));
            const Bytes data = StructuredBytes(length, seed++);
            // One call each side, then single bytes on the decoding side.
            const Bytes coded =
                EncodeInCalls(data, {static_cast<std::uint32_t>(length)}, buffer, code.encoder);
            const Bytes whole =
                DecodeInCalls(coded, length, {static_cast<std::uint32_t>(length)}, buffer, code.decoder);
            EXPECT_TRUE(whole == data);
            // The same coded bytes are decoded again with one call per byte, so the decoder has to
            // keep its state between any two bytes. For length 0 this list of calls is empty.
            const Bytes bytewise =
                DecodeInCalls(coded, length, std::vector<std::uint32_t>(length, 1), buffer, code.decoder);
            EXPECT_TRUE(bytewise == data);
        }
    }
}

// GoogleTest allows only letters, digits and underscores in these names and needs them to be
// unique, so new rows in the table must keep to that.
INSTANTIATE_TEST_SUITE_P(Codes, ByteCodeRoundTrip, testing::ValuesIn(kByteCodes),
                         [](const testing::TestParamInfo<ByteCode>& param) {
                             return std::string(param.param.name);
                         });

// The gamma code codes one block per call; the decoder starts each block with a reset.
TEST(GammaBlockRoundTrip, BlocksOfRandomSizesDecodedInRandomPieces) {
    std::uint32_t seed = 7;
    for (const Corpus& corpus : kCorpora) {
        SCOPED_TRACE(corpus.name);
        const Bytes data = corpus.make(kMiB, seed++);
        // The same list drives both sides: each size is one encoder call, and the decoder must
        // reset at exactly these boundaries.
        const std::vector<std::uint32_t> blocks = RandomSplits(data.size(), 5000, seed++);
        const Bytes coded = EncodeInCalls(data, blocks, 16384,
                                          [](JVKOPEncodeContext& c) { return c.PrepareGammaEncoding(); });
        // Decoding is written out here because the reset has to come between calls, at the start
        // of a block.
        VMemoryFile file;
        file.Open(coded.data(), static_cast<std::uint32_t>(coded.size()));
        JVKOPDecodeContext context(16384);
        context.SetInputFile(&file);
        ASSERT_EQ(context.PrepareGammaDecoding(), 0);
        std::size_t done = 0;
        for (const std::uint32_t block : blocks) {
            // A block of size 0 has nothing to decode, so it gets no reset either.
            if (block == 0) continue;
            context.ResetGammaDecoder();
            // The pieces of a block add up to its size, so no call crosses into the next block,
            // and the state must carry over from piece to piece.
            for (const std::uint32_t piece : RandomSplits(block, 300, seed++)) {
                Bytes out(piece);
                ASSERT_EQ(context.Decode(out.data(), piece), piece);
                ASSERT_TRUE(
                    std::equal(out.begin(), out.end(), data.begin() + static_cast<std::ptrdiff_t>(done)));
                done += piece;
            }
        }
        EXPECT_EQ(done, data.size());
    }
}

// Signed 16-bit values through the arithmetic word code, with escapes, zero runs and values whose
// low byte is zero.
TEST(ArithmeticWordRoundTrip, SoundLikeValuesInRandomCallSplits) {
    std::mt19937 random(11);
    std::vector<std::int16_t> values(kMiB / 2);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Of eight kinds, three give zero, three a value from -128 to 127, one a multiple of 256
        // from -32512 to 32512, and one any 16-bit value. The casts to int come before the
        // subtraction, which would otherwise wrap around in unsigned arithmetic.
        const std::uint32_t kind = random() % 8;
        values[i] = kind < 3   ? 0
                    : kind < 6 ? static_cast<std::int16_t>(static_cast<int>(random() % 256) - 128)
                    : kind < 7 ? static_cast<std::int16_t>(256 * (static_cast<int>(random() % 255) - 127))
                               : static_cast<std::int16_t>(random());
    }
    VMemoryFile file;
    file.Create(0);
    JVKOPEncodeContext encoder(65536);
    encoder.SetOutputFile(&file);
    ASSERT_EQ(encoder.PrepareArithmeticEncoding(), 0);
    std::size_t done = 0;
    for (const std::uint32_t size : RandomSplits(values.size(), 3000, 12)) {
        // Sizes and return values count 16-bit values here, not bytes.
        ASSERT_EQ(encoder.EncodeArithmeticWords(values.data() + done, size), size);
        done += size;
    }
    // Finish must come before the file is rewound, so that the end of the code is in it.
    ASSERT_EQ(encoder.Finish(), 0);

    file.Seek(0, kSeekBegin);
    JVKOPDecodeContext decoder(65536);
    decoder.SetInputFile(&file);
    ASSERT_EQ(decoder.PrepareArithmeticDecoding(), 0);
    std::vector<std::int16_t> decoded(values.size());
    done = 0;
    // Another seed than on the encoding side, so that the calls end at different values.
    for (const std::uint32_t size : RandomSplits(values.size(), 3000, 13)) {
        ASSERT_EQ(decoder.DecodeArithmeticWords(decoded.data() + done, size), size);
        done += size;
    }
    EXPECT_TRUE(decoded == values);
}

// A code written through a scrambling context and read back through a descrambling one.
TEST(ChainedContexts, ContextTreeCodeThroughTheScrambler) {
    const Bytes data = TextBytes(200000, 21);
    VMemoryFile file;
    file.Create(0);
    JVKOPEncodeContext scrambler(16384);
    scrambler.SetOutputFile(&file);
    ASSERT_EQ(scrambler.PrepareBshfEncoding("key"), 0);
    JVKOPEncodeContext coder(16384);
    // The coder's output goes into the scrambler, which writes to the file, so the scrambler has
    // to be set up and outlive the coder's use of it.
    coder.SetOutputContext(&scrambler);
    ASSERT_EQ(coder.PrepareJVKOPCodeEncoding(kJVKOPCodeCopies), 0);
    ASSERT_EQ(coder.Encode(data.data(), static_cast<std::uint32_t>(data.size())), data.size());
    // The coder finishes first because its last output still has to pass through the scrambler;
    // only then can the scrambler complete its own.
    ASSERT_EQ(coder.Finish(), 0);
    ASSERT_EQ(scrambler.Finish(), 0);
    // The scrambler writes whole blocks of 32 bytes.
    EXPECT_EQ(file.GetLength() % 32, 0u);

    file.Seek(0, kSeekBegin);
    JVKOPDecodeContext descrambler(16384);
    descrambler.SetInputFile(&file);
    ASSERT_EQ(descrambler.PrepareBshfDecoding("key"), 0);
    JVKOPDecodeContext decoder(16384);
    // Reading mirrors the chain: the decoder draws from the descrambler, which draws from the
    // file.
    decoder.SetInputContext(&descrambler);
    ASSERT_EQ(decoder.PrepareJVKOPCodeDecoding(), 0);
    Bytes decoded(data.size());
    ASSERT_EQ(decoder.Decode(decoded.data(), static_cast<std::uint32_t>(decoded.size())), decoded.size());
    EXPECT_TRUE(decoded == data);
}

}  // namespace

namespace {

// Streams of every length up to some thousands whose last symbols are all but certain: among them
// streams whose last symbol needs no further bits and whose code ends on a word, so that no bit
// word is left to load for it.
TEST(PredictableStreams, EveryLastSymbolDecodes) {
    for (const ByteCode& code : kByteCodes) {
        SCOPED_TRACE(code.name);
        Bytes data;
        // The data grows by one byte per round and is coded afresh, so each length from 1 to 700
        // is tried as the end of a stream.
        for (std::uint32_t length = 1; length <= 700; ++length) {
            // A rare 'b' at lengths 97, 194 and so on up to 679 keeps a second symbol in play, and
            // those seven streams end on the unlikely one.
            data.push_back(length % 97 == 0 ? 'b' : 'a');
            // The 64-byte buffer is smaller than most of the inputs, so buffer edges come into
            // play as well as stream ends.
            const Bytes coded = EncodeInCalls(data, {length}, 64, code.encoder);
            ASSERT_TRUE(DecodeInCalls(coded, length, {length}, 64, code.decoder) == data) << length;
        }
    }
}

}  // namespace
