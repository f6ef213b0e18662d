/*
 * Lights vertices one at a time: light is summed per channel, the vertex's two colour words are
 * scaled by the sum, and fog and transparency are applied to the result before it is clamped back
 * to bytes. A context in the SSE form is passed on to the other implementation at once.
 * Directional lights are worked in integers and point lights in doubles, but both end on the same
 * weight scale, so one shift by 16 applies either to a light's colour. The order of the last
 * stages matters, since transparency also fades the fog already mixed in.
 */
#include "render3d/pipeline/vertex_lighting.h"

#include <algorithm>
#include <cmath>

#include "foundation/system/processor.h"

namespace {

// On this scale 65536 adds a light's colour once, so the diffuse weight may reach 16 times the
// colour and the highlight one time.
constexpr std::int64_t kWeightLimit = 0x100000;
constexpr std::int64_t kSpecularLimit = 0x10000;

std::int64_t Round(double value) {
    return RoundDoubleToInt64(value);
}

// Zero counts as not negative on both sides, so u = 0 with c = 0 does not differ.
bool SignsDiffer(std::int64_t u, double c) {
    return (u < 0) != (c < 0);
}

// The light's weight: only from the side the surface faces; a two-sided surface is lit from both.
std::int64_t Weight(std::int64_t u, double c, bool twoSided) {
    // With u = -40 and c = 0.5 the light and the eye are both behind the surface: two-sided gives
    // 40, one-sided is clamped to 0.
    std::int64_t w = SignsDiffer(u, c) ? u : 0;
    if (u < 0 && twoSided) w = -w;
    return std::clamp<std::int64_t>(w, 0, kWeightLimit);
}

std::uint8_t Channel(std::uint32_t colour, int c) {
    return static_cast<std::uint8_t>(colour >> (8 * c));
}

struct Light {
    std::int64_t diffuse[3];
    std::int64_t specular[3];
};

}  // namespace

std::int32_t RenderLightVertices(VRenderContext* ctx, const V3DSurfaceAttribute* surface,
                                 const float* normals, const float* positions, std::uint32_t* colours,
                                 std::uint32_t count) {
    if (ctx->sseForm) {
        LightVerticesSSE(ctx, surface, normals, positions, colours, count, nullptr);
        return 0;
    }
    if (surface == nullptr || (surface->flags & kSurfaceLit) == 0) return 0;
    const bool twoSided = (surface->flags & kSurfaceOneSided) == 0;
    const std::int64_t diffuseFactor = surface->diffuseFactor;
    const std::int64_t specularFactor = surface->specularFactor;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float* normal = normals + 4 * i;
        const float* p = positions + 4 * i;
        // A vertex skipped for a zero length keeps both its colour words as they were, without fog
        // or transparency.
        const double normalLength = std::sqrt(double{normal[0]} * normal[0] + double{normal[1]} * normal[1] +
                                              double{normal[2]} * normal[2]);
        const double positionLength =
            std::sqrt(double{p[0]} * p[0] + double{p[1]} * p[1] + double{p[2]} * p[2]);
        // A vertex without a normal or at the eye has no direction to light it from.
        if (!(normalLength > 0) || !(positionLength > 0)) continue;
        double n[3], v[3];
        std::int64_t ni[3], vi[3];
        for (int k = 0; k < 3; ++k) {
            // The normal is negated because light directions point the way the light travels;
            // light falling on the front then gives a positive product.
            n[k] = -256.0 * normal[k] / normalLength;
            v[k] = 256.0 * p[k] / positionLength;
            ni[k] = Round(n[k]);
            vi[k] = Round(v[k]);
        }
        // Negative when the front of the surface faces the eye, as p runs from the eye to the
        // vertex.
        const double cosine =
            (double{normal[0]} * p[0] + double{normal[1]} * p[1] + double{normal[2]} * p[2]) /
            (normalLength * positionLength);
        Light light{};
        for (int c = 0; c < 3; ++c) light.diffuse[c] = surface->ambientLevel + ctx->ambientSum[c];

        for (std::uint32_t l = 0; l < ctx->directionalCount; ++l) {
            const VDirectionalLight& source = ctx->directionalLights[l];
            const std::int64_t dot =
                ni[0] * source.direction[0] + ni[1] * source.direction[1] + ni[2] * source.direction[2];
            // With a direction of length 256 met head on, dot is 65536; a diffuse factor of 256
            // then gives u = 65536, which adds the colour exactly once.
            const std::int64_t u = (diffuseFactor * dot) >> 8;
            const std::int64_t w = Weight(u, cosine, twoSided);
            for (int c = 0; c < 3; ++c) light.diffuse[c] += (w * source.colour[c]) >> 16;
            if (specularFactor <= 0) continue;
            std::int64_t sp = 0;
            // Reflects the direction at the surface, d - 2 (n·d) n. The normal's scale of 256
            // enters twice, so the shift by 15 is the division by 65536 together with the factor
            // 2.
            for (int k = 0; k < 3; ++k) sp += vi[k] * (source.direction[k] - ((ni[k] * dot) >> 15));
            sp >>= 8;
            // v points away from the eye, so only a negative product means light reflected towards
            // it.
            if (sp >= 0) continue;
            const std::int64_t q = std::min((sp * sp * specularFactor) >> 8, kSpecularLimit);
            for (int c = 0; c < 3; ++c) light.specular[c] += (q * source.colour[c]) >> 16;
        }
        for (std::uint32_t l = 0; l < ctx->pointCount; ++l) {
            const VPointLight& source = ctx->pointLights[l];
            double dir[3];
            for (int k = 0; k < 3; ++k) dir[k] = double{p[k]} - source.position[k];
            const double distance = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
            for (double& component : dir) component /= distance;
            const double x = n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2];
            // Falls off with the first power of distance: at a distance equal to the intensity, a
            // light met head on weighs the same as a directional one.
            const std::int64_t u =
                Round(x * (source.intensity / distance) * static_cast<double>(diffuseFactor));
            const std::int64_t w = Weight(u, cosine, twoSided);
            for (int c = 0; c < 3; ++c) light.diffuse[c] += (w * source.colour[c]) >> 16;
            if (specularFactor <= 0) continue;
            double reflected = 0;
            for (int k = 0; k < 3; ++k) reflected += v[k] * (dir[k] - n[k] * x / 32768.0);
            const std::int64_t sp = Round(reflected);
            if (sp >= 0) continue;
            const std::int64_t q = std::min((sp * sp * specularFactor) >> 8, kSpecularLimit);
            for (int c = 0; c < 3; ++c) light.specular[c] += (q * source.colour[c]) >> 16;
        }

        std::int64_t d[3], s[3];
        const std::uint32_t first = colours[2 * i];
        const std::uint32_t second = colours[2 * i + 1];
        for (int c = 0; c < 3; ++c) {
            d[c] = (Channel(first, c) * light.diffuse[c]) >> 8;
            s[c] = light.specular[c] + ((Channel(second, c) * light.diffuse[c]) >> 8);
        }
        if (ctx->fogScale != 0) {
            // g is the fog share out of 256. At g = 64 a first colour of 200 becomes 150, and a
            // second colour of 40 under fog colour 240 becomes 90.
            const std::int64_t g = Round((double{p[2]} - ctx->fogStart) * ctx->fogScale);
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
        const bool textured = (surface->flags & kSurfaceTextured) != 0;
        std::int64_t t = -1;
        if (surface->angleTransparency != 0) {
            // cosine squared is largest where the surface is seen head on, so angleTransparency
            // has its full effect there and none at the silhouette.
            t = surface->transparency + Round(cosine * cosine * surface->angleTransparency);
        } else if (surface->transparency > 0 && !textured) {
            t = surface->transparency;
        }
        if (t > 0) {
            const std::int64_t o = std::max<std::int64_t>(256 - t, 0);
            for (int c = 0; c < 3; ++c) {
                // An untextured first colour moves towards 256 rather than 0: with t = 64, 100
                // becomes 139, where a textured one becomes 75.
                d[c] = textured ? (d[c] * o) >> 8 : (((d[c] - 256) * o) >> 8) + 256;
                s[c] = (s[c] * o) >> 8;
            }
        }
        std::uint32_t outFirst = first & 0xFF000000u;
        std::uint32_t outSecond = second & 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            // Light beyond a full first colour spills into the second: 300 is stored as 255, and
            // 45 is added to the second. This must come before the clamps, which would lose it.
            s[c] += std::max<std::int64_t>(d[c] - 255, 0);
            outFirst |= static_cast<std::uint32_t>(std::clamp<std::int64_t>(d[c], 0, 255)) << (8 * c);
            outSecond |= static_cast<std::uint32_t>(std::clamp<std::int64_t>(s[c], 0, 255)) << (8 * c);
        }
        colours[2 * i] = outFirst;
        colours[2 * i + 1] = outSecond;
    }
    return 0;
}
