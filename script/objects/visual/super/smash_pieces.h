// SmashParticle2D and SmashParticle3D: the image cut into pieces (a brick pattern with half
// steps), each flying from the smash centre after its delay, spinning, slowed and pulled by
// gravity, and with a mask image dissolving along the mask's grey levels.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/image/vzr_image.h"
#include "script/objects/visual/super/super_effect.h"

// The effect's random numbers: x = 5 x + 1990322289 (mod 2^32), each draw ((x >> 16) mod 2000 −
// 1000) / 1000.
class VSmashRandom {
public:
    explicit VSmashRandom(std::uint32_t seed) : x_(seed) {}
    float Next();

private:
    std::uint32_t x_;
};

struct SmashPiece {
    // t ms after the smash began: position and angles.
    void Move(std::int32_t t, const VSuperEffectParam& param);
    // The work image from the piece image and its part of the mask at the degree; only for a
    // piece with a mask.
    void ComposeMask(std::int32_t degree, const VSuperEffectParam& param);
    bool HasMask() const { return mask.GetImage() != nullptr && work.GetImage() != nullptr; }

    float position[3] = {0.0f, 0.0f, 0.0f};
    float angles[3] = {0.0f, 0.0f, 0.0f};
    VZRImage work;   // the masked piece, 32 bits with alpha
    VZRImage mask;   // a view of the mask image
    VZRImage piece;  // a view of the sprite image
    std::int32_t halfWidth = 0;
    std::int32_t halfHeight = 0;
    std::int32_t delay = 0;  // ms before it moves
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};  // pixels per second
    float spin[3] = {0.0f, 0.0f, 0.0f};      // degrees per second
};

using VSmashPieces = std::vector<std::unique_ptr<SmashPiece>>;

// The rectangles (right and bottom exclusive) of the pieces in cutting order.
std::vector<ImageRect> SmashPieceRects(std::int32_t width, std::int32_t height, ImageSize piece,
                                       std::int32_t meshDivision);

// The pieces of the image: of the mesh size square, or of the mask's size when the effect's
// record holds a mask image (composed as the mask when it has 8 bits). Each is moved to time 0 with its mask
// composed for degree 0.
VSmashPieces CutSmashPieces(const ImageBufferInfo* image, const VSuperEffectParam& param, bool threeD,
                            std::uint32_t seed);

// The level of the mask dissolve at the degree (256 opaque down to −256 × alpha range).
std::int32_t SmashMaskLevel(std::int32_t degree, std::int32_t delay, const VSuperEffectParam& param);
// The distance factor of a speed lost by the deceleration per second after s seconds.
double SmashTravelTime(double seconds, float deceleration);
