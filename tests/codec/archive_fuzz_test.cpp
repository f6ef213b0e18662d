// Damaged archives: bytes changed, cut off or inserted at random in an archive holding every
// encoding and nested directories. Opening, listing and reading each entry, decoded or streamed,
// must fail cleanly or give bounded data; never read or write out of bounds (run it under the
// sanitizers).
#include <gtest/gtest.h>

#include <random>

#include "tests/codec/archive_test_support.h"

namespace {

constexpr char kKey[] = "fuzz";
constexpr std::uint32_t kArchives = 10000;
// No entry of the sample holds more; a damaged one may claim any size.
constexpr std::size_t kLargestEntry = 6000;

const char* const kPaths[] = {"raw", "code", "crypt", "both", "d\\inner", "d\\e\\deep", "d\\e", "missing"};

Bytes Sample() {
    return WriteArchive(
        {FileItem("raw", kJVKOPEncodingRaw, TextBytes(300, 1)),
         FileItem("code", kJVKOPEncodingCode, TextBytes(kLargestEntry, 2)),
         FileItem("crypt", kJVKOPEncodingCrypt, RandomBytes(100, 3)),
         FileItem("both", kJVKOPEncodingCodeCrypt, StructuredBytes(2000, 4)),
         DirectoryItem("d", {FileItem("inner", kJVKOPEncodingCode, RepetitiveBytes(900, 5)),
                             DirectoryItem("e", {FileItem("deep", kJVKOPEncodingRaw, Bytes{9})})})},
        kKey);
}

Bytes Damaged(const Bytes& sample, std::mt19937& random) {
    Bytes bytes = sample;
    const std::uint32_t changes = 1 + random() % 8;
    for (std::uint32_t i = 0; i < changes && !bytes.empty(); ++i) {
        const std::size_t at = random() % bytes.size();
        switch (random() % 6) {
            case 0:
                bytes.resize(at);
                break;
            case 1:
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             static_cast<std::uint8_t>(random()));
                break;
            case 2:
                bytes[at] = 0xFF;
                break;
            default:
                bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                break;
        }
    }
    return bytes;
}

TEST(ArchiveFuzz, DamagedArchivesFailOrGiveBoundedEntries) {
    const Bytes sample = Sample();
    ASSERT_FALSE(sample.empty());
    std::mt19937 random(20261218);
    std::uint32_t opened = 0;
    for (std::uint32_t n = 0; n < kArchives; ++n) {
        const Bytes bytes = Damaged(sample, random);
        VMemoryFile file;
        file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        JVKOPArchive archive;
        if (archive.Open(&file, nullptr) != 0) continue;
        ++opened;
        JVKOPDirectoryArray entries;
        archive.GetDirectoryEntries(&entries);
        for (const char* path : kPaths) {
            for (const bool streaming : {false, true}) {
                if (archive.DescendFileByPath(path, kKey, streaming) != 0) continue;
                // A streamed entry stops at its claimed size or where its data ends; a raw one at
                // its record's end, inside the damaged file.
                std::uint8_t step[4096];
                std::size_t total = 0;
                for (std::uint32_t got;
                     total <= 4 * kLargestEntry && (got = archive.Read(step, sizeof step)) != 0;)
                    total += got;
                ASSERT_LE(total, std::max<std::size_t>(bytes.size(), 4 * kLargestEntry + sizeof step))
                    << n << path;
                archive.AscendFile();
            }
        }
        archive.Close();
    }
    // Most damage lies in entry data, which leaves the directories readable.
    EXPECT_GT(opened, kArchives / 4);
}

}  // namespace
