/*
 * Fills the attribute buffer for one span: transparency, colour and depth for each column, from
 * the plane functions and colour ramps in the drawing state. The span's ends and the row's q, s
 * and t must be set before a generator runs. The textured generators here are instances of one
 * template, differing in filter, coordinates, alpha use and colouring, while the colour generators
 * share a simpler loop. Two selectors turn a form's bits into a generator. The count argument is
 * ignored, since the span's own ends bound the loops.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/system/processor.h"
#include "render3d/span/span_access.h"
#include "render3d/span/span_routines.h"

namespace {

// The interpolated colour pair of the current pixel, advanced pixel by pixel from the even column
// at or left of the span's start.
class ColourRamp {
public:
    // The start colours belong to the span's left column, but the loops begin at the even column,
    // so an odd left steps back once. With left 5, start 1000 and step 40, column 4 gets 960 and
    // column 5 gets 1000.
    explicit ColourRamp(const VSpanState& span) {
        const bool odd = span.left != span.leftEven;
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < 3; ++c) {
                step_[k][c] = span.colourStep[k][c];
                value_[k][c] = span.colourStart[k][c] - (odd ? step_[k][c] : 0);
            }
    }
    // Colour k of the pair as bytes (value >> 7, held in 0..255).
    std::uint32_t Colour(int k) const {
        // Values carry 7 fraction bits: 25600 gives 200, the upper limit 32767 gives 255, and
        // negative values give 0.
        return PackChannels(value_[k][0] >> 7, value_[k][1] >> 7, value_[k][2] >> 7);
    }
    // Held to the signed 16-bit range at each step, so an overshoot sticks instead of wrapping:
    // 32760 + 40 stays 32767. The excess is lost, and a later fall starts from the limit.
    void Advance() {
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < 3; ++c) value_[k][c] = std::clamp(value_[k][c] + step_[k][c], -32768, 32767);
    }

private:
    std::int32_t value_[2][3];
    std::int32_t step_[2][3];
};

// The depth function at a column of the current row.
double ReciprocalDepthAt(const VDrawingState& state, std::int32_t x) {
    // x is the absolute target column, not an offset into the span; state.q is the row's value at
    // column 0.
    return state.q + x * state.qStepX;
}

// A pixel's depth value. Past the polygon's edges the plane's depth function can run through zero
// (toward its horizon): such a pixel lies behind the eye, and the infinite depth fails every test.
float DepthValue(double z) {
    // The comparison is false for NaN as well, so that also becomes infinite.
    return z > 0 ? static_cast<float>(z) : std::numeric_limits<float>::infinity();
}

enum class Filter { kNearest, kBilinear };
enum class Coordinates { kClamped, kRepeating };
// kIgnored leaves the pixel opaque, kUsed takes transparency from the texel's alpha, kByFlag does
// so only if the texture's alpha flag is set at run time, and kScaledByColour also multiplies it
// by the first ramp colour.
enum class TexelAlpha { kIgnored, kUsed, kByFlag, kScaledByColour };
enum class Colouring { kModulated, kCopied, kWithCompanion };

// Masking also repeats negative values: with mask 63, −1 becomes 63 and 64 becomes 0. It needs a
// mask one below a power of two. Clamping the same values to size 64 gives 0 and 63.
std::int32_t Wrap(std::int32_t value, std::int32_t mask, std::int32_t size, Coordinates coordinates) {
    if (coordinates == Coordinates::kRepeating) return value & mask;
    return std::clamp(value, 0, size - 1);
}

// No bounds check: u and v must already be wrapped or clamped.
std::uint32_t TexelAt(const VTextureState& texture, std::int32_t u, std::int32_t v) {
    return reinterpret_cast<const std::uint32_t*>(texture.rowTable[v])[u];
}

// The negated test also sends NaN to −32768, which would otherwise reach the integer cast. Ties go
// to even in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
std::int32_t Saturate16(double value) {
    if (!(value > -32768.0)) return -32768;
    return value < 32767.0 ? static_cast<std::int32_t>(std::nearbyint(value)) : 32767;
}

// a + ((b − a) × 2 × f) >> 16 per byte, f a 15-bit fraction.
std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::int32_t f) {
    // Works on all four bytes, alpha included. Each result stays between its two inputs, so no
    // byte spills into the next. From 0 to 200, f = 16384 gives 100, while the largest f, 32767,
    // gives 199: b itself is never quite reached.
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const std::int32_t ca = ChannelOf(a, c);
        const std::int32_t cb = ChannelOf(b, c);
        out |= static_cast<std::uint32_t>(ca + (((cb - ca) * 2 * f) >> 16)) << (8 * c);
    }
    return out;
}

std::uint32_t Sample(const VTextureState& texture, double u, double v, Filter filter,
                     Coordinates coordinates) {
    const std::int32_t width = texture.description.width;
    const std::int32_t height = texture.description.height;
    if (filter == Filter::kNearest) {
        // Rounded before wrapping, so 63.6 in a texture 64 wide becomes 64, then column 0 when
        // repeating or 63 when clamped.
        const std::int32_t iu = Wrap(Saturate16(u), texture.widthMask, width, coordinates);
        const std::int32_t iv = Wrap(Saturate16(v), texture.heightMask, height, coordinates);
        return TexelAt(texture, iu, iv);
    }
    // 16.16 coordinates; the fractions halved to 15 bits weight the four neighbours.
    const double fu = std::clamp(u * 65536.0, -2147483648.0, 2147483647.0);
    const double fv = std::clamp(v * 65536.0, -2147483648.0, 2147483647.0);
    // Floor keeps the fraction positive left of zero: u = −0.25 becomes −16384, which splits into
    // column −1 and fraction 49152, three quarters of the way to column 0.
    const auto fixedU = static_cast<std::int32_t>(std::floor(fu));
    const auto fixedV = static_cast<std::int32_t>(std::floor(fv));
    const std::int32_t u0 = Wrap(fixedU >> 16, texture.widthMask, width, coordinates);
    // Each neighbour is wrapped on its own, so past the last column the blend runs into column 0
    // when repeating, or into the last column again when clamped.
    const std::int32_t u1 = Wrap((fixedU >> 16) + 1, texture.widthMask, width, coordinates);
    const std::int32_t v0 = Wrap(fixedV >> 16, texture.heightMask, height, coordinates);
    const std::int32_t v1 = Wrap((fixedV >> 16) + 1, texture.heightMask, height, coordinates);
    const std::int32_t weightU = (fixedU & 0xFFFF) >> 1;
    const std::int32_t weightV = (fixedV & 0xFFFF) >> 1;
    const std::uint32_t top = Lerp(TexelAt(texture, u0, v0), TexelAt(texture, u1, v0), weightU);
    const std::uint32_t bottom = Lerp(TexelAt(texture, u0, v1), TexelAt(texture, u1, v1), weightU);
    return Lerp(top, bottom, weightV);
}

// texel × factor / 256 + added per channel (added weighted by weight / 256), saturated; a white
// factor adds the texel whole.
std::uint32_t Modulate(std::uint32_t texel, std::uint32_t factor, std::uint32_t added, std::int32_t weight,
                       bool whitePath = true) {
    // 255 × 255 >> 8 is 254, so without this path a white factor would darken the texel slightly.
    // The SSE forms turn it off and keep that loss.
    const bool white = whitePath && (factor & 0xFFFFFF) == 0xFFFFFF;
    std::int32_t channels[3];
    for (int c = 0; c < 3; ++c) {
        const std::int32_t t = ChannelOf(texel, c);
        channels[c] = (white ? t : (t * ChannelOf(factor, c)) >> 8) + ((ChannelOf(added, c) * weight) >> 8);
    }
    return PackChannels(channels[0], channels[1], channels[2]);
}

// base + layer × weight / 256 per channel, saturated.
std::uint32_t AddWeighted(std::uint32_t base, std::uint32_t layer, std::int32_t weight) {
    std::int32_t channels[3];
    for (int c = 0; c < 3; ++c) channels[c] = ChannelOf(base, c) + ((ChannelOf(layer, c) * weight) >> 8);
    return PackChannels(channels[0], channels[1], channels[2]);
}

// kSSE: the SSE form's modulation, which has no white fast path and weights the added colour by
// the texel's alpha where alpha is used.
template <Filter kFilter, Coordinates kCoordinates, TexelAlpha kAlpha, Colouring kColouring,
          bool kSSE = false>
void TextureSpan(VRenderContext* ctx, std::int32_t) {
    VDrawingState& state = ctx->drawing;
    const VSpanState& span = state.span;
    const VTextureState& texture = state.texture;
    ColourRamp ramp(span);
    // For kByFlag this is decided once per span; the other modes are fixed at compile time.
    const bool alphaUsed = kAlpha == TexelAlpha::kUsed || kAlpha == TexelAlpha::kScaledByColour ||
                           (kAlpha == TexelAlpha::kByFlag && texture.alpha);
    // Covers whole column pairs and so writes past the right end: left 5 and right 8 fill columns
    // 4 to 9, right 9 fills up to 11. The ramp must advance for each column, including those
    // outside the span.
    for (std::int32_t x = span.leftEven; x < span.pairEnd; ++x, ramp.Advance()) {
        const double q = ReciprocalDepthAt(state, x);
        const double w = 1.0 / q;
        // s and t are linear across the screen, and multiplying by 1 / q makes them perspective
        // correct. VRowSamplerSSE2 does these operations in the same order to match bit for bit,
        // so change both together.
        const double u = (state.s + x * state.sStepX) * state.axisReciprocal * w;
        const double v = (state.t + x * state.tStepX) * state.axisReciprocal * w;
        const std::uint32_t texel = Sample(texture, u, v, kFilter, kCoordinates);
        const std::int32_t alpha = ChannelOf(texel, 3);
        const std::uint32_t factor = ramp.Colour(0);
        const std::uint32_t added = ramp.Colour(1);
        const AttributeSlot a = AttributeAt(ctx, x);
        a.depth() = DepthValue(state.depthConstant * w);
        // Inverted alpha copied into three channels: alpha 200 gives 55 in each, and 255 gives 0,
        // opaque.
        std::uint32_t transparency = alphaUsed ? static_cast<std::uint32_t>(255 - alpha) * 0x010101u : 0;
        std::uint32_t colour;
        if constexpr (kColouring == Colouring::kCopied) {
            colour = texel & 0x00FFFFFF;
        } else if constexpr (kColouring == Colouring::kWithCompanion) {
            const VTextureState& layer = state.companion;
            // Uses the main texture's u and v but the companion's own masks, so each repeats at
            // its own size.
            const std::uint32_t layerTexel =
                TexelAt(layer, Saturate16(u) & layer.widthMask, Saturate16(v) & layer.heightMask);
            colour =
                AddWeighted(Modulate(texel, factor, added, 256, !kSSE), layerTexel, state.companionWeight);
            transparency = 0;
        } else if constexpr (kSSE || kFilter == Filter::kBilinear) {
            // Premultiplied texels: the added colour counts as far as the texel covers.
            colour = Modulate(texel, factor, added, alphaUsed ? alpha : 256, !kSSE);
        } else {
            // Here the added colour counts in full, whatever the texel's alpha.
            colour = Modulate(texel, factor, added, 256);
        }
        if constexpr (kAlpha == TexelAlpha::kScaledByColour) {
            // A white factor keeps the plain inverted alpha, because the shift would lower it: 255
            // × 55 >> 8 is 54. Otherwise each channel scales separately: factor 128 with alpha 55
            // gives 128 × 200 >> 8 = 100.
            if ((factor & 0xFFFFFF) != 0xFFFFFF) {
                const std::int32_t scaled[3] = {(ChannelOf(factor, 0) * (255 - alpha)) >> 8,
                                                (ChannelOf(factor, 1) * (255 - alpha)) >> 8,
                                                (ChannelOf(factor, 2) * (255 - alpha)) >> 8};
                transparency = PackChannels(scaled[0], scaled[1], scaled[2]);
            }
        }
        a.transparency() = transparency;
        a.colour() = colour;
    }
}

}  // namespace

namespace {

// T from the first colour, C from the second; the depth at column x plus offset.
void ColourSpan(VRenderContext* ctx, double offset) {
    VDrawingState& state = ctx->drawing;
    const VSpanState& span = state.span;
    ColourRamp ramp(span);
    for (std::int32_t x = span.leftEven; x < span.pairEnd; ++x, ramp.Advance()) {
        const AttributeSlot a = AttributeAt(ctx, x);
        a.transparency() = ramp.Colour(0);
        a.colour() = ramp.Colour(1);
        // The offset moves only the depth sample; the colours stay at the column itself.
        a.depth() = DepthValue(state.depthConstant / (state.q + (x + offset) * state.qStepX));
    }
}

}  // namespace

void SpanColorsFPU(VRenderContext* ctx, std::int32_t) {
    ColourSpan(ctx, 0.0);
}

// Takes depth half a column further right than the FPU form, at 10.5 for column 10, so the two
// store different depths on a sloping plane.
void SpanColorsSSE(VRenderContext* ctx, std::int32_t) {
    ColourSpan(ctx, 0.5);
}

namespace {

template <Filter kFilter, Coordinates kCoordinates>
void PlainSpan(VRenderContext* ctx, std::int32_t count) {
    TextureSpan<kFilter, kCoordinates, TexelAlpha::kByFlag, Colouring::kCopied, true>(ctx, count);
}

template <Filter kFilter, Coordinates kCoordinates, TexelAlpha kAlpha>
void LitSpan(VRenderContext* ctx, std::int32_t count) {
    TextureSpan<kFilter, kCoordinates, kAlpha, Colouring::kModulated, true>(ctx, count);
}

void LitLayerSpan(VRenderContext* ctx, std::int32_t count) {
    TextureSpan<Filter::kNearest, Coordinates::kRepeating, TexelAlpha::kIgnored, Colouring::kWithCompanion,
                true>(ctx, count);
}

// Indexed by form: bit 0 selects bilinear, bit 1 repeating. The order of the entries must keep to
// that.
constexpr SpanGenerator kPlainMembers[4] = {
    PlainSpan<Filter::kNearest, Coordinates::kClamped>,
    PlainSpan<Filter::kBilinear, Coordinates::kClamped>,
    PlainSpan<Filter::kNearest, Coordinates::kRepeating>,
    PlainSpan<Filter::kBilinear, Coordinates::kRepeating>,
};
// Same two low bits, with bit 2 for texel alpha: form 6 is nearest, repeating, with alpha.
constexpr SpanGenerator kLitMembers[8] = {
    LitSpan<Filter::kNearest, Coordinates::kClamped, TexelAlpha::kIgnored>,
    LitSpan<Filter::kBilinear, Coordinates::kClamped, TexelAlpha::kIgnored>,
    LitSpan<Filter::kNearest, Coordinates::kRepeating, TexelAlpha::kIgnored>,
    LitSpan<Filter::kBilinear, Coordinates::kRepeating, TexelAlpha::kIgnored>,
    LitSpan<Filter::kNearest, Coordinates::kClamped, TexelAlpha::kUsed>,
    LitSpan<Filter::kBilinear, Coordinates::kClamped, TexelAlpha::kUsed>,
    LitSpan<Filter::kNearest, Coordinates::kRepeating, TexelAlpha::kUsed>,
    LitSpan<Filter::kBilinear, Coordinates::kRepeating, TexelAlpha::kUsed>,
};

}  // namespace

// Only the nearest clamped form has an SSE2 version; without that processor flag it falls back to
// the table.
SpanGenerator SpanTexturePlainSSE(int form) {
    if ((form & 3) == 0 && (GetProcessorFlags() & kProcessorSSE2) != 0) return SpanTextureNearestSSE2;
    return kPlainMembers[form & 3];
}

// Form 10 gets the companion, and so does 11 despite its bilinear bit. Forms 9 and 14 fail the
// test, lose bit 3 and use entries 1 and 6.
SpanGenerator SpanTextureLitSSE(int form) {
    // The companion is added only over repeating coordinates of a texture without alpha, and always
    // sampled nearest.
    if ((form & 8) != 0 && (form & 2) != 0 && (form & 4) == 0) return LitLayerSpan;
    return kLitMembers[form & 7];
}

void SpanTextureLitFPU(VRenderContext* ctx, std::int32_t count) {
    TextureSpan<Filter::kNearest, Coordinates::kClamped, TexelAlpha::kIgnored, Colouring::kModulated>(ctx,
                                                                                                      count);
}
void SpanTextureCopyFPU(VRenderContext* ctx, std::int32_t count) {
    TextureSpan<Filter::kNearest, Coordinates::kClamped, TexelAlpha::kByFlag, Colouring::kCopied>(ctx, count);
}
void SpanTextureAlphaFPU(VRenderContext* ctx, std::int32_t count) {
    TextureSpan<Filter::kNearest, Coordinates::kClamped, TexelAlpha::kUsed, Colouring::kModulated>(ctx,
                                                                                                   count);
}
void SpanTextureWrapFPU(VRenderContext* ctx, std::int32_t count) {
    TextureSpan<Filter::kNearest, Coordinates::kRepeating, TexelAlpha::kIgnored, Colouring::kModulated>(
        ctx, count);
}
// Unlike the clamped alpha form, its transparency follows the interpolated colour too.
void SpanTextureWrapAlphaFPU(VRenderContext* ctx, std::int32_t count) {
    TextureSpan<Filter::kNearest, Coordinates::kRepeating, TexelAlpha::kScaledByColour,
                Colouring::kModulated>(ctx, count);
}
void SpanTextureWrapLayerFPU(VRenderContext* ctx, std::int32_t count) {
    TextureSpan<Filter::kNearest, Coordinates::kRepeating, TexelAlpha::kIgnored, Colouring::kWithCompanion>(
        ctx, count);
}
// Not an SSE form, so it has the white path, yet it weights the added colour by alpha when the
// texture's flag is set.
void SpanTextureBilinear(VRenderContext* ctx, std::int32_t count) {
    TextureSpan<Filter::kBilinear, Coordinates::kClamped, TexelAlpha::kByFlag, Colouring::kModulated>(ctx,
                                                                                                      count);
}
void SpanTextureBilinearWrap(VRenderContext* ctx, std::int32_t count) {
    TextureSpan<Filter::kBilinear, Coordinates::kRepeating, TexelAlpha::kByFlag, Colouring::kModulated>(
        ctx, count);
}
