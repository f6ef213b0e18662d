/*
 * Makes deterministic test data and passes it through the coding contexts in memory. The
 * generators reduce raw mt19937 output with a remainder, so a size and seed give the same bytes
 * with any standard library; adding, dropping or reordering a draw shifts the draws after it and
 * so changes the data. RandomSplits cuts a total into call sizes, and the two round-trip helpers
 * walk such a list with a running offset, so its sum must not exceed the bytes they hold.
 */
#include "tests/codec/codec_corpus.h"

#include <gtest/gtest.h>

#include "foundation/file/memory_file.h"

Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

Bytes TextBytes(std::size_t size, std::uint32_t seed) {
    static const char* const kWords[] = {"the",   "sprite", "window", "moves", "across", "a",       "screen",
                                         "while", "music",  "plays",  "and",   "text",   "scrolls", "by",
                                         "of",    "night",  "castle", "gate",  "opens",  "slowly"};
    std::mt19937 random(seed);
    Bytes bytes;
    // The longest word with its separator is 8 bytes, so the last pass ends at most 7 past size,
    // within the 16 spare; resize then cuts it back, perhaps in mid-word.
    bytes.reserve(size + 16);
    while (bytes.size() < size) {
        const char* word = kWords[random() % (sizeof kWords / sizeof kWords[0])];
        while (*word != 0) bytes.push_back(static_cast<std::uint8_t>(*word++));
        const std::uint32_t r = random() % 16;
        bytes.push_back(r == 0 ? '.' : r == 1 ? ',' : r == 2 ? '\n' : ' ');
    }
    bytes.resize(size);
    return bytes;
}

Bytes StructuredBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const std::uint32_t kind = random() % 5;
        const std::size_t length = 1 + random() % (kind == 0 ? 700 : 60);
        for (std::size_t i = 0; i < length && bytes.size() < size; ++i) {
            if (kind == 0) {
                bytes.push_back(0);
            } else if (kind == 1) {
                // A draw of 0 to 8 becomes -4 to 4, stored as 0xFC to 0xFF and 0 to 4.
                bytes.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(random() % 9) - 4));
            } else if (kind == 2 && bytes.size() > 300) {
                // Tested for each byte: with 300 or fewer stored, kind 2 falls to the random
                // branch below.
                bytes.push_back(bytes[bytes.size() - 300]);
            } else if (kind == 3) {
                bytes.push_back(0xFF);
            } else {
                bytes.push_back(static_cast<std::uint8_t>(random()));
            }
        }
    }
    return bytes;
}

Bytes RepetitiveBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes block = TextBytes(97, seed);
    Bytes bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        // A change stays in the block for later passes. The right side is evaluated first, so the
        // new value is drawn before the position.
        if (random() % 50 == 0) block[random() % block.size()] = static_cast<std::uint8_t>(random());
        for (std::size_t i = 0; i < block.size() && bytes.size() < size; ++i) bytes.push_back(block[i]);
    }
    return bytes;
}

std::vector<std::uint32_t> RandomSplits(std::size_t total, std::uint32_t largest, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> calls;
    std::size_t done = 0;
    while (done < total) {
        // Zero is a valid draw, so empty calls occur; largest must be at least 1, or the loop
        // could not advance. The clamp makes the sum exact: total 10 with draws 4, 5, 3 gives 4,
        // 5, 1.
        std::uint32_t size = random() % (largest + 1);
        if (size > total - done) size = static_cast<std::uint32_t>(total - done);
        calls.push_back(size);
        done += size;
    }
    return calls;
}

Bytes EncodeInCalls(const Bytes& data, const std::vector<std::uint32_t>& calls, std::uint32_t bufferSize,
                    const PrepareEncoder& prepare) {
    VMemoryFile file;
    file.Create(0);
    JVKOPEncodeContext context(bufferSize);
    context.SetOutputFile(&file);
    EXPECT_EQ(prepare(context), 0);
    std::size_t done = 0;
    for (const std::uint32_t size : calls) {
        EXPECT_EQ(context.Encode(data.data() + done, size), size);
        done += size;
    }
    EXPECT_EQ(context.Finish(), 0);
    Bytes coded(file.GetLength());
    file.Seek(0, kSeekBegin);
    file.Read(coded.data(), static_cast<std::uint32_t>(coded.size()));
    return coded;
}

Bytes DecodeInCalls(const Bytes& coded, std::size_t count, const std::vector<std::uint32_t>& calls,
                    std::uint32_t bufferSize, const PrepareDecoder& prepare) {
    VMemoryFile file;
    file.Open(coded.data(), static_cast<std::uint32_t>(coded.size()));
    JVKOPDecodeContext context(bufferSize);
    context.SetInputFile(&file);
    EXPECT_EQ(prepare(context), 0);
    Bytes decoded(count);
    std::size_t done = 0;
    for (const std::uint32_t size : calls) {
        const std::uint32_t produced = context.Decode(decoded.data() + done, size);
        EXPECT_LE(produced, size);
        done += produced;
        // An empty call gives 0 of 0, which is not short, so it does not end the loop.
        if (produced < size) break;
    }
    decoded.resize(done);
    return decoded;
}
