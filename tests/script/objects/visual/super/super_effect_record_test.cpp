/*
 * Pins how an effect's settings are looked up and stored: names to effects, settings to a
 * fixed-size record of little-endian words and back, and effect plus option bits to draw flags.
 * The record tests write a VSuperEffectParam into a byte array and read words at literal offsets,
 * so a moved field fails even when writer and reader still agree with each other. The tests share
 * no state.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/core/little_endian.h"
#include "script/objects/visual/super/super_effect.h"

namespace {

TEST(SuperEffectNames, MatchWithoutCaseAndFallBackToNothing) {
    const struct {
        const char16_t* name;
        VSuperEffect effect;
    } cases[] = {
        {u"Nothing", kEffectNothing},
        {u"filterwhite", kEffectFilterWhite},
        {u"TILEIMAGE", kEffectTileImage},
        {u"MeshWarp", kEffectMeshWarp},
        {u"smashparticle3d", kEffectSmashParticle3D},
        {u"ShadingLight", kEffectShadingLight},
        {u"Shading", kEffectNothing},
        {u"ShadingLightX", kEffectNothing},
        {u"", kEffectNothing},
        {nullptr, kEffectNothing},
    };
    // The whole name must match: "Shading" is only the start of a known name and "ShadingLightX"
    // runs past one, so both give Nothing, as do the empty and the null name.
    for (const auto& c : cases) EXPECT_EQ(FindSuperEffect(c.name), c.effect);
    for (std::int32_t id = 0; id < kEffectCount; ++id)
        EXPECT_EQ(FindSuperEffect(GetSuperEffectName(static_cast<VSuperEffect>(id))), id);
}

TEST(SuperEffectRecord, DefaultsSitAtTheirOffsets) {
    std::uint8_t bytes[kSuperEffectRecordSize];
    // The filler shows up as 0xCCCCCCCC in any word the writer skips, so the zeros expected below
    // must really have been written.
    std::memset(bytes, 0xCC, sizeof bytes);
    WriteSuperEffectRecord(bytes, VSuperEffectParam{});
    for (std::uint32_t at = 0; at < kSuperEffectRecordSize; at += 4) {
        // Two defaults are not zero: alphaRange at 52 is 1 and milliSecPerDegree at 56 is 1000.
        const std::uint32_t expected = at == 52 ? 1 : at == 56 ? 1000 : 0;
        EXPECT_EQ(ReadLittleEndian32(bytes + at), expected) << "offset " << at;
    }
}

TEST(SuperEffectRecord, FieldsRoundTripAtFixedOffsets) {
    VSuperEffectParam param;
    param.type = kEffectSmashParticle2D;
    param.flags = 5;
    param.interval = 100;
    param.degreeStep = 16;
    param.shakingWidth = -3;
    param.meshSize = 24;
    param.meshDivision = 1;
    param.frequency = 7;
    param.view = {320, 240};
    param.speed = {3, -2};
    param.alphaRange = 4;
    param.milliSecPerDegree = 2000;
    param.smashPoint = {-10, 12};
    param.smashDelay = 1.5f;
    param.smashPower = 200.0f;
    param.randomPower = 30.0f;
    param.deceleration = 0.25f;
    param.gravity[1] = 98.0f;
    param.revRandom[2] = 720.0f;
    std::uint8_t bytes[kSuperEffectRecordSize];
    WriteSuperEffectRecord(bytes, param);
    // Negative values appear in two's complement, so -3 reads as 0xFFFFFFFD; floats appear as
    // their IEEE bit patterns.
    const struct {
        std::uint32_t at;
        std::uint32_t value;
    } fields[] = {
        {0, 12},           {4, 5},  {8, 100},   {12, 16},         {16, 0xFFFFFFFD}, {20, 24},
        {24, 1},           {28, 7}, {32, 320},  {36, 240},        {40, 3},          {44, 0xFFFFFFFE},
        {48, 0},           {52, 4}, {56, 2000}, {60, 0xFFFFFFF6}, {64, 12},         {68, 0x3FC00000},  // 1.5f
        {100, 0x42C40000},  // 98.0f, gravity y
        {128, 0x44340000},  // 720.0f, random spin z
    };
    for (const auto& f : fields) EXPECT_EQ(ReadLittleEndian32(bytes + f.at), f.value) << "offset " << f.at;
    // Writing the parsed settings again and comparing all bytes also covers fields missing from
    // the table, such as smashPower. The image pointer has no place in the record and reads back
    // as null.
    const VSuperEffectParam back = ReadSuperEffectRecord(bytes);
    std::uint8_t again[kSuperEffectRecordSize];
    WriteSuperEffectRecord(again, back);
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
    EXPECT_EQ(back.image, nullptr);
}

TEST(SuperEffectRecord, AnUnknownStoredEffectReadsAsNothing) {
    std::uint8_t bytes[kSuperEffectRecordSize];
    VSuperEffectParam param;
    // kEffectCount is the first id past the valid ones.
    param.type = kEffectCount;
    WriteSuperEffectRecord(bytes, param);
    EXPECT_EQ(ReadSuperEffectRecord(bytes).type, kEffectNothing);
}

TEST(SuperDrawFlags, ComeFromTheEffectAndItsOptionBits) {
    // The same option bit counts differently by effect: bit 1 adds nothing to TileImage's 4 but
    // turns RasterScroll's result into 5, and Nothing ignores all three bits of 7.
    const struct {
        std::int32_t effect, flags;
        std::uint32_t drawFlags;
    } cases[] = {
        {kEffectNothing, 7, 0},     {kEffectTileImage, 1, 4},        {kEffectTileImage, 2, 6},
        {kEffectFilterWhite, 0, 1}, {kEffectFilterDark, 6, 5},       {kEffectRasterScroll, 1, 5},
        {kEffectShadingOff, 0, 4},  {kEffectSmashParticle3D, 8, 12}, {kEffectMeshWarp, 4, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeSuperDrawFlags(c.effect, c.flags), c.drawFlags) << c.effect;
}

}  // namespace
