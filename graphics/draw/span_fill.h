// Choosing the span filler of a shape for the target's depth and the shape's flags.
#pragma once

#include "graphics/draw/draw_context.h"

// Makes the destination record and the tables, and sets the span filler and the status of
// filling without one. False when the destination record cannot be made.
bool PrepareSpanFiller(ImageDrawContext* ctx);

// The SSE2 blend filler of 32-bit destinations, with and without alpha.
void BlendSpan32AlphaSse2(const ImageDrawContext* ctx, std::uint8_t* row, std::int32_t left,
                          std::int32_t right);
void BlendSpan32Sse2(const ImageDrawContext* ctx, std::uint8_t* row, std::int32_t left, std::int32_t right);
// The scalar blend fillers they match.
void BlendSpan32Alpha(const ImageDrawContext* ctx, std::uint8_t* row, std::int32_t left, std::int32_t right);
void BlendSpan32(const ImageDrawContext* ctx, std::uint8_t* row, std::int32_t left, std::int32_t right);
