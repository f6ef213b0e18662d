// The polygon clipper: a polygon with floating-point vertices, clipped to a rectangle, as one
// horizontal span per row, with two optional per-vertex attributes interpolated along its edges.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"

// One row's span: both ends as 16.16 positions, with the attributes at each end.
struct ImageSpan {
    std::int32_t left;
    std::uint32_t leftFraction;  // 0..0xFFFF
    std::int32_t right;
    std::uint32_t rightFraction;
    std::uint8_t leftAttributes[8];
    std::uint8_t rightAttributes[8];
    std::int16_t leftVector[4];  // component × 16384
    std::int16_t rightVector[4];
};
static_assert(sizeof(ImageSpan) == 48);

// A span buffer: the first and the last row, then one record per row from first to last.
struct ImageSpanHeader {
    std::int32_t firstRow;
    std::int32_t lastRow;
};
constexpr std::int64_t kSpanHeaderSize = sizeof(ImageSpanHeader);

inline ImageSpanHeader* SpanHeader(void* buffer) {
    return static_cast<ImageSpanHeader*>(buffer);
}
inline ImageSpan* SpanRecords(void* buffer) {
    return reinterpret_cast<ImageSpan*>(static_cast<std::uint8_t*>(buffer) + kSpanHeaderSize);
}
// Bytes of a buffer that holds the spans of any polygon clipped to a rectangle of that height.
inline std::int64_t SpanBufferSize(std::int64_t clipHeight) {
    return kSpanHeaderSize + (clipHeight + 1) * static_cast<std::int64_t>(sizeof(ImageSpan));
}

// count (x, y) pairs; attributes: 8 bytes per vertex or null; vectors: 4 floats per vertex or
// null, each divided by the length of its first three components. The polygon is walked as two
// chains from its top vertex, so a concave one gives the region between them. The spans, or null
// when nothing remains (count below 3, no buffer or clip, a coordinate that is not finite, or no
// row inside the clip). Vectors are interpolated only when the processor flags have SSE.
void* ImageClipPolygon(void* spans, const ImageRect* clip, std::uint32_t count, const float* points,
                       const std::uint8_t* attributes, const float* vectors);

// The same with the form given: the plain form leaves the vector words of the records alone.
enum class ClipForm { kPlain, kVector };
void* ImageClipPolygonAs(void* spans, const ImageRect* clip, std::uint32_t count, const float* points,
                         const std::uint8_t* attributes, const float* vectors, ClipForm form);
