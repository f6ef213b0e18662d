// The order-1 arithmetic codes symbol by symbol: zero runs, escapes of the word code and the
// models they leave the decoder in.
#include <gtest/gtest.h>

#include "codec/context/model_block.h"
#include "foundation/file/memory_file.h"
#include "tests/codec/codec_corpus.h"

namespace {

// The tests encode a short input and read the stream back symbol by symbol, naming the model for
// each, so a change in run counts, escapes or model choice shows at the exact symbol. Open must
// come before Next, as it attaches the coded bytes and prepares the decoder. The last test decodes
// whole words with a decoder of its own.
class ArithmeticSymbols : public testing::Test {
protected:
    // Prepares the decoder over the coded bytes.
    void Open(const Bytes& coded) {
        coded_ = coded;
        file_.Open(coded_.data(), static_cast<std::uint32_t>(coded_.size()));
        decoder_.SetInputFile(&file_);
        ASSERT_EQ(decoder_.PrepareArithmeticDecoding(), 0);
    }
    // The model must be the one the encoder used for this symbol, or the decoder falls out of
    // step.
    std::int32_t Next(std::uint32_t model) {
        return decoder_.DecodeArithmeticSymbol(decoder_.GetArithmeticModel(model));
    }

    // Members are destroyed in reverse order, so the decoder goes before the file it was given,
    // and the file before the bytes.
    Bytes coded_;
    VMemoryFile file_;
    JVKOPDecodeContext decoder_{1024};
};

TEST_F(ArithmeticSymbols, AZeroRunOfThreeHundredIsTwoZerosWithCounts) {
    Bytes data(300, 0);
    data.push_back(9);
    Open(EncodeInCalls(data, {301}, 1024,
                       [](JVKOPEncodeContext& e) { return e.PrepareArithmeticEncoding(); }));
    EXPECT_EQ(Next(0), 0);
    // A count is the run length less one: 255 stands for 256 zeros, and the 44 left over give 43.
    EXPECT_EQ(Next(kRunModel), 255);
    EXPECT_EQ(Next(0), 0);
    EXPECT_EQ(Next(kRunModel), 43);
    EXPECT_EQ(Next(0), 9);
}

TEST_F(ArithmeticSymbols, AZeroRunEndsWithItsCall) {
    const Bytes data = {0, 0, 0, 0, 0, 0};
    // One run in the data becomes two in the code, because calls of 2 and 4 bytes each close their
    // own: counts 1 and 3.
    Open(EncodeInCalls(data, {2, 4}, 1024,
                       [](JVKOPEncodeContext& e) { return e.PrepareArithmeticEncoding(); }));
    EXPECT_EQ(Next(0), 0);
    EXPECT_EQ(Next(kRunModel), 1);
    EXPECT_EQ(Next(0), 0);
    EXPECT_EQ(Next(kRunModel), 3);
}

TEST_F(ArithmeticSymbols, WordsEscapeOutsideTheSignedByteAndEndZeroRunsAtTheFirstOtherValue) {
    VMemoryFile file;
    file.Create(0);
    JVKOPEncodeContext encoder(1024);
    encoder.SetOutputFile(&file);
    ASSERT_EQ(encoder.PrepareArithmeticEncoding(), 0);
    const std::int16_t values[] = {0, 0, 256, -1, 5, -300};
    ASSERT_EQ(encoder.EncodeArithmeticWords(values, 6), 6u);
    ASSERT_EQ(encoder.Finish(), 0);
    Bytes coded(file.GetLength());
    file.Seek(0, kSeekBegin);
    file.Read(coded.data(), static_cast<std::uint32_t>(coded.size()));
    Open(coded);
    EXPECT_EQ(Next(0), 0);
    EXPECT_EQ(Next(kRunModel), 1);  // 256 has a low byte of zero but ends the run
    EXPECT_EQ(Next(0), kEscapeSymbol);
    EXPECT_EQ(Next(kHighByteModel), 1);
    EXPECT_EQ(Next(kLowByteModel), 0);
    EXPECT_EQ(Next(kWordEscapeModel), 0xFF);  // -1, coded as the byte 0xFF in the model after an escape
    EXPECT_EQ(Next(0xFF), 5);
    EXPECT_EQ(Next(5), kEscapeSymbol);
    // -300 is 0xFED4 in 16 bits, sent high byte first.
    EXPECT_EQ(Next(kHighByteModel), 0xFE);
    EXPECT_EQ(Next(kLowByteModel), 0xD4);
}

TEST_F(ArithmeticSymbols, TheWordDecoderTurnsByteSymbolsIntoSignedValues) {
    // -128 and 127 are the ends of the signed byte range, while 32767 and -32768 need escapes.
    const std::int16_t values[] = {-1, -128, 127, 0, 0, 0, 32767, -32768, 1};
    VMemoryFile file;
    file.Create(0);
    JVKOPEncodeContext encoder(64);
    encoder.SetOutputFile(&file);
    ASSERT_EQ(encoder.PrepareArithmeticEncoding(), 0);
    ASSERT_EQ(encoder.EncodeArithmeticWords(values, 9), 9u);
    ASSERT_EQ(encoder.Finish(), 0);
    file.Seek(0, kSeekBegin);
    JVKOPDecodeContext decoder(64);
    decoder.SetInputFile(&file);
    ASSERT_EQ(decoder.PrepareArithmeticDecoding(), 0);
    std::int16_t out[9] = {};
    ASSERT_EQ(decoder.DecodeArithmeticWords(out, 9), 9u);
    EXPECT_TRUE(std::equal(out, out + 9, values));
}

}  // namespace
