/*
 * Accepts an information record for the lossy coding and derives its block count and macroblock
 * grids, writing the geometry only after every check has passed and the coded grid last, because
 * SetLossyGrid reads the image grid.
 */
#include "codec/image/lossy_geometry.h"

#include "codec/image/lossless_geometry.h"

bool MakeLossyGeometry(const JVKImageInfo& info, LossyGeometry* geometry) {
    if (info.transformation != kJVKLossyDCT && info.transformation != kJVKLossyLapped) return false;
    if (info.architecture != kJVKGammaCode && info.architecture != kJVKHuffmanCode &&
        info.architecture != kJVKArithmeticCode)
        return false;
    const std::uint32_t channels = GetImageChannelCount(info);
    if (channels == 0 || info.blockingDegree != kLossyBlockingDegree) return false;
    if (info.samplingFlags != kSamplingFullChroma && info.samplingFlags != kSamplingHalfChroma) return false;
    if (!IsImageSizeAllowed(info.width, info.height)) return false;
    LossyGeometry& g = *geometry;
    g.channels = channels;
    g.halfChroma = info.samplingFlags == kSamplingHalfChroma;
    // Half chroma leaves one block each for planes 1 and 2: 4 + 1 + 1 = 6, or 10 with a fourth
    // plane.
    g.blocksPerMacroblock = channels == 1 ? 4 : g.halfChroma ? (channels == 4 ? 10 : 6) : 4 * channels;
    g.width = static_cast<std::uint32_t>(info.width);
    // Widened first, because negating the lowest 32-bit value would overflow.
    g.height =
        static_cast<std::uint32_t>(info.height < 0 ? -static_cast<std::int64_t>(info.height) : info.height);
    // Rounds up: a width of 17 gives 32 >> 4 = 2 columns.
    g.imageMacroblocksPerRow = (g.width + 15) >> 4;
    g.imageMacroblockRows = (g.height + 15) >> 4;
    SetLossyGrid(&g, info.transformation);
    return true;
}

void SetLossyGrid(LossyGeometry* geometry, std::uint32_t transformation) {
    const std::uint32_t extra = transformation == kJVKLossyLapped ? 1 : 0;
    geometry->macroblocksPerRow = geometry->imageMacroblocksPerRow + extra;
    geometry->macroblockRows = geometry->imageMacroblockRows + extra;
}
