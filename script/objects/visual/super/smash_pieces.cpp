/*
 * Cuts an image into pieces and gives each a start, a velocity away from a smash centre, a delay
 * and a spin. CutSmashPieces takes the rectangles from SmashPieceRects, fills in the motion and
 * sets every piece to its state at time 0. Move and ComposeMask work from absolute time and degree
 * rather than from the previous step, so they may be called for moments in any order. One
 * generator serves all pieces in turn, so the same seed and input give the same flight.
 */
#include "script/objects/visual/super/smash_pieces.h"

#include <algorithm>
#include <cmath>

#include "graphics/tone/alpha_compose.h"

namespace {

constexpr std::uint32_t kComposeSoftThreshold = 7;

}  // namespace

float VSmashRandom::Next() {
    x_ = 5u * x_ + 1990322289u;
    // The draw lies in -1.000 … 0.999. From seed 0 the state becomes 1990322289, its upper half is
    // 30369, and the result is (369 - 1000) / 1000 = -0.631.
    const auto r = static_cast<std::int32_t>((x_ >> 16) % 2000) - 1000;
    return static_cast<float>(r) / 1000.0f;
}

std::vector<ImageRect> SmashPieceRects(std::int32_t width, std::int32_t height, ImageSize piece,
                                       std::int32_t meshDivision) {
    std::vector<ImageRect> rects;
    // A size of 0 or less would keep the loops below from advancing.
    if (piece.width <= 0 || piece.height <= 0) return rects;
    std::int32_t stepX = piece.width, stepY = piece.height;
    // Division 1 makes rows overlap by half a piece, each shifted sideways. An 8 × 8 image with 4
    // × 4 pieces gives rows at y = 0, 2 and 4 starting at x = 0, 2 and 0, six pieces in all. Any
    // other value gives a plain grid, as the offset then returns to 0 after each row.
    if (meshDivision == 1) {
        stepX = std::max(stepX / 2, 1);
        stepY = std::max(stepY / 2, 1);
    }
    std::int32_t offset = 0;
    for (std::int32_t y = 0; y < height; y += stepY) {
        const std::int32_t bottom = std::min(y + piece.height, height);
        // A clipped row that does not start at the left edge would only repeat what the row above
        // covers; it ends the cutting.
        if (bottom < y + piece.height && offset != 0) break;
        for (std::int32_t x = offset; x < width; x += piece.width)
            rects.push_back(ImageRect{x, y, std::min(x + piece.width, width), bottom});
        offset += stepX;
        if (offset >= piece.width) offset = 0;
    }
    return rects;
}

double SmashTravelTime(double seconds, float deceleration) {
    if (seconds <= 0.0 || deceleration == 0.0f) return seconds;
    // A loss above the whole speed is taken as the whole speed: a negative base has no power.
    const double k = std::max(0.0, 1.0 - deceleration);
    if (k >= 1.0) return 0.0;
    // The sum of the speed over steps of a hundredth of a second, each step keeping k^0.01 of the
    // one before. With deceleration 0.5 one second counts as about 0.724; with a full loss only
    // the first step remains, 0.01.
    return (1.0 - std::pow(k, seconds)) / (100.0 * (1.0 - std::pow(k, 0.01)));
}

void SmashPiece::Move(std::int32_t t, const VSuperEffectParam& param) {
    // Before its delay has passed a piece has s = 0 and rests at its centre, unturned.
    const double s = std::max(std::int64_t{t} - delay, std::int64_t{0}) / 1000.0;
    const double travel = SmashTravelTime(s, param.deceleration);
    for (int k = 0; k < 3; ++k) {
        // Deceleration slows the velocity term alone. Gravity is multiplied by the full s × s, so
        // a value of 10 moves the piece 40 pixels in 2 seconds.
        position[k] = static_cast<float>(centre[k] + velocity[k] * travel + param.gravity[k] * s * s);
        angles[k] = static_cast<float>(spin[k] * s);
    }
}

std::int32_t SmashMaskLevel(std::int32_t degree, std::int32_t delay, const VSuperEffectParam& param) {
    std::int64_t a = degree;
    // Puts the delay on the degree scale, where milliSecPerDegree spans 256 degrees: a delay of
    // 100 at 1000 holds the piece back by 25. Zero skips the division and the delay.
    if (param.milliSecPerDegree != 0) a -= std::int64_t{delay} * 256 / param.milliSecPerDegree;
    a = std::clamp<std::int64_t>(a, 0, 256);
    const std::int64_t s = (256 - a) * (256 - a) / 256;
    // At degree 128 without delay s is 64; with an alpha range of 1 the level is -192 × 32 × 16 /
    // 256 + 256 = -128.
    return static_cast<std::int32_t>((s - 256) * (16 * std::int64_t{param.alphaRange} + 16) * 16 / 256 + 256);
}

void SmashPiece::ComposeMask(std::int32_t degree, const VSuperEffectParam& param) {
    if (!HasMask()) return;
    ImageComposeAlpha(work.GetImage(), piece.GetImage(), mask.GetImage(), kComposeSoftThreshold,
                      SmashMaskLevel(degree, delay, param), 16 * param.alphaRange);
}

VSmashPieces CutSmashPieces(const ImageBufferInfo* image, const VSuperEffectParam& param, bool threeD,
                            std::uint32_t seed) {
    VSmashPieces pieces;
    if (image == nullptr) return pieces;
    const ImageBufferInfo* maskImage = param.image;
    const ImageSize size = maskImage != nullptr ? ImageSize{maskImage->width, maskImage->height}
                                                : ImageSize{param.meshSize, param.meshSize};
    VSmashRandom random(seed);
    const float smashX = static_cast<float>(image->width / 2 + param.smashPoint.x);
    const float smashY = static_cast<float>(image->height / 2 + param.smashPoint.y);
    for (const ImageRect& r : SmashPieceRects(image->width, image->height, size, param.meshDivision)) {
        auto piece = std::make_unique<SmashPiece>();
        // The rectangles exclude their right and bottom edges, while the clip call takes inclusive
        // ones.
        const ImageRect inclusive{r.left, r.top, r.right - 1, r.bottom - 1};
        piece->piece.CreateClipImage(image, &inclusive);
        const std::int32_t w = r.right - r.left, h = r.bottom - r.top;
        // Only an 8-bit image can be composed as a mask; another still gives the piece size.
        if (maskImage != nullptr && maskImage->bitsPerPixel == 8) {
            const ImageRect part{0, 0, w - 1, h - 1};
            piece->mask.CreateClipImage(maskImage, &part);
            piece->work.CreateImage(kImageFormatAlpha | kImageFormatRGB, w, h, 32, 0);
        }
        piece->halfWidth = w / 2;
        piece->halfHeight = h / 2;
        piece->centre[0] = static_cast<float>(r.left + piece->halfWidth);
        piece->centre[1] = static_cast<float>(r.top + piece->halfHeight);
        const double vx = piece->centre[0] - smashX, vy = piece->centre[1] - smashY;
        const double distance = std::sqrt(vx * vx + vy * vy);
        // A piece centred on the smash centre has no outward direction, so no outward speed.
        const double outward =
            distance > 0.0 ? (1.0 + 1.0 / std::sqrt(distance)) * param.smashPower / distance : 0.0;
        // The outward speed is smashPower × (1 + 1 / √distance): at distance 100 and power 50 it
        // is 55, so nearer pieces leave faster.
        piece->velocity[0] = static_cast<float>(vx * outward + param.velocity[0]);
        piece->velocity[1] = static_cast<float>(vy * outward + param.velocity[1]);
        piece->velocity[2] = param.velocity[2];
        // The order of the draws is part of the result: three per flat piece, six per 3D piece.
        // Moving or adding one changes every later value for the same seed.
        piece->velocity[0] += random.Next() * param.randomPower;
        piece->velocity[1] += random.Next() * param.randomPower;
        if (threeD) piece->velocity[2] += random.Next() * param.randomPower;
        piece->delay = static_cast<std::int32_t>(std::lrint(param.smashDelay * distance));
        for (int k = 0; k < 3; ++k) piece->spin[k] = param.revSpeed[k];
        piece->spin[2] += random.Next() * param.revRandom[2];
        if (threeD) {
            piece->spin[0] += random.Next() * param.revRandom[0];
            piece->spin[1] += random.Next() * param.revRandom[1];
        }
        piece->Move(0, param);
        piece->ComposeMask(0, param);
        pieces.push_back(std::move(piece));
    }
    return pieces;
}
