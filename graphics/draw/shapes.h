// The shapes of the drawing context: each operation computes its spans into the context's span
// buffer and chooses the routines that fill it (slot 15) or draw its outline (slot 16). Positions
// are relative to the origin; sums that leave 32 bits are clipped like any other position.
#pragma once
#include <cstdint>

#include "graphics/draw/draw_context.h"

// Each returns 0, or 1 without a target; a null shape argument draws nothing.
std::int32_t ImageDrawLine(ImageDrawContext* ctx, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                           std::int32_t y2, std::uint32_t colour, std::int32_t transparency,
                           std::uint32_t flags);
std::int32_t ImageDrawRectangle(ImageDrawContext* ctx, const ImageRect* rect, std::uint32_t colour,
                                std::int32_t transparency, std::uint32_t flags);
// A zero vertical radius gives the single row through the centre.
std::int32_t ImageDrawEllipse(ImageDrawContext* ctx, const ImagePoint* centre, const ImageSize* radius,
                              std::uint32_t colour, std::int32_t transparency, std::uint32_t flags);
// 3 for a null point list with a non-zero count.
std::int32_t ImageDrawPolygon(ImageDrawContext* ctx, const ImagePoint* points, std::uint32_t count,
                              std::uint32_t colour, std::int32_t transparency, std::uint32_t flags);

// 0, or 1 for a tone shape on a destination other than 24 or 32 bits.
std::int32_t ImageDrawFillShape(ImageDrawContext* ctx);
std::int32_t ImageDrawFrameShape(ImageDrawContext* ctx);
