/*
 * Turns a list of light records into an ambient sum, one fog setting and two packed tables. Each
 * call releases the old tables, counts the records by kind to size new ones, then walks the
 * records again to fill them in order. The tables come from the embedded 2D context's heap, and
 * sharedLights decides whether this context may free them.
 */
#include "render3d/context/render_lights.h"

#include <algorithm>
#include <cmath>

#include "foundation/system/processor.h"

namespace {

// The 32 spare bytes keep the request above zero when count is 0, and zero filling leaves the
// unused fourth lanes and reserved fields at 0.
template <typename Record>
Record* AllocateTable(VRenderContext* ctx, std::uint32_t count) {
    return static_cast<Record*>(tzkHeapAllocate(ctx->draw.heap, count * sizeof(Record) + 32, kHeapZeroFill));
}

std::int16_t ClampLightColour(std::int64_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, 0, 0x7FFF));
}

}  // namespace

// Borrowed tables are only forgotten, since the context they were copied from still owns them.
// Clearing the flag marks the tables allocated next as this context's own.
void ReleaseLightTables(VRenderContext* ctx) {
    if (!ctx->sharedLights) {
        if (ctx->directionalLights != nullptr) tzkHeapFree(ctx->draw.heap, ctx->directionalLights, 0);
        if (ctx->pointLights != nullptr) tzkHeapFree(ctx->draw.heap, ctx->pointLights, 0);
    }
    ctx->directionalLights = nullptr;
    ctx->pointLights = nullptr;
    ctx->directionalCount = 0;
    ctx->pointCount = 0;
    ctx->sharedLights = false;
}

std::int32_t RenderSetLightEntries(VRenderContext* ctx, std::uint32_t, std::uint32_t count,
                                   const VLightRecord* lights) {
    ReleaseLightTables(ctx);
    std::fill(std::begin(ctx->ambientSum), std::end(ctx->ambientSum), 0);
    ctx->fogScale = 0;
    ctx->fogStart = 0;
    std::uint32_t directional = 0;
    std::uint32_t point = 0;
    // These tests must match the cases of the switch below, which indexes the tables by running
    // counts without a bounds check.
    for (std::uint32_t i = 0; i < count; ++i) {
        directional += lights[i].kind == kLightDirectional;
        point += lights[i].kind == kLightPoint;
    }
    ctx->directionalLights = AllocateTable<VDirectionalLight>(ctx, directional);
    ctx->pointLights = AllocateTable<VPointLight>(ctx, point);
    for (std::uint32_t i = 0; i < count; ++i) {
        const VLightRecord& light = lights[i];
        switch (light.kind) {
            case kLightFog:
                for (int c = 0; c < 3; ++c) ctx->fogColour[c] = light.colour[c];
                // For fog, intensity is the depth range: 64 gives a scale of 4. The last fog
                // record wins.
                ctx->fogScale = 256.0f / light.intensity;
                ctx->fogStart = light.fogStart;
                break;
            case kLightAmbient:
                // Sums may pass 255; sixteen bits hold 257 lights of full white.
                for (int c = 0; c < 3; ++c)
                    ctx->ambientSum[c] = static_cast<std::uint16_t>(ctx->ambientSum[c] + light.colour[c]);
                break;
            case kLightDirectional: {
                VDirectionalLight& out = ctx->directionalLights[ctx->directionalCount++];
                const double length = std::sqrt(double{light.vector[0]} * light.vector[0] +
                                                double{light.vector[1]} * light.vector[1] +
                                                double{light.vector[2]} * light.vector[2]);
                // Fixed point with 256 as one: intensity 0.5 gives level 128, so a colour byte of
                // 200 becomes 200 × 128 >> 8 = 100.
                const std::int64_t level = RoundDoubleToInt64(256.0 * light.intensity);
                // The vector (0, 3, 4) has length 5 and is stored as 0, 154, 205. A zero vector
                // gets a zero direction instead of a division by zero.
                for (int c = 0; c < 3; ++c) {
                    out.direction[c] = static_cast<std::int16_t>(
                        length > 0 ? RoundDoubleToInt64(light.vector[c] * 256.0 / length) : 0);
                    out.colour[c] = ClampLightColour((light.colour[c] * level) >> 8);
                    out.vector[c] = light.vector[c];
                }
                break;
            }
            // Colour and intensity stay separate here, unlike the directional case.
            case kLightPoint: {
                VPointLight& out = ctx->pointLights[ctx->pointCount++];
                for (int c = 0; c < 3; ++c) {
                    out.position[c] = light.vector[c];
                    out.colour[c] = light.colour[c];
                }
                out.intensity = light.intensity;
                break;
            }
            default:
                break;  // other kinds are not lights of this renderer
        }
    }
    return 0;
}
