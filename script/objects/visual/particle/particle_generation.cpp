// Where particles are born: a random point of the generation area, of a mask image's covered area,
// or on the first covered pixel met walking from an edge of the mask along a direction.
#include <algorithm>
#include <cmath>

#include "script/objects/visual/particle/particle_system.h"

namespace {

// This is a squared length, so a direction shorter than about 0.0032 counts as none.
constexpr double kTinySquare = 0.00001;
// Applies to one component of the unit direction: a start on the top or bottom edge needs some
// vertical movement, a start on a side edge some horizontal.
constexpr double kTinyComponent = 0.00001;

// How much the mask covers at the pixel: an 8-bit image's value, the alpha of a 32-bit image with
// alpha, else `whole`.
std::int32_t MaskValue(const ImageBufferInfo& image, std::int32_t x, std::int32_t y, std::int32_t whole) {
    // The row number is widened before the multiplication, so the byte offset is worked out in
    // pointer width.
    const std::uint8_t* row = image.pixels + static_cast<std::intptr_t>(y) * image.pitch;
    if (image.bitsPerPixel == 8) return row[x];
    if (image.bitsPerPixel == 32 && (image.formatType & kImageFormatAlpha) != 0) return row[4 * x + 3];
    return whole;
}

bool Inside(const ImageBufferInfo& image, std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

}  // namespace

// The image pointer is kept, not copied, so the image must outlive its use here. Image and record
// are stored first because PickGenerationPoint reads both.
void VParticleSystem::SetMask(const ImageBufferInfo* image, const ParticleMask& mask) {
    maskImage_ = image;
    mask_ = mask;
    points_.clear();
    // In the other modes points_ stays empty, and CreateParticles then picks a fresh point for
    // each birth.
    if ((mask.mode & (ParticleMask::kModePrecompute | ParticleMask::kModeEdge)) == 0 || mask.count <= 0)
        return;
    const std::int64_t count = std::min<std::int64_t>(mask.count, kMaxParticles);
    for (std::int64_t i = 0; i < count; ++i) {
        float x = 0.0f, y = 0.0f;
        // A failed pick is dropped without a retry, so fewer than count pairs may result, or none.
        if (!PickGenerationPoint(&x, &y)) continue;
        points_.push_back(x);
        points_.push_back(y);
    }
}

bool VParticleSystem::PickGenerationPoint(float* x, float* y) {
    if (maskImage_ != nullptr) {
        return (mask_.mode & ParticleMask::kModeEdge) != 0 ? PickEdgePoint(x, y) : PickAreaPoint(x, y);
    }
    // Separate statements fix the order of the two draws. The sizes reach both ways from the
    // origin: with rGenWidth 100, r1 = 0 gives -100, 16384 gives 0 and 32767 just under 100.
    const double r1 = random_.Next15();
    const double r2 = random_.Next15();
    *x = static_cast<float>((r1 - 16384.0) * param_.rGenWidth / 16384.0);
    *y = static_cast<float>((r2 - 16384.0) * param_.rGenHeight / 16384.0);
    return true;
}

bool VParticleSystem::PickEdgePoint(float* x, float* y) {
    const ImageBufferInfo& image = *maskImage_;
    const std::int64_t w = image.width, h = image.height;
    // One number picks a column (below w) or a row (s - w). With a 100 by 50 mask and direction
    // (0.6, 0.8), 30 starts at (30, 0) and 120 at (0, 20).
    const std::int64_t s = random_.NextIndex(w + h);
    double dx = mask_.directionX, dy = mask_.directionY;
    const double square = dx * dx + dy * dy;
    if (square < kTinySquare) return false;
    const double length = std::sqrt(square);
    dx /= length;
    dy /= length;
    double px, py;
    if (s < w && std::fabs(dy) > kTinyComponent) {
        px = static_cast<double>(s);
        py = dy > 0.0 ? 0.0 : static_cast<double>(h - 1);
    } else if (std::fabs(dx) > kTinyComponent) {
        px = dx > 0.0 ? 0.0 : static_cast<double>(w - 1);
        py = static_cast<double>(s - w);
    } else {
        return false;
    }
    // XOR with 255 turns a coverage v into 255 - v, for example 200 into 55.
    const std::int32_t invert = (mask_.mode & ParticleMask::kModeInvert) != 0 ? 255 : 0;
    // Steps are one pixel long and the image's diagonal is no longer than w + h, so this limit
    // lets a walk cross the whole mask.
    for (std::int64_t step = 0; step < w + h; ++step) {
        const std::int64_t ix = std::llrint(px), iy = std::llrint(py);
        if (!Inside(image, ix, iy)) return false;
        if ((MaskValue(image, static_cast<std::int32_t>(ix), static_cast<std::int32_t>(iy), 255) ^ invert) >
            128) {
            *x = static_cast<float>((static_cast<double>(mask_.scaleW) * ix + mask_.originX) / 65536.0);
            *y = static_cast<float>((static_cast<double>(mask_.scaleH) * iy + mask_.originY) / 65536.0);
            return true;
        }
        px += dx;
        py += dy;
    }
    return false;
}

bool VParticleSystem::PickAreaPoint(float* x, float* y) {
    const ImageBufferInfo& image = *maskImage_;
    // Counts the 16.16 steps that fit the scaled size, plus one: 100 pixels at scale 65536 and
    // step 131072 give 51. The last cell then falls on pixel 100, outside the image. A zero step
    // gives one cell, which also avoids the division.
    const auto cells = [](std::int64_t size, std::int64_t scale, std::int64_t step) {
        return step == 0 ? std::int64_t{1} : size * scale / step + 1;
    };
    const std::int64_t columns = cells(image.width, mask_.scaleW, mask_.stepW);
    const std::int64_t rows = cells(image.height, mask_.scaleH, mask_.stepH);
    const std::int32_t invert = (mask_.mode & ParticleMask::kModeInvert) != 0 ? 255 : 0;
    // Rejection sampling: a random cell is kept with a chance that grows with its coverage. Each
    // try takes three draws, column, row and byte, even when the cell lies outside.
    for (int t = 0; t < kMaskTries; ++t) {
        const std::int64_t a = std::int64_t{random_.NextIndex(columns)} * mask_.stepW;
        const std::int64_t b = std::int64_t{random_.NextIndex(rows)} * mask_.stepH;
        const std::int64_t mx = mask_.scaleW != 0 ? a / mask_.scaleW : a;
        const std::int64_t my = mask_.scaleH != 0 ? b / mask_.scaleH : b;
        // A cell past the image's last pixel covers nothing.
        const std::int32_t value =
            Inside(image, mx, my)
                ? MaskValue(image, static_cast<std::int32_t>(mx), static_cast<std::int32_t>(my), 256) ^ invert
                : 0;
        // The byte runs from 0 to 255, so coverage 0 is refused, 64 passes one time in four, and
        // the 256 of an image without coverage data passes at once.
        if (static_cast<std::int32_t>(random_.NextByte()) < value) {
            *x = static_cast<float>(a / 65536.0 +
                                    static_cast<double>(mask_.originX) * mask_.scaleW / 4294967296.0);
            *y = static_cast<float>(b / 65536.0 +
                                    static_cast<double>(mask_.originY) * mask_.scaleH / 4294967296.0);
            return true;
        }
    }
    return false;
}
