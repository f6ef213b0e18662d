/*
 * Converts effects between names, ids and a little-endian record of fixed layout, and derives the
 * drawing flags from an effect and its own flags. Writer and reader share one table of offsets, so
 * what one stores the other finds; the image and an out-of-range type are the exceptions. Unknown
 * input ends as the Nothing effect rather than as an error. The functions keep no state and can be
 * called in any order.
 */
#include "script/objects/visual/super/super_effect.h"

#include <bit>

#include "foundation/core/little_endian.h"

namespace {

// The position in the table is the effect's id, so the order must follow VSuperEffect. A missing
// entry would leave a null pointer at the end, which the name search would then read through.
constexpr const char16_t* kEffectNames[kEffectCount] = {
    u"Nothing",    u"TileImage",    u"FilterWhite",     u"FilterLight",     u"FilterBlack",
    u"FilterDark", u"RasterScroll", u"WaveCircle",      u"Shimmer",         u"MeshWarp",
    u"ShadingOff", u"ShadingLight", u"SmashParticle2D", u"SmashParticle3D",
};

char16_t FoldCase(char16_t c) {
    // Folds the letters A to Z and leaves other characters as they are, which is enough for the
    // names in the table and does not depend on a locale.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameNameIgnoringCase(const char16_t* a, const char16_t* b) {
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (FoldCase(*a) != FoldCase(*b)) return false;
    // The loop stops at the end of the shorter string, so both characters are zero only for equal
    // lengths: "Filter" does not match "FilterWhite".
    return *a == *b;
}

// The field offsets of the record.
enum RecordOffset : std::uint32_t {
    // Slots are four bytes wide, and pairs and triples take consecutive slots: the view fills 32
    // to 39, the velocity 84 to 95. The last triple starts at 120, so a buffer needs 132 bytes.
    // Moving an offset makes records already stored unreadable.
    kAtType = 0,
    kAtFlags = 4,
    kAtInterval = 8,
    kAtDegreeStep = 12,
    kAtShakingWidth = 16,
    kAtMeshSize = 20,
    kAtMeshDivision = 24,
    kAtFrequency = 28,
    kAtView = 32,
    kAtSpeed = 40,
    kAtImage = 48,
    kAtAlphaRange = 52,
    kAtMilliSecPerDegree = 56,
    kAtSmashPoint = 60,
    kAtSmashDelay = 68,
    kAtSmashPower = 72,
    kAtRandomPower = 76,
    kAtDeceleration = 80,
    kAtVelocity = 84,
    kAtGravity = 96,
    kAtRevSpeed = 108,
    kAtRevRandom = 120,
};

void PutInt(std::uint8_t* bytes, std::uint32_t at, std::int32_t value) {
    WriteLittleEndian32(bytes + at, static_cast<std::uint32_t>(value));
}
void PutFloat(std::uint8_t* bytes, std::uint32_t at, float value) {
    // The bit pattern is stored, not a converted number, so a float comes back exactly: 1.0 is
    // 0x3F800000, in bytes 00 00 80 3F.
    WriteLittleEndian32(bytes + at, std::bit_cast<std::uint32_t>(value));
}
std::int32_t GetInt(const std::uint8_t* bytes, std::uint32_t at) {
    return static_cast<std::int32_t>(ReadLittleEndian32(bytes + at));
}
float GetFloat(const std::uint8_t* bytes, std::uint32_t at) {
    return std::bit_cast<float>(ReadLittleEndian32(bytes + at));
}

}  // namespace

VSuperEffect FindSuperEffect(const char16_t* name) {
    // A null name and an unknown one give the same answer, so a caller cannot tell them from a
    // real "Nothing".
    if (name == nullptr) return kEffectNothing;
    for (std::int32_t id = 0; id < kEffectCount; ++id)
        if (SameNameIgnoringCase(name, kEffectNames[id])) return static_cast<VSuperEffect>(id);
    return kEffectNothing;
}

const char16_t* GetSuperEffectName(VSuperEffect effect) {
    // Ids outside the table get the name of the first entry, so the result can be used without a
    // null check.
    return effect >= 0 && effect < kEffectCount ? kEffectNames[effect] : kEffectNames[0];
}

bool IsFilterEffect(std::int32_t effect) {
    // The range tests here and in IsMeshEffect rely on the members of each group having
    // consecutive ids; an effect inserted between them would join the group.
    return effect >= kEffectFilterWhite && effect <= kEffectFilterDark;
}
bool IsMeshEffect(std::int32_t effect) {
    return effect >= kEffectWaveCircle && effect <= kEffectMeshWarp;
}
bool IsShadingEffect(std::int32_t effect) {
    return effect == kEffectShadingOff || effect == kEffectShadingLight;
}
bool IsSmashEffect(std::int32_t effect) {
    return effect == kEffectSmashParticle2D || effect == kEffectSmashParticle3D;
}

void WriteSuperEffectRecord(std::uint8_t* bytes, const VSuperEffectParam& param) {
    PutInt(bytes, kAtType, param.type);
    PutInt(bytes, kAtFlags, param.flags);
    PutInt(bytes, kAtInterval, param.interval);
    PutInt(bytes, kAtDegreeStep, param.degreeStep);
    PutInt(bytes, kAtShakingWidth, param.shakingWidth);
    PutInt(bytes, kAtMeshSize, param.meshSize);
    PutInt(bytes, kAtMeshDivision, param.meshDivision);
    PutInt(bytes, kAtFrequency, param.frequency);
    PutInt(bytes, kAtView, param.view.width);
    PutInt(bytes, kAtView + 4, param.view.height);
    PutInt(bytes, kAtSpeed, param.speed.x);
    PutInt(bytes, kAtSpeed + 4, param.speed.y);
    // The image is held in memory by pointer, which would mean nothing in a record, so its slot is
    // written as zero to keep the layout.
    PutInt(bytes, kAtImage, 0);
    PutInt(bytes, kAtAlphaRange, param.alphaRange);
    PutInt(bytes, kAtMilliSecPerDegree, param.milliSecPerDegree);
    PutInt(bytes, kAtSmashPoint, param.smashPoint.x);
    PutInt(bytes, kAtSmashPoint + 4, param.smashPoint.y);
    PutFloat(bytes, kAtSmashDelay, param.smashDelay);
    PutFloat(bytes, kAtSmashPower, param.smashPower);
    PutFloat(bytes, kAtRandomPower, param.randomPower);
    PutFloat(bytes, kAtDeceleration, param.deceleration);
    for (std::uint32_t k = 0; k < 3; ++k) {
        PutFloat(bytes, kAtVelocity + 4 * k, param.velocity[k]);
        PutFloat(bytes, kAtGravity + 4 * k, param.gravity[k]);
        PutFloat(bytes, kAtRevSpeed + 4 * k, param.revSpeed[k]);
        PutFloat(bytes, kAtRevRandom + 4 * k, param.revRandom[k]);
    }
}

VSuperEffectParam ReadSuperEffectRecord(const std::uint8_t* bytes) {
    VSuperEffectParam param;
    param.type = GetInt(bytes, kAtType);
    // The type is the one field checked, because it selects the effect and later code compares it
    // with known ids. The others pass as stored, including zero or negative sizes, so their users
    // have to cope with those.
    if (param.type < 0 || param.type >= kEffectCount) param.type = kEffectNothing;
    param.flags = GetInt(bytes, kAtFlags);
    param.interval = GetInt(bytes, kAtInterval);
    param.degreeStep = GetInt(bytes, kAtDegreeStep);
    param.shakingWidth = GetInt(bytes, kAtShakingWidth);
    param.meshSize = GetInt(bytes, kAtMeshSize);
    param.meshDivision = GetInt(bytes, kAtMeshDivision);
    param.frequency = GetInt(bytes, kAtFrequency);
    param.view = ImageSize{GetInt(bytes, kAtView), GetInt(bytes, kAtView + 4)};
    param.speed = ImagePoint{GetInt(bytes, kAtSpeed), GetInt(bytes, kAtSpeed + 4)};
    // The image slot before this one is passed over: the caller has to attach a mask image after
    // reading.
    param.alphaRange = GetInt(bytes, kAtAlphaRange);
    param.milliSecPerDegree = GetInt(bytes, kAtMilliSecPerDegree);
    param.smashPoint = ImagePoint{GetInt(bytes, kAtSmashPoint), GetInt(bytes, kAtSmashPoint + 4)};
    param.smashDelay = GetFloat(bytes, kAtSmashDelay);
    param.smashPower = GetFloat(bytes, kAtSmashPower);
    param.randomPower = GetFloat(bytes, kAtRandomPower);
    param.deceleration = GetFloat(bytes, kAtDeceleration);
    // Each step reads one component of all four vectors; for k = 1 the velocity comes from 84 + 4
    // = 88.
    for (std::uint32_t k = 0; k < 3; ++k) {
        param.velocity[k] = GetFloat(bytes, kAtVelocity + 4 * k);
        param.gravity[k] = GetFloat(bytes, kAtGravity + 4 * k);
        param.revSpeed[k] = GetFloat(bytes, kAtRevSpeed + 4 * k);
        param.revRandom[k] = GetFloat(bytes, kAtRevRandom + 4 * k);
    }
    return param;
}

std::uint32_t MakeSuperDrawFlags(std::int32_t effect, std::int32_t flags) {
    const auto bits = static_cast<std::uint32_t>(flags);
    // The cases run from special to general. Nothing discards even the flags it was given, and a
    // tiled image cannot fade out whatever was asked.
    if (effect == kEffectNothing) return 0;
    if (effect == kEffectTileImage) return (bits & ~kSuperFadeOut) | kSuperInvalidateWhole;
    // Filters have the fade forced on and bit 0x2 cleared first, so a caller's setting of either
    // has no effect. Unlike the remaining effects they do not gain kSuperInvalidateWhole here.
    if (IsFilterEffect(effect)) return (bits & ~0x2u) | kSuperFadeOut;
    return bits | kSuperInvalidateWhole;
}
