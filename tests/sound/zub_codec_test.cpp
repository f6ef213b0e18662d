/*
 * Checks the ZUB sound coding from both ends: whole signals are encoded and decoded again, and
 * single blocks are opened to see what was stored. Lossless results must match byte for byte,
 * while lossy ones must reach a signal-to-noise ratio. Two helpers read a block through a decode
 * context, one for its Huffman-coded bytes and one for its side information. The decoder also gets
 * short, damaged and pseudo-random blocks, with marker bytes of 0xA5 behind the output that show
 * any write past its end. Smaller tests cover the accepted formats, the weight curve and the
 * splitting of words.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/codec/zub_sub_blocks.h"
#include "tests/sound/zub_test_support.h"

namespace {

// The bytes that the context's Huffman code of a lossless block carries.
std::vector<std::uint8_t> HuffmanBytes(const ZUBCodedBlock& block, std::uint32_t count) {
    VMemoryFile in;
    in.Open(block.bytes.data(), static_cast<std::uint32_t>(block.bytes.size()));
    JVKOPDecodeContext context(4096);
    context.SetInputFile(&in);
    // The code tables have to be read from the stream before the first Decode call.
    context.PrepareHuffmanDecoding(kZUBHuffmanTreePerByte);
    std::vector<std::uint8_t> bytes(count);
    // Shrinking to the count that Decode returns makes a block that ends early compare as too
    // short, instead of as bytes padded with zeros.
    bytes.resize(context.Decode(bytes.data(), count));
    return bytes;
}

// The side information at the head of a lossy block.
ZUBSideInformation ReadSide(const JVKSoundInfo& info, const ZUBCodedBlock& block) {
    VMemoryFile in;
    in.Open(block.bytes.data(), static_cast<std::uint32_t>(block.bytes.size()));
    JVKOPDecodeContext context(4096);
    context.SetInputFile(&in);
    ZUBSideInformation side;
    // A sub-band block holds 2 to the power of the degree samples, and the count of blocks is
    // rounded up: 10000 samples at degree 10 need 10 blocks of 1024, the last one partly filled.
    const std::uint32_t size = 1u << info.subbandDegree;
    // EXPECT is used because ASSERT can't return from a function that has a result; after a failed
    // read the caller still gets whatever was read.
    EXPECT_TRUE(side.Read(&context, (block.header.sampleCount + size - 1) / size, info.channelCount,
                          info.transformation == kZUBLossyRotation, info.subbandDegree));
    return side;
}

// Entries that carry a division degree have no sub-block and are skipped. The pointers refer to
// entries of the side information, which must therefore outlive the returned list.
std::vector<const ZUBSubBlock*> SubBlocks(const ZUBSideInformation& side) {
    std::vector<const ZUBSubBlock*> blocks;
    for (const ZUBSideEntry& entry : side.GetEntries())
        if (!entry.isDegree) blocks.push_back(&entry.block);
    return blocks;
}

}  // namespace

TEST(ZUBLossless, RoundTripsExactlyAcrossKeyAndFollowingBlocks) {
    struct Case {
        std::uint32_t channels, bits, block, key;
    };
    // The sizes are chosen for their edges: 777 doesn't divide 6000, so the last block is short,
    // and a block of 1 leaves no neighbour inside the block. A key interval above 1 also covers
    // blocks that follow a key block.
    const Case cases[] = {{1, 8, 1000, 1}, {2, 8, 777, 3}, {1, 16, 4096, 2}, {2, 16, 1500, 4}, {2, 16, 1, 1}};
    for (const Case& c : cases) {
        const JVKSoundInfo info = MakeSoundInfo(kZUBLossless, kJVKHuffmanCode, c.channels, c.bits);
        std::vector<std::uint8_t> pcm = AsBytes(ToneSamples(6000, c.channels));
        // The bytes of 16-bit samples serve as 8-bit samples here, and half of them already make
        // 6000 per channel.
        if (c.bits == 8) pcm.resize(pcm.size() / 2);
        // The extremes wrap around in the differences.
        pcm[0] = 0xFF;
        // As little-endian words the four bytes are 32767 and -32768. In mono these are
        // neighbours, and their difference of -65535 wraps to 1 in 16 bits, so decoding must wrap
        // the same way.
        pcm[1] = 0x7F;
        pcm[2] = 0x00;
        pcm[3] = 0x80;
        const std::vector<ZUBCodedBlock> blocks = EncodeBlocks(info, nullptr, pcm, c.block, c.key);
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(DecodeBlocks(info, blocks), pcm) << c.channels << " x " << c.bits << " bits";
    }
}

TEST(ZUBLossless, StoresDifferencesAndSecondDifferences) {
    struct Case {
        std::uint32_t bits;
        std::vector<std::uint8_t> pcm, coded;
    };
    // For 16 bits the high bytes of all samples come first, then the low bytes. In the last row
    // the differences are -1 and -1, so the second differences are -1 and 0; they split into high
    // bytes 0, 0 and low bytes 0xFF, 0.
    const Case cases[] = {
        // Samples 10, 11, 12, 11 as differences 10, 1, 1, 255.
        {8, {10, 11, 12, 11}, {10, 1, 1, 255}},
        // Samples 5, 10, 15: second differences 5, 0, 0, high bytes first.
        {16, {5, 0, 10, 0, 15, 0}, {0, 0, 0, 5, 0, 0}},
        // Samples -1, -2: second differences -1 and 0; -1 has a zero high byte.
        {16, {0xFF, 0xFF, 0xFE, 0xFF}, {0, 0, 0xFF, 0}},
    };
    for (const Case& c : cases) {
        const JVKSoundInfo info = MakeSoundInfo(kZUBLossless, kJVKHuffmanCode, 1, c.bits);
        // The block length is the sample count, so everything lands in one block: 6 bytes at 16
        // bits are 3 samples.
        const std::vector<ZUBCodedBlock> blocks =
            EncodeBlocks(info, nullptr, c.pcm, static_cast<std::uint32_t>(c.pcm.size() * 8 / c.bits));
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(HuffmanBytes(blocks[0], static_cast<std::uint32_t>(c.coded.size())), c.coded) << c.bits;
        EXPECT_EQ(DecodeBlocks(info, blocks), c.pcm) << c.bits;
    }
}

TEST(ZUBLossy, EveryArchitectureAndQualityKeepsTheSignal) {
    const std::vector<std::int16_t> original = ToneSamples(44100, 2);
    const std::vector<std::uint8_t> pcm = AsBytes(original);
    for (std::int32_t architecture : {kJVKGammaCode, kJVKHuffmanCode, kJVKArithmeticCode}) {
        for (std::int32_t quality : {0, 2, 5, 8}) {
            JVKSoundInfo info = MakeSoundInfo(0, architecture, 2, 16);
            ZUBEncoderParameters parameters;
            ZUBEncoder::SetQualityPreset(&parameters, quality, &info);
            // The preset writes its own choice of architecture into info, so the one under test
            // has to be put back afterwards.
            info.architecture = architecture;
            // Blocks of 10000 samples: the last sub-band block of each is cut short. Key blocks
            // every third, so the others continue the coder's state.
            const std::vector<ZUBCodedBlock> blocks = EncodeBlocks(info, &parameters, pcm, 10000, 3);
            // 44100 samples make four blocks of 10000 and one of 4100.
            ASSERT_EQ(blocks.size(), 5u);
            const std::vector<std::uint8_t> decoded = DecodeBlocks(info, blocks);
            ASSERT_EQ(decoded.size(), pcm.size()) << architecture << " q" << quality;
            const double snr = SignalToNoise(original, decoded);
            // Qualities 0 and 2 need a ratio of at least 10, qualities 5 and 8 one of at least 20.
            EXPECT_GE(snr, quality >= 5 ? 20.0 : 10.0) << "architecture " << architecture << " q" << quality;
        }
    }
}

TEST(ZUBLossy, MonoAndStereoWithoutRotationKeepTheSignal) {
    // Short sub-band blocks resolve frequencies less finely: the same fidelity leaves more noise.
    struct Case {
        std::uint32_t degree;
        double snr;
    };
    for (std::uint32_t channels : {1u, 2u}) {
        for (const Case c : {Case{8, 15.0}, Case{10, 20.0}, Case{12, 20.0}}) {
            const std::uint32_t degree = c.degree;
            const std::vector<std::int16_t> original = ToneSamples(20000, channels, 7);
            // The transformation is set by hand, so stereo is coded without the rotation that a
            // preset would choose for it.
            const JVKSoundInfo info = MakeSoundInfo(kZUBLossy, kJVKHuffmanCode, channels, 16, degree);
            ZUBEncoderParameters parameters;
            parameters.fidelity = 75 / 256.0;
            // The whole signal is one block. At degree 12 it takes five sub-band blocks of 4096,
            // the last of them partly filled.
            const std::vector<ZUBCodedBlock> blocks =
                EncodeBlocks(info, &parameters, AsBytes(original), 20000);
            const std::vector<std::uint8_t> decoded = DecodeBlocks(info, blocks);
            ASSERT_EQ(decoded.size(), original.size() * 2);
            EXPECT_GE(SignalToNoise(original, decoded), c.snr) << channels << " channels, degree " << degree;
        }
    }
}

TEST(ZUBLossy, QualityPresetsChooseRotationOnlyForStereo) {
    for (std::uint32_t channels : {1u, 2u}) {
        JVKSoundInfo info = MakeSoundInfo(0, 0, channels, 16);
        ZUBEncoderParameters parameters;
        // The preset fills in both the parameters and the format: the checks below read the
        // transformation, sub-band degree and architecture from info.
        ZUBEncoder::SetQualityPreset(&parameters, 2, &info);
        EXPECT_EQ(info.transformation, channels == 2 ? kZUBLossyRotation : kZUBLossy);
        EXPECT_EQ(info.subbandDegree, 10u);
        EXPECT_EQ(info.architecture, kJVKGammaCode);
        EXPECT_DOUBLE_EQ(parameters.fidelity, 108 / 256.0);
    }
}

TEST(ZUBLossy, SilenceIsUnweightedAtScaleOneAndDecodesToSilence) {
    for (std::uint32_t transformation : {kZUBLossy, kZUBLossyRotation}) {
        const JVKSoundInfo info = MakeSoundInfo(transformation, kJVKHuffmanCode, 2, 16);
        const std::vector<std::uint8_t> pcm(3000 * 4, 0);
        const std::vector<ZUBCodedBlock> blocks = EncodeBlocks(info, nullptr, pcm, 3000);
        ASSERT_EQ(blocks.size(), 1u);
        const ZUBSideInformation side = ReadSide(info, blocks[0]);
        for (const ZUBSubBlock* block : SubBlocks(side)) {
            // Six fields of 15 and the default emphasis code 1 in the top bits.
            EXPECT_EQ(block->weightCode, 0x1EF7BDEFu | 1u << 30);
            EXPECT_EQ(block->scale, 1u);
        }
        for (const ZUBSideEntry& entry : side.GetEntries()) {
            if (entry.isDegree) {
                // A division of 0 leaves the sub-band block whole; silence gives no reason to
                // split.
                EXPECT_EQ(entry.division, 0);
            }
        }
        // Exact equality holds even for the lossy transformations here, since no rounding may turn
        // silence into sound.
        EXPECT_EQ(DecodeBlocks(info, blocks), pcm);
    }
}

TEST(ZUBLossy, AClickSplitsItsBlockIntoAStartAndFullSubBlocks) {
    const JVKSoundInfo info = MakeSoundInfo(kZUBLossy, kJVKHuffmanCode, 1, 16, 10);
    std::vector<std::int16_t> samples(3 * 1024);
    for (std::size_t k = 0; k < samples.size(); ++k)
        samples[k] = static_cast<std::int16_t>(std::lrint(3000 * std::sin(k * 0.05)));
    // Ten samples swing between the extremes, starting at offset 600 of the middle block. With
    // four parts of 256 the click lies wholly in the third part, which covers offsets 512 to 767.
    for (std::size_t k = 1024 + 600; k < 1024 + 610; ++k)
        samples[k] = static_cast<std::int16_t>(k % 2 ? 30000 : -30000);
    const std::vector<ZUBCodedBlock> blocks = EncodeBlocks(info, nullptr, AsBytes(samples), 3 * 1024);
    ASSERT_EQ(blocks.size(), 1u);
    const ZUBSideInformation side = ReadSide(info, blocks[0]);
    std::vector<std::string> layout;
    for (const ZUBSideEntry& entry : side.GetEntries()) {
        if (entry.isDegree) {
            layout.push_back("d" + std::to_string(entry.division));
        } else {
            // The array is indexed by the value of kind, so the letters for start, full and end
            // must stay in the order of that enumeration.
            const char* kinds[] = {"S", "F", "E"};
            layout.push_back(kinds[static_cast<int>(entry.block.kind)] + std::to_string(entry.block.degree));
        }
    }
    // Block 0 steady, block 1 split in four of 256 after closing the first segment, block 2 steady.
    const std::vector<std::string> expected = {"d0", "S10", "d2", "E10", "S8",  "F8",
                                               "F8", "F8",  "d0", "E8",  "S10", "E10"};
    // The E entries close a segment and add no samples of their own: S10 gives 1024, S8 and three
    // F8 give 4 times 256, and the second S10 gives 1024, together the 3072 samples of the input.
    // Each E has the degree of the segment it closes, which is why E8 stands after d0.
    EXPECT_EQ(layout, expected);
    const std::vector<std::uint8_t> decoded = DecodeBlocks(info, blocks);
    EXPECT_GE(SignalToNoise(samples, decoded), 12.0);
}

TEST(ZUBDecode, AShortBlockOutputsExactlyItsSamples) {
    const JVKSoundInfo info = MakeSoundInfo(kZUBLossy, kJVKArithmeticCode, 2, 16, 10);
    const std::vector<std::int16_t> original = ToneSamples(1000, 2);
    const std::vector<ZUBCodedBlock> blocks = EncodeBlocks(info, nullptr, AsBytes(original), 1000);
    ZUBDecoder decoder;
    ASSERT_EQ(decoder.Initialize(info), 0);
    JVKOPDecodeContext context(4096);
    VMemoryFile in;
    in.Open(blocks[0].bytes.data(), static_cast<std::uint32_t>(blocks[0].bytes.size()));
    context.SetInputFile(&in);
    // 1000 samples don't fill the sub-band block of 1024, so the decoder has to drop the last 24.
    // The output takes 4000 bytes, and the 64 behind them must keep their marker value.
    std::vector<std::uint8_t> out(1000 * 4 + 64, 0xA5);
    ASSERT_EQ(decoder.DecodeSound(&context, blocks[0].header, out.data()), 0);
    for (std::size_t i = 1000 * 4; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << i;
}

TEST(ZUBDecode, CorruptOrForeignBlocksFailWithoutWritingPastTheOutput) {
    const JVKSoundInfo lossy = MakeSoundInfo(kZUBLossy, kJVKHuffmanCode, 1, 16, 8);
    const JVKSoundInfo rotation = MakeSoundInfo(kZUBLossyRotation, kJVKArithmeticCode, 2, 16, 8);
    const JVKSoundInfo lossless = MakeSoundInfo(kZUBLossless, kJVKHuffmanCode, 2, 16);
    // Streams written bit by bit: a leading 1, a division degree of 3, a trailing 1.
    const auto stream = [](std::vector<std::pair<std::uint32_t, int>> fields) {
        VMemoryFile out;
        out.Create(64);
        JVKOPEncodeContext context(64);
        context.SetOutputFile(&out);
        // WriteBits takes its bits from the top of a 32-bit word, so the value 3 in 2 bits is
        // passed as 0xC0000000. Widths must be from 1 to 32, as a width of 0 would shift by 32,
        // which is undefined.
        for (auto [value, bits] : fields) context.WriteBits(value << (32 - bits), bits);
        // Bits may still wait in the context, so the flush must come before the length is taken.
        context.Flush();
        std::vector<std::uint8_t> bytes(out.GetLength());
        // Writing left the file position at the end; reading has to start from the front.
        out.Seek(0, kSeekBegin);
        out.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return bytes;
    };
    struct Case {
        const char* name;
        JVKSoundInfo info;
        std::uint32_t samples;
        std::vector<std::uint8_t> bytes;
    };
    // 256 samples at degree 8 are one sub-band block, which keeps this block small; half of its
    // bytes then serve as the cut case.
    const ZUBCodedBlock good = EncodeBlocks(lossy, nullptr, AsBytes(ToneSamples(256, 1)), 256)[0];
    std::vector<std::uint8_t> cut = good.bytes;
    cut.resize(cut.size() / 2);
    // The first three rows break one field each. In the third, a zero bit, a division of 0 and two
    // runs of 48 zero bits come before the bit that must not be set, so the decoder has to read
    // that far before it refuses.
    const Case cases[] = {
        {"reserved bit first", lossy, 256, stream({{1, 1}, {0, 31}})},
        {"division degree 3", lossy, 256, stream({{0, 1}, {3, 2}, {0, 29}})},
        {"reserved bit last", lossy, 256,
         stream({{0, 1}, {0, 2}, {0, 32}, {0, 16}, {0, 32}, {0, 16}, {1, 1}})},
        {"cut short", lossy, 256, cut},
        {"empty", rotation, 300, {}},
        {"lossless cut short", lossless, 1000, stream({{0x12345678, 32}})},
        {"too many samples", lossless, kZUBMaxBlockSamples + 1, stream({{0, 32}})},
    };
    for (const Case& c : cases) {
        // A new decoder for each case keeps state from a refused block out of the next one.
        ZUBDecoder decoder;
        ASSERT_EQ(decoder.Initialize(c.info), 0) << c.name;
        JVKOPDecodeContext context(4096);
        VMemoryFile in;
        in.Open(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        context.SetInputFile(&in);
        // The block with too many samples gets room for 16 bytes only, so the decoder must refuse
        // it by its count before it writes samples. The other cases get their full output of 2
        // bytes per sample and channel.
        const std::uint32_t written = c.samples > 4096 ? 16 : c.samples * c.info.channelCount * 2;
        std::vector<std::uint8_t> out(written + 64, 0xA5);
        ZUBBlockHeader header;
        header.key = true;
        header.sampleCount = c.samples;
        EXPECT_EQ(decoder.DecodeSound(&context, header, out.data()), 1) << c.name;
        // A failed block may leave anything in its own output range; just the bytes behind it are
        // checked.
        for (std::size_t i = written; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << c.name << " " << i;
    }
}

TEST(ZUBDecode, InitializeAcceptsOnlyWhatTheCodingDefines) {
    struct Case {
        JVKSoundInfo info;
        std::int32_t result;
    };
    // Apart from its lapped degree this is an ordinary lossy format, so the refusal must come from
    // that field.
    JVKSoundInfo lappedTwo = MakeSoundInfo(kZUBLossy, kJVKGammaCode, 2, 16);
    lappedTwo.lappedDegree = 2;
    // The rows sit on the limits: degrees 8 and 12 pass while 7 and 13 fail, and 8 bits pass for
    // lossless but not for lossy. Rotation is accepted for a single channel, even though the
    // presets don't choose it there.
    const Case cases[] = {
        {MakeSoundInfo(kZUBLossy, kJVKGammaCode, 2, 16, 8), 0},
        {MakeSoundInfo(kZUBLossyRotation, kJVKArithmeticCode, 1, 16, 12), 0},
        {MakeSoundInfo(kZUBLossless, kJVKHuffmanCode, 1, 8), 0},
        {MakeSoundInfo(kZUBLossless, kJVKGammaCode, 1, 8), 1},
        {MakeSoundInfo(kZUBLossless, kJVKHuffmanCode, 1, 24), 1},
        {MakeSoundInfo(kZUBLossy, kJVKHuffmanCode, 3, 16), 1},
        {MakeSoundInfo(kZUBLossy, kJVKHuffmanCode, 2, 8), 1},
        {MakeSoundInfo(kZUBLossy, kJVKHuffmanCode, 2, 16, 7), 1},
        {MakeSoundInfo(kZUBLossy, kJVKHuffmanCode, 2, 16, 13), 1},
        {MakeSoundInfo(kZUBLossy, -2, 2, 16), 1},
        {MakeSoundInfo(1, kJVKHuffmanCode, 2, 16), 1},
        {lappedTwo, 1},
    };
    for (const Case& c : cases) {
        ZUBDecoder decoder;
        ZUBEncoder encoder;
        EXPECT_EQ(decoder.Initialize(c.info), c.result)
            << c.info.transformation << " " << c.info.architecture;
        // The encoder must give the same answer as the decoder, so that it can't produce a format
        // that the decoder refuses.
        EXPECT_EQ(encoder.Initialize(c.info), c.result)
            << c.info.transformation << " " << c.info.architecture;
    }
}

TEST(ZUBTransformDegreeTest, BandCentresAndWeightCurve) {
    ZUBTransformDegree degree;
    ASSERT_TRUE(degree.Select(10));
    const double centres[] = {8, 24, 48, 96, 192, 384, 768};
    for (int k = 0; k < kZUBBandCount; ++k) EXPECT_EQ(degree.GetBandCentres()[k], centres[k]) << k;
    std::vector<float> curve(1024);
    // Every field 15: weights 1.0; emphasis code 0 leaves positions 15, 31, ... as they are, code 2
    // doubles them.
    degree.BuildWeightCurve(0x1EF7BDEF, curve.data());
    for (float weight : curve) ASSERT_EQ(weight, 1.0f);
    // Code 2 in the top two bits changes every sixteenth position, beginning at 15, and leaves the
    // fields below it untouched.
    degree.BuildWeightCurve(0x1EF7BDEFu | 2u << 30, curve.data());
    for (int p = 0; p < 1024; ++p) ASSERT_EQ(curve[p], p % 16 == 15 ? 2.0f : 1.0f) << p;
    // First field 13: the lowest band weighs 2 and the curve falls to 1 at the second centre.
    degree.BuildWeightCurve(0x1EF7BDED, curve.data());
    // Below the first centre, 8, the curve stays flat at the weight of the lowest band.
    EXPECT_EQ(curve[0], 2.0f);
    EXPECT_EQ(curve[8], 2.0f);
    // Position 16 lies halfway between the centres 8 and 24, so the weight is halfway between 2
    // and 1.
    EXPECT_FLOAT_EQ(curve[16], 1.5f);
    EXPECT_EQ(curve[24], 1.0f);
}

TEST(ZUBFormat, WordsSplitSoSmallValuesHaveAZeroHighByte) {
    struct Case {
        std::int16_t value;
        std::uint8_t high, low;
    };
    // The expected bytes fit a high byte that is inverted when the top bit of the low byte is set.
    // So -1, 0xFFFF, becomes 0 and 0xFF, while 128, 0x0080, becomes 0xFF and 0x80. Values from
    // -128 to 127 get a zero high byte.
    const Case cases[] = {{5, 0, 5}, {-1, 0, 0xFF}, {-128, 0, 0x80}, {128, 0xFF, 0x80}, {-129, 0xFF, 0x7F}};
    for (const Case& c : cases) {
        std::uint8_t high, low;
        SplitWord(c.value, &high, &low);
        EXPECT_EQ(high, c.high) << c.value;
        EXPECT_EQ(low, c.low) << c.value;
        // Joining starts from the table's bytes, not from the split result, so two errors that
        // cancel out can't hide.
        EXPECT_EQ(JoinWord(c.high, c.low), c.value);
    }
}

TEST(ZUBDecode, RandomBlocksStayInsideTheOutput) {
    const JVKSoundInfo infos[] = {MakeSoundInfo(kZUBLossy, kJVKGammaCode, 1, 16, 8),
                                  MakeSoundInfo(kZUBLossyRotation, kJVKHuffmanCode, 2, 16, 9),
                                  MakeSoundInfo(kZUBLossy, kJVKArithmeticCode, 2, 16, 8),
                                  MakeSoundInfo(kZUBLossless, kJVKHuffmanCode, 2, 8),
                                  MakeSoundInfo(kZUBLossless, kJVKHuffmanCode, 1, 16)};
    // The fixed start value makes each run produce the same blocks, so a failing round can be
    // repeated.
    std::uint32_t state = 99;
    const auto next = [&state] {
        // Unsigned arithmetic wraps by definition. The lowest 8 bits are dropped because in a
        // generator of this kind they repeat after short periods.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (const JVKSoundInfo& info : infos) {
        ZUBDecoder decoder;
        ASSERT_EQ(decoder.Initialize(info), 0);
        // The decoder and the context live through all 200 rounds, so what a bad block leaves
        // behind is carried into the next one and tested as well.
        JVKOPDecodeContext context(4096);
        for (int round = 0; round < 200; ++round) {
            // The length runs from 0 to 2999, so empty input can occur too.
            std::vector<std::uint8_t> bytes(next() % 3000);
            for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(next());
            // Mostly zero bits after the first word, so that some blocks get far.
            for (std::size_t i = 4; i < bytes.size(); ++i)
                if (next() % 4 != 0) bytes[i] = 0;
            VMemoryFile in;
            in.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            context.SetInputFile(&in);
            ZUBBlockHeader header;
            // Round 0 is a key block, which gives the decoder a starting point; the two rounds
            // after each key block continue from the state before them.
            header.key = round % 3 == 0;
            header.sampleCount = 1 + next() % 700;
            // Up to 700 samples, so at most 2800 bytes for two channels of 16 bits. The count is
            // widened first so that the product is computed as size_t.
            const std::size_t written =
                std::size_t{header.sampleCount} * info.channelCount * info.bitsPerSample / 8;
            std::vector<std::uint8_t> out(written + 32, 0xA5);
            // The result is ignored because a random block may decode or fail; what counts is that
            // the 32 bytes behind the output stay as they were.
            decoder.DecodeSound(&context, header, out.data());
            for (std::size_t i = written; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << round;
        }
    }
}
