// The volume curve of an envelope: control points joined into cubic Bezier segments of four
// points each (the last point of one segment is the first of the next), walked by progress.
#pragma once
#include <cstdint>

// One control point: x is the left volume, y the right one.
struct VFloatPoint {
    float x;
    float y;
};

// Progress runs from 0 to this at the envelope's end.
inline constexpr std::int32_t kEnvelopeFullProgress = 0x10000;
// Fewer points make no segment.
inline constexpr std::int32_t kEnvelopeMinimumPoints = 4;

// The number of whole segments that count points make; points after the last segment are unused.
std::int32_t CountEnvelopeSegments(std::int32_t count);
// The curve's point at the progress (0 to kEnvelopeFullProgress); count must be at least
// kEnvelopeMinimumPoints. Weights are computed in double precision, each weighted point is rounded
// to floats and the four are summed in floats.
VFloatPoint EvaluateVolumeEnvelope(const VFloatPoint* points, std::int32_t count, std::int32_t progress);
