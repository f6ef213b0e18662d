/*
 * Draws an image row by row, each row moved sideways by a sine of its row number and the degree.
 * DrawRasterScroll settles one transparency for the whole image, then takes every row's offset
 * from RasterShift. Nothing is kept between calls, so the degree alone moves the wave.
 */
#include "script/objects/visual/super/raster_scroll.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265;

}  // namespace

std::int32_t RasterShift(const VRasterWave& wave, std::int32_t row, std::int32_t degree) {
    const double k = degree / 256.0;
    const double amplitude = degree < 256 ? wave.shakingWidth * k : wave.shakingWidth;
    // A mesh size of 0 would divide by zero; one row per half wave leaves only the time term.
    const std::int32_t rows = wave.meshSize > 0 ? wave.meshSize : 1;
    return static_cast<std::int32_t>(
        std::lrint(amplitude * std::sin(row * kPi / rows + wave.frequency * kPi * k)));
}

void DrawRasterScroll(ImageDrawContext* ctx, const VSuperDrawSource& source, const VRasterWave& wave,
                      std::int32_t degree, bool fadeOut) {
    const ImageBufferInfo* image = source.image;
    if (image == nullptr) return;
    // Fading replaces the source's own transparency: degree 128 gives 64, and degree 256 gives
    // 256, at which nothing is drawn.
    const std::int32_t transparency = fadeOut ? static_cast<std::int32_t>(std::int64_t{degree} * degree / 256)
                                              : static_cast<std::int32_t>(source.transfer->transparency);
    if (transparency >= 256) return;
    const std::uint32_t flags = PlainTransferFlags(*source.transfer);
    for (std::int32_t i = 0; i < image->height; ++i) {
        const ImageRect row{0, i, image->width - 1, i};
        DrawImagePart(ctx, *source.transfer, image, &row, source.placed.x + RasterShift(wave, i, degree),
                      source.placed.y + i, flags, transparency);
    }
}
