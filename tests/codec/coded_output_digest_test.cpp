// The coded output of the adaptive codes is part of every stored file: each code, over a varied
// corpus, must write exactly the bytes it wrote when these digests were taken, and read them back.
// A faster coder that changes a single bit fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "foundation/file/memory_file.h"
#include "tests/codec/codec_corpus.h"
#include "tests/support/fnv1a.h"

namespace {

// Game text as a script string holds it: UTF-16 little endian, mostly ASCII with a share of
// kana and kanji.
Bytes Utf16Text(std::size_t size, std::uint32_t seed) {
    const Bytes ascii = TextBytes(size / 2, seed);
    std::mt19937 random(seed);
    Bytes bytes;
    bytes.reserve(size);
    for (const std::uint8_t c : ascii) {
        std::uint16_t unit = c;
        const std::uint32_t r = random() % 10;
        if (r == 0) unit = static_cast<std::uint16_t>(0x3041 + random() % 83);
        if (r == 1) unit = static_cast<std::uint16_t>(0x4E00 + random() % 300);
        bytes.push_back(static_cast<std::uint8_t>(unit));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// Long runs of one byte, a few of them longer than any copy or run can reach, between short
// stretches of text.
Bytes LongRuns(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    const Bytes text = TextBytes(size, seed);
    Bytes bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const std::size_t length = random() % 4 == 0 ? 2000 + random() % 5000 : 1 + random() % 300;
        const auto value = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random());
        for (std::size_t i = 0; i < length && bytes.size() < size; ++i) bytes.push_back(value);
        for (std::size_t i = 0; i < 40 && bytes.size() < size; ++i) bytes.push_back(text[bytes.size()]);
    }
    return bytes;
}

struct Corpus {
    const char* name;
    Bytes (*make)(std::size_t, std::uint32_t);
};

const Corpus kCorpora[] = {
    {"text", TextBytes},
    {"utf16", Utf16Text},
    {"structured", StructuredBytes},
    {"repetitive", RepetitiveBytes},
    {"random", RandomBytes},
    {"runs", LongRuns},
};
constexpr std::size_t kCorpusSize = 150000;

struct Code {
    const char* name;
    PrepareEncoder encoder;
    PrepareDecoder decoder;
    bool endMark;
};

const Code kCodes[] = {
    {"context_tree_copies",
     [](JVKOPEncodeContext& c) { return c.PrepareJVKOPCodeEncoding(kJVKOPCodeCopies); },
     [](JVKOPDecodeContext& c) { return c.PrepareJVKOPCodeDecoding(); }, true},
    {"context_tree_both",
     [](JVKOPEncodeContext& c) { return c.PrepareJVKOPCodeEncoding(kJVKOPCodeCopies | kJVKOPCodeRuns); },
     [](JVKOPDecodeContext& c) { return c.PrepareJVKOPCodeDecoding(); }, true},
    {"context_tree_literals", [](JVKOPEncodeContext& c) { return c.PrepareJVKOPCodeEncoding(0); },
     [](JVKOPDecodeContext& c) { return c.PrepareJVKOPCodeDecoding(); }, true},
    {"arithmetic", [](JVKOPEncodeContext& c) { return c.PrepareArithmeticEncoding(); },
     [](JVKOPDecodeContext& c) { return c.PrepareArithmeticDecoding(); }, false},
    {"huffman_shared", [](JVKOPEncodeContext& c) { return c.PrepareHuffmanEncoding(0); },
     [](JVKOPDecodeContext& c) { return c.PrepareHuffmanDecoding(0); }, false},
    {"huffman_per_byte", [](JVKOPEncodeContext& c) { return c.PrepareHuffmanEncoding(1); },
     [](JVKOPDecodeContext& c) { return c.PrepareHuffmanDecoding(1); }, false},
};

Bytes Encode(const Code& code, const Bytes& data, const std::vector<std::uint32_t>& calls) {
    VMemoryFile file;
    file.Create(0);
    JVKOPEncodeContext context(4096);
    context.SetOutputFile(&file);
    EXPECT_EQ(code.encoder(context), 0);
    std::size_t done = 0;
    for (const std::uint32_t size : calls) {
        EXPECT_EQ(context.Encode(data.data() + done, size), size);
        done += size;
    }
    if (code.endMark) context.EncodeJVKOPCodeEnd();
    EXPECT_EQ(context.Finish(), 0);
    Bytes coded(file.GetLength());
    file.Seek(0, kSeekBegin);
    file.Read(coded.data(), static_cast<std::uint32_t>(coded.size()));
    return coded;
}

// Digests of the coded corpora, code by code in the order of kCodes, corpus by corpus in the
// order of kCorpora.
constexpr std::uint64_t kPinned[std::size(kCodes)][std::size(kCorpora)] = {
    {0x4375b54986d65e8eu, 0xf02bf1e06c89b74fu, 0x62605280be6d127bu, 0xc4bcc283f1d9b539u, 0x9a1d16d8f5305447u,
     0xe7a8ac2e0e40ab10u},
    {0x4375b54986d65e8eu, 0xf02bf1e06c89b74fu, 0x3095df926361c651u, 0xc4bcc283f1d9b539u, 0x9a1d16d8f5305447u,
     0xb89114233d189846u},
    {0x82081e7c21074885u, 0xcff50a51fe7e2c32u, 0xcdb57874266c353u, 0x7a75ed98b3bf048bu, 0x9a1d16d8f5305447u,
     0x6e2d5ee73190012fu},
    {0xd86b9601eb52deccu, 0xdee265d59c473b83u, 0xbca728fb278e60d0u, 0x3e47d2f1e1a1510du, 0x1ee2ccfbc7dcddffu,
     0xf4a0d7c91be3650cu},
    {0xf77849ad7cd50104u, 0x7815f28f1b2c991eu, 0x4ba4ccbe639fde05u, 0xe7fd98336419f9d2u, 0xbfb4e80f6e123519u,
     0x7ce3734328657a65u},
    {0x8ae305a8e086a27bu, 0x22cbfc38900e8e83u, 0xd5962fea5d0b9698u, 0xdfe106d291cb25f2u, 0x4f9e88c4fc76b51cu,
     0x879b17ac90a86c29u},
};

TEST(CodedOutput, EveryCodeWritesThePinnedBytesAndReadsThemBack) {
    std::uint32_t seed = 300;
    for (std::size_t k = 0; k < std::size(kCorpora); ++k) {
        const Bytes data = kCorpora[k].make(kCorpusSize, seed++);
        const std::vector<std::uint32_t> calls = RandomSplits(data.size(), 30000, seed++);
        for (std::size_t c = 0; c < std::size(kCodes); ++c) {
            SCOPED_TRACE(std::string(kCodes[c].name) + " over " + kCorpora[k].name);
            const Bytes coded = Encode(kCodes[c], data, calls);
            EXPECT_EQ(Fnv1a(coded), kPinned[c][k]) << std::hex << "0x" << Fnv1a(coded) << "u";
            const std::vector<std::uint32_t> reads = RandomSplits(data.size(), 30000, seed + 1000);
            EXPECT_TRUE(DecodeInCalls(coded, data.size(), reads, 4096, kCodes[c].decoder) == data);
        }
    }
}

// Sound-like 16-bit values through the word code: small values, zero runs and escapes.
TEST(CodedOutput, TheWordCodeWritesThePinnedBytesAndReadsThemBack) {
    std::mt19937 random(17);
    std::vector<std::int16_t> values(100000);
    for (std::int16_t& value : values) {
        const std::uint32_t kind = random() % 8;
        value = kind < 3   ? 0
                : kind < 6 ? static_cast<std::int16_t>(static_cast<int>(random() % 256) - 128)
                           : static_cast<std::int16_t>(random());
    }
    VMemoryFile file;
    file.Create(0);
    JVKOPEncodeContext encoder(4096);
    encoder.SetOutputFile(&file);
    ASSERT_EQ(encoder.PrepareArithmeticEncoding(), 0);
    ASSERT_EQ(encoder.EncodeArithmeticWords(values.data(), static_cast<std::uint32_t>(values.size())),
              values.size());
    ASSERT_EQ(encoder.Finish(), 0);
    Bytes coded(file.GetLength());
    file.Seek(0, kSeekBegin);
    file.Read(coded.data(), static_cast<std::uint32_t>(coded.size()));
    EXPECT_EQ(Fnv1a(coded), 0xf1cc40337a70f2dbu) << std::hex << "0x" << Fnv1a(coded) << "u";

    file.Seek(0, kSeekBegin);
    JVKOPDecodeContext decoder(4096);
    decoder.SetInputFile(&file);
    ASSERT_EQ(decoder.PrepareArithmeticDecoding(), 0);
    std::vector<std::int16_t> decoded(values.size());
    ASSERT_EQ(decoder.DecodeArithmeticWords(decoded.data(), static_cast<std::uint32_t>(decoded.size())),
              decoded.size());
    EXPECT_TRUE(decoded == values);
}

// Short and edge-shaped inputs of the context-tree code as save files use it (copies, no end
// mark), each in one call: the empty stream, single bytes, runs just under, at and past the
// longest copy, a pattern whose copies overlap their own output, and bytes that repeat only
// from beyond the history's reach.
Bytes Repeated(std::size_t count, std::uint8_t value) {
    return Bytes(count, value);
}

Bytes Pattern(std::size_t count, std::size_t period) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>('a' + i % period);
    return bytes;
}

// Random blocks, each sent again after more than the history's size.
Bytes FarRepeats() {
    const Bytes block = RandomBytes(4000, 5);
    Bytes bytes = block;
    const Bytes filler = TextBytes(70000, 6);
    bytes.insert(bytes.end(), filler.begin(), filler.end());
    bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}

TEST(CodedOutput, ShortAndEdgeInputsOfTheContextTreeCode) {
    const struct {
        const char* name;
        Bytes data;
        std::uint64_t pinned;
    } cases[] = {
        {"empty", {}, 0x4d25767f9dce13f5u},
        {"one zero", {0}, 0xa8c7f832281a39c5u},
        {"one letter", {'A'}, 0xd7a1a16b025ef1d8u},
        {"two letters", {'A', 'B'}, 0x14771c93090f5366u},
        {"255 zeros", Repeated(255, 0), 0xb2f1e485ff3554a4u},
        {"256 zeros", Repeated(256, 0), 0xba06f58602c5bb40u},
        {"1000 of one byte", Repeated(1000, 0x41), 0xf33e8bf0dc34b8f8u},
        {"period 3", Pattern(600, 3), 0x53056cfa1d07a4abu},
        {"period 300", Pattern(3000, 300), 0x4328148237c7ed63u},
        {"random 100", RandomBytes(100, 9), 0xc713c6dc6bc28999u},
        {"repeats past the history", FarRepeats(), 0xb81172fbac28dcd7u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PrepareEncoder copies = [](JVKOPEncodeContext& e) {
            return e.PrepareJVKOPCodeEncoding(kJVKOPCodeCopies);
        };
        const Bytes coded = EncodeInCalls(c.data, {static_cast<std::uint32_t>(c.data.size())}, 4096, copies);
        EXPECT_EQ(Fnv1a(coded), c.pinned) << std::hex << "0x" << Fnv1a(coded) << "u";
        const Bytes decoded =
            DecodeInCalls(coded, c.data.size(), {static_cast<std::uint32_t>(c.data.size())}, 4096,
                          [](JVKOPDecodeContext& d) { return d.PrepareJVKOPCodeDecoding(); });
        EXPECT_TRUE(decoded == c.data);
    }
}

}  // namespace
