// The block scrambler: permutations from the key walk, refusal of a missing password, and the
// block start that moves one key byte per block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "codec/cipher/bshf_buffer.h"
#include "foundation/file/memory_file.h"
#include "tests/codec/codec_corpus.h"

namespace {

using Block = std::vector<std::uint8_t>;

// The plain block must hold at least kBshfBlockSize bytes. Every call also moves the buffer on by
// one block, so encoding the same bytes again gives another result.
Block Encoded(JVKBshfBuffer& buffer, const Block& plain) {
    std::memcpy(buffer.GetSourceBlock(), plain.data(), kBshfBlockSize);
    buffer.EncodeBlock();
    return Block(buffer.GetResultBlock(), buffer.GetResultBlock() + kBshfBlockSize);
}

// Restores the plain block only when this buffer has the encoder's password and has already
// processed as many blocks as the encoder had before this one.
Block Decoded(JVKBshfBuffer& buffer, const Block& scrambled) {
    std::memcpy(buffer.GetSourceBlock(), scrambled.data(), kBshfBlockSize);
    buffer.DecodeBlock();
    return Block(buffer.GetResultBlock(), buffer.GetResultBlock() + kBshfBlockSize);
}

// Moving bits around keeps the number of ones, so an equal count before and after is a necessary
// sign of a pure permutation.
std::int32_t BitCount(const Block& block) {
    std::int32_t count = 0;
    for (const std::uint8_t b : block) count += __builtin_popcount(b);
    return count;
}

TEST(BshfBuffer, RefusesAMissingOrEmptyPassword) {
    JVKBshfBuffer buffer;
    EXPECT_EQ(buffer.SetKey(nullptr), 1);
    EXPECT_FALSE(buffer.HasKey());
    EXPECT_EQ(buffer.SetKey(""), 1);
    EXPECT_FALSE(buffer.HasKey());
    EXPECT_EQ(buffer.SetKey("x"), 0);
    EXPECT_TRUE(buffer.HasKey());
}

TEST(BshfBuffer, BlocksAreBitPermutations) {
    const char* const kPasswords[] = {"a", "password", "exactly thirty-two bytes long!!!",
                                      "a password well beyond thirty-two bytes in length"};
    // The fixed seed gives the same blocks on every run, so the inequality check below cannot fail
    // by chance on some runs only.
    std::mt19937 random(61);
    for (const char* password : kPasswords) {
        SCOPED_TRACE(password);
        JVKBshfBuffer encoder;
        JVKBshfBuffer decoder;
        ASSERT_EQ(encoder.SetKey(password), 0);
        ASSERT_EQ(decoder.SetKey(password), 0);
        // Blocks of equal bits look the same under any permutation. These two calls still advance
        // the encoder, and with the 50 random blocks they make the 52 that the decoder has to
        // catch up on.
        EXPECT_EQ(Encoded(encoder, Block(32, 0)), Block(32, 0));
        EXPECT_EQ(Encoded(encoder, Block(32, 0xFF)), Block(32, 0xFF));
        for (int i = 0; i < 50; ++i) {
            Block plain(32);
            for (std::uint8_t& b : plain) b = static_cast<std::uint8_t>(random());
            const Block scrambled = Encoded(encoder, plain);
            EXPECT_EQ(BitCount(scrambled), BitCount(plain));
            EXPECT_NE(scrambled, plain);
        }
        // The decoder walks the same key positions as long as it has seen as many blocks.
        for (int i = 0; i < 52; ++i) decoder.DecodeBlock();
        Block plain(32, 0);
        plain[3] = 0x5A;
        EXPECT_EQ(Decoded(decoder, Encoded(encoder, plain)), plain);
    }
}

TEST(BshfBuffer, EachBlockStartsOneKeyByteLater) {
    // Single bits show the permutation: the first two blocks of a stream permute differently.
    JVKBshfBuffer buffer;
    ASSERT_EQ(buffer.SetKey("secret"), 0);
    Block plain(32, 0);
    plain[0] = 0x80;
    const Block first = Encoded(buffer, plain);
    // Same buffer and same input: only the block start has changed, from 0 to 1.
    const Block second = Encoded(buffer, plain);
    EXPECT_NE(first, second);
    // A long password is its own modulus: block start runs through all its bytes.
    const std::string longPassword(45, 'k');
    // Setting a key also returns the block start to 0, although two blocks have been encoded by
    // now; otherwise the first check in the loop would not see 1.
    ASSERT_EQ(buffer.SetKey(longPassword.c_str()), 0);
    for (std::uint32_t i = 1; i <= 50; ++i) {
        buffer.EncodeBlock();
        EXPECT_EQ(buffer.GetBlockStart(), i % 45);
    }
    ASSERT_EQ(buffer.SetKey("short"), 0);
    for (std::uint32_t i = 1; i <= 40; ++i) {
        buffer.EncodeBlock();
        // The five-byte password does not give a modulus of 5: short passwords wrap at 32, so
        // block 32 brings the start back to 0 and block 40 leaves it at 8.
        EXPECT_EQ(buffer.GetBlockStart(), i % 32);
    }
}

TEST(BshfContexts, RefuseAMissingPasswordOnBothSides) {
    JVKOPEncodeContext encoder(64);
    EXPECT_EQ(encoder.PrepareBshfEncoding(nullptr), 1);
    EXPECT_EQ(encoder.PrepareBshfEncoding(""), 1);
    const std::uint8_t byte = 1;
    // After a refused password the context takes no bytes, and Finish reports the failure too.
    EXPECT_EQ(encoder.Encode(&byte, 1), 0u);
    EXPECT_EQ(encoder.Finish(), 1);
    JVKOPDecodeContext decoder(64);
    EXPECT_EQ(decoder.PrepareBshfDecoding(nullptr), 1);
    EXPECT_EQ(decoder.PrepareBshfDecoding(""), 1);
    std::uint8_t out = 0;
    EXPECT_EQ(decoder.Decode(&out, 1), 0u);
}

TEST(BshfContexts, StreamsArePaddedToWholeBlocksAndNeedTheSamePassword) {
    const Bytes data = TextBytes(100, 71);
    // The first call ends 8 bytes into the second block, so the context has to keep a partial
    // block between calls, and the empty call must not disturb it. The 100 bytes fill three blocks
    // and 4 bytes of a fourth, hence 128.
    const Bytes coded = EncodeInCalls(data, {40, 0, 60}, 64,
                                      [](JVKOPEncodeContext& c) { return c.PrepareBshfEncoding("right"); });
    ASSERT_EQ(coded.size(), 128u);
    const Bytes right = DecodeInCalls(coded, 128, {128}, 64,
                                      [](JVKOPDecodeContext& c) { return c.PrepareBshfDecoding("right"); });
    ASSERT_EQ(right.size(), 128u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), right.begin()));
    // The decoder returns the zero padding as data, so a caller has to know the real length to cut
    // it off.
    EXPECT_EQ(Bytes(right.begin() + 100, right.end()), Bytes(28, 0));
    const Bytes wrong = DecodeInCalls(coded, 128, {128}, 64,
                                      [](JVKOPDecodeContext& c) { return c.PrepareBshfDecoding("wrong"); });
    EXPECT_FALSE(std::equal(data.begin(), data.end(), wrong.begin()));
}

}  // namespace

namespace {

// The block walk as plainly as it can be written: bit by bit through the occupancy flags.
std::vector<std::uint8_t> PlainPermutation(const std::vector<std::uint8_t>& key, std::uint32_t start) {
    // The key must not be empty and start must lie below its size, because key[k] is read before k
    // is first wrapped. With a key of bytes all 1 the walk never meets a taken bit, and
    // permutation[i] is (i + 1) % 256.
    std::vector<bool> taken(256, false);
    std::vector<std::uint8_t> permutation(256);
    std::uint32_t k = start;
    std::uint32_t a = 0;
    for (std::uint32_t i = 0; i < 256; ++i) {
        // The sum continues from the position chosen last, not from the last raw sum, so each
        // choice affects all later ones.
        a = (a + key[k]) % 256;
        k = (k + 1) % key.size();
        // Full bytes are passed in steps of 8, which keep the bit offset: from 13 the walk goes to
        // 21.
        auto byteFull = [&](std::uint32_t p) {
            for (std::uint32_t b = 0; b < 8; ++b) {
                if (!taken[(p & ~7u) + b]) return false;
            }
            return true;
        };
        while (byteFull(a)) a = (a + 8) % 256;
        while (taken[a]) a = (a % 8 != 7) ? a + 1 : (a + 9) % 256;
        // Here a is free. If bit 7 of a byte is taken while a lower one is free, the step of 9
        // lands on bit 0 two bytes on, so 7 leads to 16, not 8.
        permutation[i] = static_cast<std::uint8_t>(a);
        taken[a] = true;
    }
    return permutation;
}

TEST(BshfBuffer, ScramblesAsThePlainBitWalk) {
    // Passwords of 32 bytes or more are the key as they are; one too long for the scrambler to
    // keep its permutations.
    std::string longest(1100, 'x');
    // The values run from 1 to 251, so no zero byte ends the C string passed to SetKey early.
    for (std::size_t i = 0; i < longest.size(); ++i) longest[i] = static_cast<char>(1 + (i * 37) % 251);
    for (const std::string& password :
         {std::string(40, '\xFF'), std::string("0123456789abcdef0123456789abcdef!"), std::string(32, '\x01'),
          longest}) {
        const std::vector<std::uint8_t> key(password.begin(), password.end());
        // One buffer per source bit, in step: bit `source` of a block lands at i where P(i) = source.
        std::vector<JVKBshfBuffer> buffers(256);
        for (JVKBshfBuffer& buffer : buffers) ASSERT_EQ(buffer.SetKey(password.c_str()), 0);
        // Seventy blocks take the start past the end of the 32, 33 and 40 byte keys, so the wrap
        // is tested as well.
        for (std::uint32_t block = 0; block < 70; ++block) {
            std::vector<std::uint8_t> permutation(256);
            for (std::uint32_t source = 0; source < 256; ++source) {
                JVKBshfBuffer& buffer = buffers[source];
                std::memset(buffer.GetSourceBlock(), 0, kBshfBlockSize);
                // Bits count from the most significant: source 10 is 0x20 in byte 1. The result is
                // read in the same order.
                buffer.GetSourceBlock()[source >> 3] = static_cast<std::uint8_t>(0x80 >> (source & 7));
                buffer.EncodeBlock();
                for (std::uint32_t i = 0; i < 256; ++i) {
                    if ((buffer.GetResultBlock()[i >> 3] >> (7 - (i & 7))) & 1) {
                        // Each buffer carries a single one bit, so each source fills one entry,
                        // and 256 buffers together give the whole permutation of this block.
                        permutation[i] = static_cast<std::uint8_t>(source);
                    }
                }
            }
            ASSERT_EQ(permutation, PlainPermutation(key, block % key.size())) << block;
        }
    }
}

}  // namespace
