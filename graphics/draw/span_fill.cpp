/*
 * Paints a run of pixels in one row of a shape's destination, with a routine chosen once per
 * shape. PrepareSpanFiller makes the destination record, then looks at the flags and the depth:
 * blending comes first, then tone, then a plain fill. The tables and scaled colour channels it
 * leaves in the context are what the blend and tone loops read, so filler and tables must come
 * from the same preparation. The fillers take the start of the row, not of the run, and inclusive
 * columns.
 */
#include "graphics/draw/span_fill.h"

#include <algorithm>

#include "foundation/system/processor.h"
#include "graphics/tone/tone_table.h"

namespace {

void Plain32(const ImageDrawContext* ctx, std::uint8_t* row, std::int32_t left, std::int32_t right) {
    std::uint8_t bytes[4];
    // Split low byte first by shifting, so the order in memory does not depend on the machine; the
    // colour's top byte lands in the fourth byte unchanged.
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<std::uint8_t>(ctx->shapeColour >> (8 * k));
    for (std::int32_t x = left; x <= right; ++x) std::copy(bytes, bytes + 4, row + 4 * x);
}

void Plain24(const ImageDrawContext* ctx, std::uint8_t* row, std::int32_t left, std::int32_t right) {
    for (std::int32_t x = left; x <= right; ++x)
        for (int k = 0; k < 3; ++k) row[3 * x + k] = static_cast<std::uint8_t>(ctx->shapeColour >> (8 * k));
}

// Takes the low 16 bits of the colour as a finished pixel value, without converting from 24-bit
// colour.
void Plain16(const ImageDrawContext* ctx, std::uint8_t* row, std::int32_t left, std::int32_t right) {
    for (std::int32_t x = left; x <= right; ++x) {
        row[2 * x] = static_cast<std::uint8_t>(ctx->shapeColour);
        row[2 * x + 1] = static_cast<std::uint8_t>(ctx->shapeColour >> 8);
    }
}

void Plain8(const ImageDrawContext* ctx, std::uint8_t* row, std::int32_t left, std::int32_t right) {
    std::fill(row + left, row + right + 1, static_cast<std::uint8_t>(ctx->shapeColour));
}

// The colour's bit 0 into every covered bit, the leftmost pixel in the most significant bit.
void Plain1(const ImageDrawContext* ctx, std::uint8_t* row, std::int32_t left, std::int32_t right) {
    const bool set = (ctx->shapeColour & 1) != 0;
    for (std::int32_t x = left; x <= right; ++x) {
        // Column 10 is bit 0x80 >> 2 = 0x20 of byte 1.
        const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<std::uint8_t>(set ? row[x >> 3] | bit : row[x >> 3] & ~bit);
    }
}

// The sum needs its limit because the colour is not multiplied by its own alpha: with alpha 128 a
// pixel of 255 keeps 127, and a colour channel of 255 would make 382.
void BlendColour(const ImageDrawContext* ctx, std::uint8_t* pixel) {
    for (int k = 0; k < 3; ++k)
        pixel[k] =
            static_cast<std::uint8_t>(std::min(255, ctx->blendTable[pixel[k]] + ctx->shapeChannels[k]));
}

void Blend24(const ImageDrawContext* ctx, std::uint8_t* row, std::int32_t left, std::int32_t right) {
    for (std::int32_t x = left; x <= right; ++x) BlendColour(ctx, row + 3 * x);
}

// kChannels is the bytes per pixel; with 4 the fourth byte is left as it was.
template <int kChannels>
void ToneSpan(const ImageDrawContext* ctx, std::uint8_t* row, std::int32_t left, std::int32_t right) {
    for (std::int32_t x = left; x <= right; ++x)
        for (int k = 0; k < 3; ++k) row[kChannels * x + k] = ctx->toneTables[k][row[kChannels * x + k]];
}

ImageSpanFiller PlainFiller(std::uint32_t depth) {
    switch (depth) {
        case 32:
            return Plain32;
        case 24:
            return Plain24;
        case 16:
            return Plain16;
        case 8:
            return Plain8;
        case 1:
            return Plain1;
        default:
            return nullptr;
    }
}

void PrepareBlend(ImageDrawContext* ctx) {
    // Transparency 0 gives 256, which leaves the colour unchanged; 256 and above give 0, so the
    // channels are 0 and the table maps each value to itself. At 128 an alpha of 128 becomes 64,
    // keep is 192 and a pixel value of 200 becomes 150.
    const std::int32_t opacity = std::clamp(256 - ctx->shapeTransparency, 0, 256);
    for (int k = 0; k < 4; ++k)
        ctx->shapeChannels[k] =
            static_cast<std::uint8_t>((((ctx->shapeColour >> (8 * k)) & 0xFF) * opacity) >> 8);
    const std::int32_t keep = 256 - ctx->shapeChannels[3];
    for (std::int32_t v = 0; v < 256; ++v) ctx->blendTable[v] = static_cast<std::uint8_t>((v * keep) >> 8);
}

}  // namespace

void BlendSpan32Alpha(const ImageDrawContext* ctx, std::uint8_t* row, std::int32_t left, std::int32_t right) {
    for (std::int32_t x = left; x <= right; ++x) {
        BlendColour(ctx, row + 4 * x);
        // Alpha is scaled on its complement, so opaque stays opaque (table[0] is 0). With keep 192
        // an alpha of 0 becomes 255 - 191 = 64.
        row[4 * x + 3] = static_cast<std::uint8_t>(255 - ctx->blendTable[255 - row[4 * x + 3]]);
    }
}

void BlendSpan32(const ImageDrawContext* ctx, std::uint8_t* row, std::int32_t left, std::int32_t right) {
    for (std::int32_t x = left; x <= right; ++x) BlendColour(ctx, row + 4 * x);
}

bool PrepareSpanFiller(ImageDrawContext* ctx) {
    if (ImageMakeSubImage(&ctx->destination, ctx->target, nullptr) != 0) return false;
    const std::uint32_t depth = ctx->destination.bitsPerPixel;
    const bool trueColour = depth == 24 || depth == 32;
    const bool simd = (GetProcessorFlags() & kProcessorSSE2) != 0;
    std::uint32_t flags = ctx->shapeFlags;
    // Without blending the shape falls to the tone or plain branch below.
    if (!trueColour) flags &= ~kShapeBlend;
    ctx->unfilledStatus = kDrawDone;
    if ((flags & kShapeBlend) != 0) {
        PrepareBlend(ctx);
        const bool alpha = (ctx->destination.formatType & kImageFormatAlpha) != 0;
        if (depth == 24)
            ctx->spanFiller = Blend24;
        else if (alpha)
            ctx->spanFiller = simd ? BlendSpan32AlphaSse2 : BlendSpan32Alpha;
        else
            ctx->spanFiller = simd ? BlendSpan32Sse2 : BlendSpan32;
    } else if ((flags & kShapeTone) != 0) {
        // Set before the depth test: preparing still succeeds at other depths, and the refusal is
        // returned when the shape is drawn.
        ctx->unfilledStatus = kDrawRefused;
        ctx->spanFiller = nullptr;
        if (!trueColour) return true;
        for (int k = 0; k < 3; ++k) {
            const std::int32_t c = static_cast<std::int32_t>((ctx->shapeColour >> (8 * k)) & 0xFF);
            // Stretches 0..255 to 0..256, so that full intensity reaches 256: 127 stays 127, 128
            // becomes 129 and 255 becomes 256.
            ImageMakeToneTable(ctx->toneTables[k], c + (c >> 7), kToneContrast);
        }
        ctx->spanFiller = depth == 32 ? ToneSpan<4> : ToneSpan<3>;
    } else {
        ctx->spanFiller = PlainFiller(depth);
    }
    return true;
}
