// The range coder's output against exact arithmetic: the coded bits are the binary digits of the
// interval's low end, every addition carried through as far as it goes, however long the run of
// ones it passes (the coder holds such runs back until it knows whether a carry comes).
#include <gtest/gtest.h>

#include <random>

#include "foundation/file/memory_file.h"
#include "tests/codec/codec_corpus.h"

namespace {

// The low end as a string of stream bits; the coder's 16-bit window ends 31 bits after the
// number of renormalising shifts so far.
class ExactRangeCoder {
public:
    void Encode(const JVKOPFrequencyModel& model, std::int32_t index, std::uint32_t cumulative) {
        const std::uint32_t total = model.GetTotal();
        const std::uint32_t frequency = model.GetEntry(index).frequency;
        Add((cumulative * range_ + total - 1) / total, shifts_ + 31);
        range_ = range_ * frequency / total;
        while (range_ < 0x8000) {
            range_ <<= 1;
            ++shifts_;
        }
    }
    // The stream: every bit up to the end of the window, padded with zeros to whole words.
    Bytes Finish() {
        bits_.resize(shifts_ + 32, 0);
        bits_.resize((bits_.size() + 31) / 32 * 32, 0);
        Bytes bytes(bits_.size() / 8, 0);
        for (std::size_t i = 0; i < bits_.size(); ++i)
            bytes[i / 8] |= static_cast<std::uint8_t>(bits_[i] << (7 - i % 8));
        return bytes;
    }

private:
    // Adds the value with its lowest bit at the stream position.
    void Add(std::uint64_t value, std::size_t lowest) {
        if (bits_.size() <= lowest) bits_.resize(lowest + 1, 0);
        std::size_t at = lowest;
        std::uint32_t carry = 0;
        while (value != 0 || carry != 0) {
            EXPECT_LT(at, bits_.size()) << "a carry out of the stream";
            const std::uint32_t sum = bits_[at] + static_cast<std::uint32_t>(value & 1) + carry;
            bits_[at] = sum & 1;
            carry = sum >> 1;
            value >>= 1;
            if (at == 0) break;
            --at;
        }
    }

    std::vector<std::uint8_t> bits_;
    std::size_t shifts_ = 0;
    std::uint32_t range_ = 0xFFFF;
};

struct Skew {
    const char* what;
    std::int32_t symbols;    // symbols drawn from 0..symbols-1
    std::int32_t favourite;  // a symbol drawn more often
    std::uint32_t percent;   // how often, in a hundred
};

// Enough symbols of each kind that carries run into held-back groups of several bits.
TEST(RangeCoder, BitsAreTheExactLowEndOfTheInterval) {
    const Skew kSkews[] = {
        {"even", 256, 0, 0},
        {"mostly one symbol", 256, 0, 97},
        {"nearly certain", 3, 0, 99},
        {"two symbols", 2, 0, 60},
        {"the last byte", 256, 255, 90},
        {"half", 2, 0, 50},
        {"four", 4, 0, 0},
        {"sixteen", 16, 0, 30},
        {"three", 3, 0, 0},
    };
    std::uint32_t seed = 1;
    for (const Skew& skew : kSkews) {
        SCOPED_TRACE(skew.what);
        std::mt19937 random(seed++);
        JVKOPFrequencyModel coded;
        JVKOPFrequencyModel exact;
        coded.Initialize();
        exact.Initialize();
        VMemoryFile file;
        file.Create(0);
        JVKOPEncodeContext encoder(256);
        encoder.SetOutputFile(&file);
        ASSERT_EQ(encoder.PrepareArithmeticEncoding(), 0);
        ExactRangeCoder reference;
        for (int i = 0; i < 2000000; ++i) {
            const std::int32_t symbol =
                random() % 100 < skew.percent
                    ? skew.favourite
                    : static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(skew.symbols));
            std::uint32_t cumulative;
            const std::int32_t index = exact.FindSymbol(symbol, &cumulative);
            reference.Encode(exact, index, cumulative);
            exact.IncreaseFrequency(index);
            encoder.EncodeArithmeticValue(&coded, symbol);
        }
        ASSERT_EQ(encoder.Finish(), 0);
        Bytes bytes(file.GetLength());
        file.Seek(0, kSeekBegin);
        file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        EXPECT_TRUE(bytes == reference.Finish());
    }
}

}  // namespace
