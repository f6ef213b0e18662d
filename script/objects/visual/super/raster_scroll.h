// RasterScroll: every row of the image drawn shifted sideways along a sine wave.
#pragma once
#include <cstdint>

#include "script/objects/visual/super/effect_drawing.h"

struct VRasterWave {
    std::int32_t shakingWidth;
    std::int32_t meshSize;  // rows per half wave; below 1 counts as 1
    std::int32_t frequency;
};

// The shift of the row at the degree: round(A × sin(row × π / mesh size + frequency × π × k)),
// k = degree / 256, A the shaking width times k below 256 and the whole width from there.
std::int32_t RasterShift(const VRasterWave& wave, std::int32_t row, std::int32_t degree);

// Each row a one-row transfer at its shift; with fadeOut at transparency d × d / 256.
void DrawRasterScroll(ImageDrawContext* ctx, const VSuperDrawSource& source, const VRasterWave& wave,
                      std::int32_t degree, bool fadeOut);
