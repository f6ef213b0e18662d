/*
 * Checks that the player hands out decoded blocks in playing order, over plain reading, seeking,
 * closing and failed opening. The fixture codes a tone, decodes the coded blocks directly for a
 * reference, and wraps the same blocks in a file image held in memory. Tests open a player on that
 * file, take blocks from it, compare them byte for byte with the reference and give them back
 * through DeleteBlock. The reference has to come from the decoder because the coding is lossy, so
 * the original tone would not match. Most cases run once for each queue length, with and without
 * the read-ahead thread.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound/stream/zub_dynamic_player.h"
#include "tests/sound/zub_test_support.h"

namespace {

constexpr std::uint32_t kBlock = 1000;
constexpr std::uint32_t kBlocks = 10;
constexpr std::uint32_t kTotal = kBlock * kBlocks;
// Bytes in one sample of both channels: 2 channels of 2 bytes. Sample positions are multiplied by
// this to index the decoded bytes.
constexpr std::uint32_t kFrame = 4;

// A stereo 16-bit sound of ten blocks of 1000 samples, key blocks 0, 3, 6 and 9, and its decoded
// samples.
class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        info = MakeSoundInfo(kZUBLossy, kJVKArithmeticCode, 2, 16, 8);
        // The total must be in place before BuildSoundFile writes the information record, since
        // MakeSoundInfo leaves it at zero.
        info.sampleCount = kTotal;
        const std::vector<ZUBCodedBlock> blocks =
            EncodeBlocks(info, nullptr, AsBytes(ToneSamples(kTotal, 2)), kBlock, 3);
        ASSERT_EQ(blocks.size(), kBlocks);
        reference = DecodeBlocks(info, blocks);
        ASSERT_EQ(reference.size(), kTotal * kFrame);
        bytes = BuildSoundFile(info, blocks);
        file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }

    // The decoded samples from the sample on, as many bytes as asked.
    std::vector<std::uint8_t> Reference(std::uint32_t sample, std::uint32_t length) const {
        // There is no range check, so sample * 4 + length must stay within the 40000 reference
        // bytes. Sample 2000 with length 4000 gives bytes 8000 to 11999.
        return std::vector<std::uint8_t>(reference.begin() + sample * kFrame,
                                         reference.begin() + sample * kFrame + length);
    }
    // Copies the block before giving it back, because the pointer must not be read after
    // DeleteBlock. Each block the player returns needs this one release.
    std::vector<std::uint8_t> Take(ZUBDynamicPlayer& player, std::uint8_t* block, std::uint32_t length) {
        std::vector<std::uint8_t> data(block, block + length);
        player.DeleteBlock(block);
        return data;
    }

    JVKSoundInfo info{};
    std::vector<std::uint8_t> reference;
    std::vector<std::uint8_t> bytes;
    VMemoryFile file;
};

const std::int32_t kQueueLengths[] = {ZUBDynamicPlayer::kNoThread, ZUBDynamicPlayer::kDefaultQueue, 3};

}  // namespace

TEST_F(PlayerFixture, BlocksFollowInOrderAndStartAgainAfterTheLast) {
    for (std::int32_t queue : kQueueLengths) {
        ZUBDynamicPlayer player;
        // The file is shared by all rounds and the previous player has moved its position, so each
        // round rewinds it before opening.
        file.Seek(0, kSeekBegin);
        ASSERT_EQ(player.Open(&file, queue), nullptr) << queue;
        EXPECT_EQ(player.GetTotalSampleCount(), kTotal);
        EXPECT_EQ(player.GetChannelCount(), 2u);
        // 23 blocks make two whole passes and three blocks of a third, so the step from block 9
        // back to block 0 is crossed twice.
        for (std::uint32_t i = 0; i < 2 * kBlocks + 3; ++i) {
            // The block to come is the sound's first exactly after its last.
            EXPECT_EQ(player.WaitForBlock(), i % kBlocks == 0) << queue << " block " << i;
            std::uint32_t length = 0;
            std::uint8_t* block = player.GetNextBlock(&length);
            ASSERT_NE(block, nullptr) << queue << " block " << i;
            ASSERT_EQ(length, kBlock * kFrame);
            ASSERT_EQ(Take(player, block, length), Reference(i % kBlocks * kBlock, length))
                << queue << " block " << i;
        }
        player.Close();
    }
}

TEST_F(PlayerFixture, SeeksStartAtAKeyBlockAndGoOnFromTheTarget) {
    for (std::int32_t queue : kQueueLengths) {
        ZUBDynamicPlayer player;
        file.Seek(0, kSeekBegin);
        ASSERT_EQ(player.Open(&file, queue), nullptr) << queue;
        // Inside the queue, far beyond it (key block 6 primes 7), back to the start, to the last
        // block, inside a block the read-ahead already passed.
        for (std::uint32_t sample : {2500u, 7999u, 0u, 9999u, 4321u, 1000u}) {
            std::uint32_t length = 0, offset = 0;
            std::uint8_t* block = player.SeekToSample(sample, &length, &offset);
            ASSERT_NE(block, nullptr) << queue << " sample " << sample;
            // Rounds down to the start of the block that holds the sample. For 7999 this is 7000,
            // and the expected offset is 999 * 4 = 3996 bytes into the block.
            const std::uint32_t first = sample / kBlock * kBlock;
            EXPECT_EQ(offset, (sample - first) * kFrame);
            ASSERT_EQ(Take(player, block, length), Reference(first, kBlock * kFrame))
                << queue << " sample " << sample;
            block = player.GetNextBlock(&length);
            ASSERT_NE(block, nullptr);
            // The block after the last one is the first again: sample 9999 lies in the block at
            // 9000, and (9000 + 1000) % 10000 is 0.
            const std::uint32_t next = (first + kBlock) % kTotal;
            ASSERT_EQ(Take(player, block, length), Reference(next, kBlock * kFrame))
                << queue << " after " << sample;
        }
        std::uint32_t length = 0, offset = 0;
        // Samples run from 0 to 9999, so the total itself is the first position that must be
        // refused.
        EXPECT_EQ(player.SeekToSample(kTotal, &length, &offset), nullptr) << queue;
        EXPECT_EQ(player.SeekToSample(kTotal + 12345, &length, &offset), nullptr) << queue;
        // After a seek beyond the sound the stream goes on from wherever reading stands.
        player.Close();
    }
}

TEST_F(PlayerFixture, CloseEndsTheThreadWhateverItWaitsFor) {
    // Waiting on a full queue, in the middle of reading, and right after a seek.
    for (int round = 0; round < 3; ++round) {
        ZUBDynamicPlayer player;
        file.Seek(0, kSeekBegin);
        ASSERT_EQ(player.Open(&file, 2), nullptr);
        std::uint32_t length = 0, offset = 0;
        // Taking one block frees a place in the queue of two, which gives the reading thread work
        // to do as Close arrives. Round 0 takes nothing, so there the queue can fill up.
        if (round == 1) player.DeleteBlock(player.GetNextBlock(&length));
        if (round == 2) player.DeleteBlock(player.SeekToSample(5000, &length, &offset));
        player.Close();
        EXPECT_FALSE(player.IsOpen());
        // A closed player must answer with null at once instead of waiting for a block that no
        // thread will deliver.
        EXPECT_EQ(player.GetNextBlock(&length), nullptr);
    }
}

TEST(PlayerOpen, FilesWithoutUsableSoundGiveTheirMessage) {
    JVKSoundInfo unsupported = MakeSoundInfo(kZUBLossy, kJVKHuffmanCode, 2, 16, 13);
    unsupported.sampleCount = 100;
    JVKSoundInfo lossless = MakeSoundInfo(kZUBLossless, kJVKHuffmanCode, 1, 8);
    lossless.sampleCount = 100;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::int32_t queue;
        TZKError error;
    };
    // A well-formed container with an image record but no sound record, so opening gets past the
    // file format and fails on the missing sound.
    const std::vector<std::uint8_t> imageOnly = BuildJVKFile(
        {{"FileHdr ", FileHeaderRecord()}, {"ImageInf", std::vector<std::uint8_t>(kJVKImageInfoSize)}}, {});
    // The last two cases differ only in the queue length. With the thread, a sound without blocks
    // already fails in Open; without it, Open succeeds and the lack of blocks first shows in
    // GetNextBlock.
    const Case cases[] = {
        {"not a container", std::vector<std::uint8_t>(200, 7), 0, kMessagePlayerFileOpen},
        {"no sound information", imageOnly, 0, kMessagePlayerNoSound},
        {"unsupported coding", BuildSoundFile(unsupported, {}), 0, kMessagePlayerDecoder},
        {"no blocks, thread", BuildSoundFile(lossless, {}), 0, MakeErrorCode(kErrorCodeGeneral)},
        {"no blocks, no thread", BuildSoundFile(lossless, {}), -1, nullptr},
    };
    for (const Case& c : cases) {
        VMemoryFile file;
        file.Open(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        ZUBDynamicPlayer player;
        const TZKError error = player.Open(&file, c.queue);
        // Errors made by MakeErrorCode are compared as values, messages by their text.
        // EXPECT_STREQ also covers the case that expects success, since a null pointer equals only
        // another null pointer there.
        if (IsErrorCode(c.error)) {
            EXPECT_EQ(error, c.error) << c.name;
        } else {
            EXPECT_STREQ(error, c.error) << c.name;
        }
        std::uint32_t length = 0;
        EXPECT_EQ(player.GetNextBlock(&length), nullptr) << c.name;
    }
    EXPECT_EQ(std::string(kMessagePlayerNoSound), "ファイルに音声情報が含まれていません。");
}

TEST(PlayerBounds, BlocksClaimingMoreSamplesThanTheSoundHasAreNotDecoded) {
    JVKSoundInfo info = MakeSoundInfo(kZUBLossless, kJVKHuffmanCode, 1, 8);
    const std::vector<std::uint8_t> pcm(300, 0x40);
    // Mono 8-bit sound has one byte a sample, so the 300 bytes become three blocks of 100, each
    // with its own count in its header.
    std::vector<ZUBCodedBlock> blocks = EncodeBlocks(info, nullptr, pcm, 100);
    // The total says 250: the third block of 100 reaches past it.
    info.sampleCount = 250;
    const std::vector<std::uint8_t> bytes = BuildSoundFile(info, blocks);
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    ZUBDynamicPlayer player;
    ASSERT_EQ(player.Open(&file, -1), nullptr);
    std::uint32_t length = 0;
    // The first two blocks end at samples 100 and 200, within the total of 250, and must still be
    // delivered. The third would end at 300.
    for (int i = 0; i < 2; ++i) player.DeleteBlock(player.GetNextBlock(&length));
    EXPECT_EQ(player.GetNextBlock(&length), nullptr);
}
