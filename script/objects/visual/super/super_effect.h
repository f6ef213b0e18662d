// The SuperSprite's effects: their identifiers and names, the effect record that scripts fill
// through "EffectParam" and that saved games hold byte for byte, and the draw flags made from it.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"

enum VSuperEffect : std::int32_t {
    kEffectNothing = 0,
    kEffectTileImage = 1,
    kEffectFilterWhite = 2,
    kEffectFilterLight = 3,
    kEffectFilterBlack = 4,
    kEffectFilterDark = 5,
    kEffectRasterScroll = 6,
    kEffectWaveCircle = 7,
    kEffectShimmer = 8,
    kEffectMeshWarp = 9,
    kEffectShadingOff = 10,
    kEffectShadingLight = 11,
    kEffectSmashParticle2D = 12,
    kEffectSmashParticle3D = 13,
    kEffectCount = 14,
};

// Draw flags.
constexpr std::uint32_t kSuperFadeOut = 0x1;          // RasterScroll and ShadingOff fade with the degree
constexpr std::uint32_t kSuperInvalidateWhole = 0x4;  // any partial invalidation redraws the whole sprite

// The effect of that name, compared without regard to ASCII case; kEffectNothing for null or an
// unknown name.
VSuperEffect FindSuperEffect(const char16_t* name);
const char16_t* GetSuperEffectName(VSuperEffect effect);
bool IsFilterEffect(std::int32_t effect);
bool IsMeshEffect(std::int32_t effect);
bool IsShadingEffect(std::int32_t effect);
bool IsSmashEffect(std::int32_t effect);

struct VSuperEffectParam {
    std::int32_t type = kEffectNothing;
    std::int32_t flags = 0;
    std::int32_t interval = 0;    // ms between automatic degree steps, 0 none
    std::int32_t degreeStep = 0;  // added per interval
    std::int32_t shakingWidth = 0;
    std::int32_t meshSize = 0;
    std::int32_t meshDivision = 0;  // 1: staggered half-size steps of the smash pieces
    std::int32_t frequency = 0;
    ImageSize view{0, 0};
    ImagePoint speed{0, 0};
    ImageBufferInfo* image = nullptr;  // of the Resource argument; not owned, never saved
    std::int32_t alphaRange = 1;
    std::int32_t milliSecPerDegree = 1000;  // smash time per 256 degree units
    ImagePoint smashPoint{0, 0};            // relative to the image centre
    float smashDelay = 0.0f;                // ms per pixel of distance
    float smashPower = 0.0f;
    float randomPower = 0.0f;
    float deceleration = 0.0f;  // fraction of speed lost per second
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    float gravity[3] = {0.0f, 0.0f, 0.0f};
    float revSpeed[3] = {0.0f, 0.0f, 0.0f};  // degrees per second
    float revRandom[3] = {0.0f, 0.0f, 0.0f};
};

// The record as saved games hold it.
constexpr std::uint32_t kSuperEffectRecordSize = 132;

// Little-endian fields at their fixed offsets; the image word is written as 0, since a pointer
// means nothing in another run.
void WriteSuperEffectRecord(std::uint8_t* bytes, const VSuperEffectParam& param);
// The fields back; an effect id outside the table becomes kEffectNothing, the image null.
VSuperEffectParam ReadSuperEffectRecord(const std::uint8_t* bytes);

// The draw flags of an installed effect.
std::uint32_t MakeSuperDrawFlags(std::int32_t effect, std::int32_t flags);
