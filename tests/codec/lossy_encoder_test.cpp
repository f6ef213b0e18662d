// The lossy path of the image encoder without a decoder: its quantisation tables and rate
// control, the records it refuses, and the fields of the frames it writes read back one by one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "codec/file/jvk_file.h"
#include "codec/image/encoder.h"
#include "codec/image/lossy_quantiser.h"
#include "jvk_fixtures.h"
#include "lossy_fixtures.h"

namespace {

// Runs one encode inside the fixture's coding context and hands back the coded bytes. Without
// `result` a non-zero return code fails the running test at once; with it the code is stored
// instead, which is how the tests of refusals and of an early stop look at the failure themselves.
std::vector<std::uint8_t> EncodeLossy(JVKOPEncoder& encoder, const ImageBufferInfo& image,
                                      std::uint32_t flags = 0, std::int32_t* result = nullptr) {
    return WriteCoded([&](JVKOPEncodeContext& context) {
        const std::int32_t r = encoder.EncodeImage(&image, &context, flags);
        if (result != nullptr)
            *result = r;
        else
            EXPECT_EQ(r, 0);
    });
}

// The tables keep step - 1, so that steps 1 to 256 fit the byte range 0 to 255. `k` is a zigzag
// index, not a position in the block.
std::uint32_t Step(const LossyQuantisationTables& tables, int table, int k) {
    return tables.bytes[table][k] + 1u;
}

// Checks the plain tables first, then derives the lapped ones from them, so an error in the plain
// tables shows up as its own failure.
TEST(LossyQuantisation, DefaultTablesAndTheirLappedRefinement) {
    LossyQuantisationTables plain, lapped;
    BuildQuantisationTables(JVKOPEncoderParameter{}, 1.0f, false, &plain);
    BuildQuantisationTables(JVKOPEncoderParameter{}, 1.0f, true, &lapped);
    EXPECT_EQ(Step(plain, 0, 0), 2u);  // h = 0.5
    // 1 / 0.3 is 3.33, which rounds to step 3.
    EXPECT_EQ(Step(plain, 1, 0), 3u);  // h = 0.3
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 64; ++k) {
            // The factor is the reciprocal of the rounded step, not the precision the step came
            // from: for table 1, index 0 it is 1/3 and not 0.3.
            EXPECT_FLOAT_EQ(plain.factors[t][k], 1.0f / static_cast<float>(Step(plain, t, k)));
            // The lapped rule depends on the place in the 8 x 8 block, so the zigzag index is
            // turned into row * 8 + column first.
            const int position = kZigzagOrder[k];
            if ((position >> 3) % 2 == 0) {
                EXPECT_EQ(Step(lapped, t, k), Step(plain, t, k)) << k;
            } else {
                // Odd rows get a finer step, finer still in odd columns. A plain step of 16
                // becomes 16 / 1.4 = 11.4, so 11, in an even column and 16 / 1.75 = 9.1, so 9, in
                // an odd one.
                const float factor = (position & 1) == 0 ? 1.4f : 1.75f;
                const float h = plain.factors[t][k] * factor;
                // The bounds keep step - 1 storable in a byte.
                const std::uint32_t expected = std::clamp(static_cast<int>(std::lrint(1.0f / h)), 1, 256);
                EXPECT_EQ(Step(lapped, t, k), expected) << k;
            }
        }
    // Scaled precisions move every step the other way: coarser below 1, finer above.
    LossyQuantisationTables coarse, fine;
    // Precision 0.5 times 0.125 is 0.0625, hence step 16 for the first entry.
    BuildQuantisationTables(JVKOPEncoderParameter{}, 0.125f, false, &coarse);
    // Precision 0.5 times 32 is 16, whose reciprocal would round to 0; step 1 is the floor.
    BuildQuantisationTables(JVKOPEncoderParameter{}, 32.0f, false, &fine);
    EXPECT_EQ(Step(coarse, 0, 0), 16u);
    for (int k = 0; k < 64; ++k) {
        EXPECT_GE(Step(coarse, 0, k), Step(plain, 0, k));
        EXPECT_EQ(Step(fine, 0, k), 1u);
    }
}

TEST(LossyQuantisation, RateControlScale) {
    // The scale is (bound / estimate) raised to 0.85 below the minimum and to 0.8 above the
    // maximum, held within 0.125 to 32. For 50 against a minimum of 100 that is 2 to the 0.85,
    // about 1.80; for 100000 against 1000 it would be 0.025, so the lower limit applies.
    const struct {
        std::uint64_t estimate;
        std::int32_t minimum, maximum;
        double scale;
    } cases[] = {
        {0, 100, 1000, 32.0},                    // nothing to measure: the finest step
        {1, 1000000, 2000000, 32.0},             // far too small: capped
        {50, 100, 1000, std::pow(2.0, 0.85)},    // half the minimum
        {500, 100, 1000, 1.0},                   // inside the range
        {10000, 100, 1000, std::pow(0.1, 0.8)},  // ten times the maximum
        {100000, 100, 1000, 0.125},              // a hundred times: capped
        {1000, 100, 1000, 1.0},                  // at the maximum
    };
    for (const auto& c : cases)
        EXPECT_NEAR(RateControlScale(c.estimate, c.minimum, c.maximum), c.scale, 1e-9) << c.estimate;
}

TEST(LossyEncoder, InitializeRefusesUnsupportedRecordsAndStaysReleased) {
    JVKImageInfo base = LossyInfo(32, 32, 24, 1, kJVKLossyDCT);
    // Each entry spoils one field of a record that is otherwise accepted, so a refusal can be put
    // down to that field.
    const struct {
        const char* name;
        void (*change)(JVKImageInfo&);
    } cases[] = {
        {"Huffman architecture", [](JVKImageInfo& i) { i.architecture = kJVKHuffmanCode; }},
        {"arithmetic architecture", [](JVKImageInfo& i) { i.architecture = kJVKArithmeticCode; }},
        {"blocking degree 4", [](JVKImageInfo& i) { i.blockingDegree = 4; }},
        {"blocking degree 2", [](JVKImageInfo& i) { i.blockingDegree = 2; }},
        {"sampling 0x00040202", [](JVKImageInfo& i) { i.samplingFlags = 0x00040202; }},
        {"no sampling flags", [](JVKImageInfo& i) { i.samplingFlags = 0; }},
        {"format type 3", [](JVKImageInfo& i) { i.formatType = 3; }},
        {"transformation 2", [](JVKImageInfo& i) { i.transformation = 2; }},
        {"width 0", [](JVKImageInfo& i) { i.width = 0; }},
        {"height 40000", [](JVKImageInfo& i) { i.height = 40000; }},
    };
    TestImage image(32, 32, 24);
    FillPhotoLike(image, 3);
    for (const auto& c : cases) {
        JVKImageInfo info = base;
        c.change(info);
        JVKOPEncoder encoder;
        EXPECT_EQ(encoder.Initialize(&info), 1) << c.name;
        // Starts at 0, the success code, so the check below passes only if EncodeImage really ran
        // and reported 1.
        std::int32_t result = 0;
        EncodeLossy(encoder, image.info, 0, &result);
        EXPECT_EQ(result, 1) << c.name;
    }
    // A failed Initialize also leaves a ready encoder released.
    JVKOPEncoder encoder;
    // The same record the cases were made from is accepted here, which shows that the refusals
    // above come from the changed fields.
    ASSERT_EQ(encoder.Initialize(&base), 0);
    JVKImageInfo bad = base;
    bad.blockingDegree = 5;
    EXPECT_EQ(encoder.Initialize(&bad), 1);
    std::int32_t result = 0;
    EncodeLossy(encoder, image.info, 0, &result);
    EXPECT_EQ(result, 1);
}

// A negative height marks a bottom-up record. The block count is four for Y, four or one for each
// of U and V by the sampling, and four more for alpha: half chroma with alpha gives 4 + 1 + 1 + 4
// = 10.
struct LossyCase {
    const char* name;
    std::int32_t width, height;
    std::uint32_t bits, transformation, sampling, formatType;
    std::uint32_t blocks;  // per macroblock
};

const LossyCase kLossyCases[] = {
    {"24-bit DCT full chroma", 48, 32, 24, kJVKLossyDCT, 0x00040404, 1, 12},
    {"24-bit DCT half chroma", 37, 23, 24, kJVKLossyDCT, 0x00040101, 1, 6},
    {"32-bit alpha DCT half chroma", 33, 17, 32, kJVKLossyDCT, 0x00040101, kAlphaImageFormatType, 10},
    {"32-bit alpha lapped full chroma", 20, 20, 32, kJVKLossyLapped, 0x00040404, kAlphaImageFormatType, 16},
    {"32-bit lapped half chroma", 24, 9, 32, kJVKLossyLapped, 0x00040101, 1, 6},
    {"grey DCT", 17, 40, 8, kJVKLossyDCT, 0x00040404, 2, 4},
    {"grey lapped bottom-up", 30, -21, 8, kJVKLossyLapped, 0x00040101, 2, 4},
    {"24-bit lapped bottom-up", 40, -40, 24, kJVKLossyLapped, 0x00040404, 1, 12},
};

TEST(LossyEncoder, FramesReadBackFieldByField) {
    for (const LossyCase& c : kLossyCases) {
        SCOPED_TRACE(c.name);
        // The buffer is made with the positive row count; the sign of the height is carried by the
        // record alone.
        const std::int32_t rows = std::abs(c.height);
        TestImage image(c.width, rows, c.bits, c.formatType);
        FillPhotoLike(image, 7);
        JVKOPEncoder encoder;
        const JVKImageInfo info =
            LossyInfo(c.width, c.height, c.bits, c.formatType, c.transformation, c.sampling);
        ASSERT_EQ(encoder.Initialize(&info), 0);
        const std::vector<std::uint8_t> frame = EncodeLossy(encoder, image.info);
        // The lapped transform codes one macroblock column and one row more than cover the image.
        const std::uint32_t extra = c.transformation == kJVKLossyLapped ? 1 : 0;
        // Sizes round up to whole macroblocks: 37 x 23 gives 3 x 2. For the lapped 20 x 20 case
        // the image has 2 x 2 but 3 x 3 are coded, so the reader must find 9 * 16 * 64 = 9216
        // coefficients.
        const std::uint32_t columns = (c.width + 15) / 16, lines = (rows + 15) / 16;
        LossyFrameFields fields;
        ASSERT_TRUE(
            ReadLossyFrame(frame, (columns + extra) * (lines + extra), columns * lines, c.blocks, &fields));
        EXPECT_EQ(fields.kind, 0x28u);
        EXPECT_EQ(fields.flags, 0u);
        // A DCT frame carries the override even though its record already names the DCT.
        EXPECT_EQ(fields.transformOverride, extra == 0 ? 1u : 0u);
        EXPECT_EQ(fields.fourth, 8u);
        // Steps 2 and 3, stored less one, at the start of each table of 64. The lapped refinement
        // leaves them alone because index 0 lies in row 0.
        EXPECT_EQ(fields.tables[0], 1);
        EXPECT_EQ(fields.tables[64], 2);
        // Every scale keeps the decoder's step entries within 16 bits.
        for (const std::int8_t scale : fields.scales) {
            EXPECT_GE(scale, -4);
            // Scales up to 11 pass: 11 >> 1 is 5 and 5 + 3 = 8, whereas 12 would give 9.
            EXPECT_LE((scale >> 1) + 3, 8);
        }
    }
}

TEST(LossyEncoder, FrameFlagsFollowSmoothingAndMotion) {
    // Three cuts from one random field, each a pixel further along both axes. The frame therefore
    // equals `previous` moved by one pixel and `next` moved by one pixel the other way, which
    // gives the motion search true matches.
    TestImage previous(32, 32, 32), next(32, 32, 32), frame(32, 32, 32);
    FillField(previous, 4);
    FillField(next, 4, 2, 2);
    const JVKImageInfo info = LossyInfo(32, 32, 32, 1, kJVKLossyLapped);
    // The flag byte is built from bits: 0x01 motion data, 0x02 a second reference, 0x04 a smoothed
    // copy, 0x08 smoothing in place. The last case sets 0x01 + 0x02 + 0x08 = 0x0B.
    const struct {
        const char* name;
        std::uint32_t smoothing;
        int references;  // 0: key frame
        std::uint32_t flags, transformOverride;
    } cases[] = {
        {"key frame", 0, 0, 0x00, 0},
        {"smoothed copy", 1, 0, 0x04, 0},
        {"smoothed copy wins over smoothing in place", 3, 0, 0x04, 0},
        {"smoothing in place", 2, 0, 0x08, 0},
        {"difference frame", 0, 1, 0x01, 1},
        {"difference frame from two references", 2, 2, 0x0B, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for each case, so that no case depends on what an earlier one left in the
        // buffer.
        FillField(frame, 4, 1, 1);
        JVKOPEncoder encoder;
        JVKOPEncoderParameter parameter;
        parameter.smoothingFlags = c.smoothing;
        encoder.SetParameter(parameter);
        ASSERT_EQ(encoder.Initialize(&info), 0);
        std::uint32_t flags = 0;
        if (c.references > 0) {
            std::int32_t measure = 0;
            // The motion search has to come before the encode, since the difference frame is coded
            // from what it found.
            ASSERT_EQ(encoder.EstimateMotion(&frame.info, &previous.info, &measure,
                                             c.references == 2 ? &next.info : nullptr),
                      0);
            flags = kEncodeDifference;
        }
        const std::vector<std::uint8_t> coded = EncodeLossy(encoder, frame.info, flags);
        // Difference frames use the DCT on the image's own grid.
        const std::uint32_t grid = c.references > 0 ? 4 : 9;
        LossyFrameFields fields;
        ASSERT_TRUE(ReadLossyFrame(coded, grid, 4, 12, &fields));
        EXPECT_EQ(fields.flags, c.flags);
        EXPECT_EQ(fields.transformOverride, c.transformOverride);
        // The motion data goes with the one frame it was found for.
        EXPECT_EQ(encoder.GetMotionCount(), 0u);
        // Motion data covers the image's own 2 x 2 macroblocks, and the reader fills `types` only
        // when flag bit 0 is set.
        EXPECT_EQ(fields.types.size(), c.references > 0 ? 4u : 0u);
    }
}

TEST(LossyEncoder, RateControlRequantisesFramesOutsideTheRange) {
    TestImage image(64, 64, 24);
    std::mt19937 random(6);
    // Noise hardly compresses, so the frame stays far above a maximum of 10 bytes and the scale
    // runs into its lower limit.
    for (std::uint8_t& b : image.bytes) b = static_cast<std::uint8_t>(random());
    const JVKImageInfo info = LossyInfo(64, 64, 24, 1, kJVKLossyDCT);
    // A range counts only if the minimum lies below the maximum; otherwise the default DC step of
    // 2, byte 1, must remain.
    const struct {
        const char* name;
        std::int32_t minimum, maximum;
        std::uint8_t dcByte;  // table 0, zigzag index 0
    } cases[] = {
        {"no range", 0, 0, 1},
        {"minimum not below maximum", 500, 500, 1},
        {"far above the maximum", 0, 10, 15},                // x = 1/8: step 16
        {"far below the minimum", 100000000, 200000000, 0},  // x = 32: step 1
    };
    // Taken from the first case, so the case without a range has to stay at the head of the list.
    std::size_t defaultSize = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JVKOPEncoder encoder;
        JVKOPEncoderParameter parameter;
        parameter.minimumFrameSize = c.minimum;
        parameter.maximumFrameSize = c.maximum;
        encoder.SetParameter(parameter);
        ASSERT_EQ(encoder.Initialize(&info), 0);
        const std::vector<std::uint8_t> coded = EncodeLossy(encoder, image.info);
        LossyFrameFields fields;
        ASSERT_TRUE(ReadLossyFrame(coded, 16, 16, 12, &fields));
        EXPECT_EQ(fields.tables[0], c.dcByte);
        if (defaultSize == 0) defaultSize = coded.size();
        if (c.maximum == 10) {
            EXPECT_LT(coded.size(), defaultSize);
        }
        if (c.minimum == 100000000) {
            EXPECT_GT(coded.size(), defaultSize);
        }
    }
}

class CountingEncoder : public JVKOPEncoder {
public:
    // The call is recorded before the count is compared, so the call that stops the encoder is in
    // the list too. With `stopAt` at -1 the count never matches and the coding runs to its end.
    std::int32_t OnEncodedBlock(std::int32_t row, std::int32_t column) override {
        calls.emplace_back(row, column);
        return static_cast<std::int32_t>(calls.size()) == stopAt ? 7 : 0;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    std::int32_t stopAt = -1;
};

TEST(LossyEncoder, ProgressHookSeesEveryCodedMacroblockAndCanStop) {
    TestImage image(24, 20, 24);
    FillPhotoLike(image, 2);
    // A 24 x 20 image has 2 x 2 macroblocks, and 3 x 3 with the lapped transform.
    const struct {
        std::uint32_t transformation;
        std::size_t macroblocks;
    } cases[] = {{kJVKLossyDCT, 2 * 2}, {kJVKLossyLapped, 3 * 3}};
    for (const auto& c : cases) {
        CountingEncoder encoder;
        const JVKImageInfo info = LossyInfo(24, 20, 24, 1, c.transformation);
        ASSERT_EQ(encoder.Initialize(&info), 0);
        EncodeLossy(encoder, image.info);
        ASSERT_EQ(encoder.calls.size(), c.macroblocks);
        // Both grids are square, so the root of the count is the side and the last call must be
        // (side - 1, side - 1).
        EXPECT_EQ(encoder.calls.back(),
                  std::make_pair(static_cast<std::int32_t>(std::sqrt(c.macroblocks)) - 1,
                                 static_cast<std::int32_t>(std::sqrt(c.macroblocks)) - 1));
        encoder.calls.clear();
        // The same encoder goes on to a second image without a new Initialize. The hook's own
        // value, 7, has to come back as the result of EncodeImage.
        encoder.stopAt = 2;
        std::int32_t result = 0;
        EncodeLossy(encoder, image.info, 0, &result);
        EXPECT_EQ(result, 7);
        EXPECT_EQ(encoder.calls.size(), 2u);
    }
}

TEST(LossyEncoder, FilesHoldingLossyFramesOpenAtEveryHeaderDepth) {
    const JVKImageInfo info = LossyInfo(40, 24, 32, 1, kJVKLossyLapped, 0x00040101);
    TestImage image(40, 24, 32);
    FillPhotoLike(image, 12);
    JVKOPEncoder encoder;
    ASSERT_EQ(encoder.Initialize(&info), 0);
    const std::vector<std::uint8_t> frame = EncodeLossy(encoder, image.info);
    // Record names are eight characters long, which is why "FileHdr " ends in a space.
    const std::vector<std::uint8_t> file = BuildJVKFile(
        {{"FileHdr ", FileHeaderRecord()}, {"ImageInf", ImageInfoRecord(info)}}, {{"ImageFrm", frame}});
    for (const std::int32_t level : {kJVKOpenContainer, kJVKOpenHeader, kJVKOpenStream}) {
        VMemoryFile memory;
        memory.Open(file.data(), static_cast<std::uint32_t>(file.size()));
        JVKFile reader;
        // Open reports success with a null pointer.
        EXPECT_EQ(reader.Open(&memory, level), nullptr) << level;
        // The image record is looked at from the header depth on, not at the container depth.
        if (level >= kJVKOpenHeader) {
            EXPECT_EQ(reader.imageInfo.transformation, kJVKLossyLapped);
            EXPECT_EQ(reader.imageInfo.samplingFlags, 0x00040101u);
        }
    }
}

}  // namespace
