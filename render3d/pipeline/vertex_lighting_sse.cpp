// The SSE form of the lighting model: saturating fixed point on a scale where 256 is full light,
// with a side test per light, a sharpness-controlled highlight and the surface's base colour pair.
#include <algorithm>
#include <cmath>

#include "foundation/system/processor.h"
#include "render3d/pipeline/vertex_lighting.h"

namespace {

// Weights here count 1024 as one time the colour for diffuse light and 16384 for the highlight, so
// the shared limit 0x4000 allows 16 times and one time.
constexpr std::int64_t kFactorLimit = 4096;
constexpr std::int64_t kWeightLimit = 0x4000;

std::int64_t Channel(std::uint32_t colour, int c) {
    return (colour >> (8 * c)) & 0xFF;
}

// A surface takes a light whose unweighted term u is not negative (one-sided), or whose term and
// side differ in sign (two-sided).
bool Takes(bool oneSided, double u, double side) {
    // The one-sided test ignores where the eye is; the two-sided one takes light only on the side
    // that the eye sees. A term of exactly 0 counts as the front.
    return oneSided ? u >= 0 : (u < 0) != (side < 0);
}

}  // namespace

void LightVerticesSSE(VRenderContext* ctx, const V3DSurfaceAttribute* surface, const float* normals,
                      const float* positions, std::uint32_t* colours, std::uint32_t count,
                      const float* sideNormal) {
    if (surface == nullptr || (surface->flags & kSurfaceLit) == 0) return;
    const bool oneSided = (surface->flags & kSurfaceOneSided) != 0;
    // Negative factors become 0, and the upper limit bounds the products formed below.
    const std::int64_t diffuseFactor = std::clamp<std::int64_t>(surface->diffuseFactor, 0, kFactorLimit);
    const std::int64_t specularFactor = std::clamp<std::int64_t>(surface->specularFactor, 0, kFactorLimit);
    const std::int64_t sharpness = std::clamp<std::int64_t>(surface->specularSharpness, 0, 256);
    // Rescales the highlight so that its peak does not depend on sharpness: 0 gives 256, 128 gives
    // 512. At 256 the quotient would divide by zero, so the value for 255 is used.
    const std::int64_t k = sharpness == 256 ? 65536 : 65536 / (256 - sharpness);
    // With kSurfacePixelLight set and kSurfaceLightTexture clear, a textured surface is handled as
    // untextured in the transparency step.
    const bool textured =
        (surface->flags & kSurfaceTextured) != 0 &&
        !((surface->flags & kSurfacePixelLight) != 0 && (surface->flags & kSurfaceLightTexture) == 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        const float* normal = normals + 4 * i;
        const float* p = positions + 4 * i;
        const double normalLength = std::sqrt(double{normal[0]} * normal[0] + double{normal[1]} * normal[1] +
                                              double{normal[2]} * normal[2]);
        const double positionLength =
            std::sqrt(double{p[0]} * p[0] + double{p[1]} * p[1] + double{p[2]} * p[2]);
        // A vertex without a normal or at the eye has no direction to light it from.
        if (!(normalLength > 0) || !(positionLength > 0)) continue;
        double unit[3], n[3], v[3];
        std::int64_t ni[3];
        for (int c = 0; c < 3; ++c) {
            unit[c] = normal[c] / normalLength;
            n[c] = -256.0 * unit[c];
            ni[c] = RoundDoubleToInt64(n[c]);
            v[c] = 256.0 * p[c] / positionLength;
        }
        const float* sideOf = sideNormal != nullptr ? sideNormal : normal;
        // The light test needs only the sign of this product: negative means the eye is on the
        // side the normal points to.
        const double side = double{sideOf[0]} * p[0] + double{sideOf[1]} * p[1] + double{sideOf[2]} * p[2];
        std::int64_t diffuse[4], specular[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c) diffuse[c] = surface->ambientLevel + ctx->ambientSum[c];
        // The fourth channel gets the surface's ambient level alone; no light and no ambientSum
        // reaches the alpha bytes.
        diffuse[3] = surface->ambientLevel;
        // The highlight of a light travelling along direction (length 256) with colour: the light
        // reflected at the surface against the direction to the eye.
        const auto highlight = [&](const double* direction, const auto& colour) {
            if (specularFactor == 0) return;
            // The unit normal is used without the negation, which makes no difference, as it
            // enters the reflection twice.
            const double along = direction[0] * unit[0] + direction[1] * unit[1] + direction[2] * unit[2];
            double r[3];
            for (int c = 0; c < 3; ++c) r[c] = direction[c] - 2 * along * unit[c];
            // A reflection straight at the eye gives -65536. Adding 256 × sharpness lets only a
            // cone around that direction stay negative: at sharpness 128 the product must be below
            // -32768.
            const std::int64_t e =
                RoundDoubleToInt64(r[0] * v[0] + r[1] * v[1] + r[2] * v[2]) + 256 * sharpness;
            if (e >= 0) return;
            // At the peak with sharpness 128 and factor 256, e is -32768 and k is 512, so q = 2^32
            // >> 18 = 16384, the colour added once.
            const std::int64_t q = std::min((-e * specularFactor * k) >> 18, kWeightLimit);
            for (int c = 0; c < 3; ++c) specular[c] += (q * colour[c]) >> 14;
        };
        for (std::uint32_t l = 0; l < ctx->directionalCount; ++l) {
            const VDirectionalLight& light = ctx->directionalLights[l];
            const std::int64_t dot =
                ni[0] * light.direction[0] + ni[1] * light.direction[1] + ni[2] * light.direction[2];
            // A light that is not taken adds no highlight either, since the loop moves on before
            // both sums.
            if (!Takes(oneSided, static_cast<double>(dot), side)) continue;
            // The magnitude is used because a two-sided surface also takes negative products. Met
            // head on with factor 256, 65536 × 256 >> 14 = 1024, and the shift by 10 below adds
            // the colour once.
            const std::int64_t w =
                std::min<std::int64_t>((std::llabs(dot) * diffuseFactor) >> 14, kWeightLimit);
            for (int c = 0; c < 3; ++c) diffuse[c] += (w * light.colour[c]) >> 10;
            const double direction[3] = {static_cast<double>(light.direction[0]),
                                         static_cast<double>(light.direction[1]),
                                         static_cast<double>(light.direction[2])};
            highlight(direction, light.colour);
        }
        for (std::uint32_t l = 0; l < ctx->pointCount; ++l) {
            const VPointLight& light = ctx->pointLights[l];
            double dir[3];
            for (int c = 0; c < 3; ++c) dir[c] = double{p[c]} - light.position[c];
            const double distance = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
            // A light exactly at the vertex has no direction and would divide by zero, so it adds
            // nothing.
            if (!(distance > 0)) continue;
            for (double& component : dir) component /= distance;
            const double x = n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2];
            const double u = x * (light.intensity / distance);
            if (!Takes(oneSided, u, side)) continue;
            // The shift is 6 and not 14 because u is on a scale of 256 where the directional
            // product is on 65536; at a distance equal to the intensity both give 1024.
            const std::int64_t w = std::min<std::int64_t>(
                std::llabs(RoundDoubleToInt64(u * static_cast<double>(diffuseFactor))) >> 6, kWeightLimit);
            for (int c = 0; c < 3; ++c) diffuse[c] += (w * light.colour[c]) >> 10;
            // Brought to length 256, which the highlight's threshold and scale assume.
            const double direction[3] = {256 * dir[0], 256 * dir[1], 256 * dir[2]};
            highlight(direction, light.colour);
        }

        const std::uint32_t first = colours[2 * i];
        const std::uint32_t second = colours[2 * i + 1];
        std::int64_t d[4], s[4];
        for (int c = 0; c < 4; ++c) {
            const std::int64_t b0 = Channel(surface->baseColours[0], c);
            const std::int64_t b1 = Channel(surface->baseColours[1], c);
            // The light blends from the base colour to the vertex colour: base 20 and vertex 120
            // give 70 at diffuse 128, and 120 at 256. For alpha the blend follows the ambient
            // level, so a level of 256 keeps the vertex's alpha and 0 gives the base's.
            d[c] = b0 + (((Channel(first, c) - b0) * diffuse[c]) >> 8);
            // Diffuse light above 256 is added to the second colour as a plain amount, 44 for a
            // diffuse of 300, whatever the vertex colour is.
            s[c] = (c < 3 ? specular[c] : 0) + std::max<std::int64_t>(diffuse[c] - 256, 0) + b1 +
                   (((Channel(second, c) - b1) * diffuse[c]) >> 8);
        }
        if (ctx->fogScale != 0) {
            const std::int64_t g = RoundDoubleToInt64((double{p[2]} - ctx->fogStart) * ctx->fogScale);
            // Fog and transparency stop at three channels and leave alpha as lit.
            for (int c = 0; c < 3; ++c) {
                if (g >= 256) {
                    d[c] = 0;
                    s[c] = ctx->fogColour[c];
                } else if (g > 0) {
                    s[c] += ((ctx->fogColour[c] - s[c]) * g) >> 8;
                    d[c] = (d[c] * (256 - g)) >> 8;
                }
            }
        }
        std::int64_t t = -1;
        if (surface->angleTransparency != 0) {
            const double cosine = side / (normalLength * positionLength);
            t = surface->transparency + RoundDoubleToInt64(cosine * cosine * surface->angleTransparency);
        } else if (surface->transparency > 0 && !textured) {
            t = surface->transparency;
        }
        if (t > 0) {
            const std::int64_t o = std::max<std::int64_t>(256 - t, 0);
            for (int c = 0; c < 3; ++c) {
                d[c] = textured ? (d[c] * o) >> 8 : (((d[c] - 256) * o) >> 8) + 256;
                s[c] = (s[c] * o) >> 8;
            }
        }
        std::uint32_t outFirst = 0, outSecond = 0;
        // All four bytes are written anew, alpha included, so nothing of the old words is masked
        // in.
        for (int c = 0; c < 4; ++c) {
            outFirst |= static_cast<std::uint32_t>(std::clamp<std::int64_t>(d[c], 0, 255)) << (8 * c);
            outSecond |= static_cast<std::uint32_t>(std::clamp<std::int64_t>(s[c], 0, 255)) << (8 * c);
        }
        colours[2 * i] = outFirst;
        colours[2 * i + 1] = outSecond;
    }
}
