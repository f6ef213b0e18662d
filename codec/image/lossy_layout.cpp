#include "codec/image/lossy_layout.h"

#include "codec/image/lossless_geometry.h"

const std::uint8_t kLossyZigzag[kLossyBlockArea] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

bool MakeLossyLayout(const JVKImageInfo& info, LossyLayout* layout) {
    if (info.transformation != kJVKLossyDCT && info.transformation != kJVKLossyLapped) return false;
    if (info.architecture != kJVKGammaCode || info.blockingDegree != kLossyBlockingDegree) return false;
    if (info.samplingFlags != kSamplingFullChroma && info.samplingFlags != kSamplingHalfChroma) return false;
    const std::int64_t height = info.height < 0 ? -static_cast<std::int64_t>(info.height) : info.height;
    if (!IsImageSizeAllowed(info.width, height)) return false;
    const std::uint32_t channels = GetImageChannelCount(info);
    if (channels == 0) return false;

    LossyLayout l{};
    l.channels = channels;
    l.halfChroma = info.samplingFlags == kSamplingHalfChroma;
    l.columns = static_cast<std::uint32_t>((info.width + 15) >> 4);
    l.rows = static_cast<std::uint32_t>((height + 15) >> 4);
    // Each plane brings four blocks in two rows and two columns of overlap slots, or one block
    // and one slot of each kind at half resolution.
    std::uint32_t n = 0, slot = 0;
    for (std::uint8_t plane = 0; plane < channels; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        if (chroma && l.halfChroma) {
            l.blocks[n++] = {plane, 1, kLossyWholeMacroblock, static_cast<std::uint8_t>(slot),
                             static_cast<std::uint8_t>(slot)};
            slot += 1;
            continue;
        }
        for (std::uint8_t q = 0; q < 4; ++q)
            l.blocks[n++] = {plane, static_cast<std::uint8_t>(chroma ? 1 : 0), q,
                             static_cast<std::uint8_t>(slot + (q >> 1)),
                             static_cast<std::uint8_t>(slot + (q & 1))};
        slot += 2;
    }
    l.blocksPerMacroblock = n;
    l.slots = slot;
    *layout = l;
    return true;
}
