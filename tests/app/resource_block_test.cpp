// The resource block of a packaged program read back in-process: trailer checks against the file,
// and resources decoded to exactly their recorded length.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "app/resource_block.h"
#include "foundation/file/memory_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A "program" of some bytes with a block holding both resources.
Bytes Packaged(const Bytes& program, const Bytes& configuration, const Bytes& image) {
    VMemoryFile file;
    file.Create(0);
    file.Write(program.data(), static_cast<std::uint32_t>(program.size()));
    VResourceBlock block = {};
    // Writing a resource fills in its entry, so the trailer, which records the entries, has to
    // come last.
    EXPECT_TRUE(WriteCodedResource(&file, configuration.data(),
                                   static_cast<std::uint32_t>(configuration.size()),
                                   &block.entries[kConfigurationResource]));
    EXPECT_TRUE(WriteCodedResource(&file, image.data(), static_cast<std::uint32_t>(image.size()),
                                   &block.entries[kScriptResource]));
    EXPECT_TRUE(WriteResourceTrailer(&file, block));
    Bytes bytes(file.GetLength());
    // After writing, the position is at the end of the file; reading the bytes back needs it at
    // the start.
    file.Seek(0, kSeekBegin);
    file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// The resource of the kind decoded from the bytes: the error and the decoded bytes.
TZKError Decode(const Bytes& bytes, std::int32_t kind, Bytes* decoded) {
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    VResourceBlock block;
    bool present = false;
    // An error in the trailer ends here with nothing decoded. Errors in the code itself come from
    // DecodeResource below, so a caller sees either kind through the same return value.
    if (const TZKError error = ReadResourceBlock(&file, &block, &present)) return error;
    EXPECT_TRUE(present);
    TZKFileObject* coded = ReadCodedResource(&file, block.entries[kind]);
    EXPECT_NE(coded, nullptr);
    VStreamBuffer queue;
    const TZKError error = DecodeResource(coded, block.entries[kind].decodedLength, &queue);
    // The caller owns the coded stream and frees it once decoding is over, whether or not that
    // succeeded.
    delete coded;
    decoded->resize(queue.GetLength());
    queue.Read(decoded->data(), queue.GetLength());
    return error;
}

// The fixed seed gives the same bytes on every run, and different seeds tell program,
// configuration and image apart, so a mix-up of the two resources shows. Only the letters a to e
// occur, which leaves the coder something to compress.
Bytes Random(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>('a' + random() % 5);
    return bytes;
}

TEST(ResourceBlock, ResourcesOfEveryBlockEdgeComeBackWhole) {
    // The sizes are nothing, a single byte, both neighbours of 65536, that size itself and three
    // times it. The image has a different length each time, for example 3 bytes beside an empty
    // configuration and 32771 beside 65537.
    for (const std::size_t size : {0, 1, 65535, 65536, 65537, 3 * 65536}) {
        SCOPED_TRACE(size);
        const Bytes configuration = Random(size, 1);
        const Bytes image = Random(size / 2 + 3, 2);
        const Bytes packaged = Packaged(Random(1000, 3), configuration, image);
        Bytes decoded;
        EXPECT_EQ(Decode(packaged, kConfigurationResource, &decoded), nullptr);
        EXPECT_TRUE(decoded == configuration);
        EXPECT_EQ(Decode(packaged, kScriptResource, &decoded), nullptr);
        EXPECT_TRUE(decoded == image);
        VMemoryFile file;
        file.Open(packaged.data(), static_cast<std::uint32_t>(packaged.size()));
        VResourceBlock block;
        bool present = false;
        ASSERT_EQ(ReadResourceBlock(&file, &block, &present), nullptr);
        // The block starts where the program of 1000 bytes ends, so this is also the length of the
        // program without its resources.
        EXPECT_EQ(block.start, 1000u);
    }
}

TEST(ResourceBlock, AFileWithoutATrailerHasNoBlock) {
    // An empty file, one of 20 bytes, too short for a trailer whose fields reach beyond byte 40,
    // and a long one that merely ends in other data. None of them is an error.
    for (const Bytes& bytes : {Bytes{}, Bytes(20, 'x'), Random(5000, 4)}) {
        VMemoryFile file;
        file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        VResourceBlock block;
        // Starts as true, so the check below passes only if the call clears it.
        bool present = true;
        EXPECT_EQ(ReadResourceBlock(&file, &block, &present), nullptr);
        EXPECT_FALSE(present);
    }
}

TEST(ResourceBlock, RecordsThatDoNotFitTheFileAreDamage) {
    const Bytes packaged = Packaged(Random(300, 5), Random(2000, 6), Random(900, 7));
    const std::size_t trailer = packaged.size() - kResourceTrailerSize;
    // Replaces one eight-byte number, lowest byte first, at a distance from the start of the
    // trailer. Each resource has three of them, so 0, 8 and 16 belong to the configuration and 24,
    // 32 and 40 to the image.
    auto with = [&](std::size_t at, std::uint64_t value) {
        Bytes bytes = packaged;
        for (int i = 0; i < 8; ++i) bytes[trailer + at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return bytes;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        std::int32_t kind;
    };
    // With a coded length of 2 to the 64th minus 1, offset plus length wraps around to offset
    // minus 1, which a plain comparison of the sum with the file size would accept. The lengths
    // 2001 and 899 miss the real 2000 and 900 by one, so decoding must neither run short nor leave
    // anything over.
    const std::vector<Case> cases = {
        {"offset past the block", with(0, trailer + 1), kConfigurationResource},
        {"coded length past the block", with(8, trailer), kConfigurationResource},
        {"offset and length wrapping around", with(32, ~std::uint64_t{0}), kScriptResource},
        {"decoded length beyond memory", with(40, std::uint64_t{1} << 31), kScriptResource},
        {"decoded length beyond the code", with(16, 2001), kConfigurationResource},
        {"decoded length short of the code", with(40, 899), kScriptResource},
        {"code cut short", with(8, 8), kConfigurationResource},
    };
    for (const Case& c : cases) {
        Bytes decoded;
        // Decode also expects a block to be present when the trailer is accepted, so damage must
        // not pass for a file without resources.
        EXPECT_EQ(Decode(c.bytes, c.kind, &decoded), kDamagedResourceMessage) << c.what;
    }
}

}  // namespace
