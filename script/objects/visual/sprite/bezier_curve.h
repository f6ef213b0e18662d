// Cubic Bezier curves of 3k + 1 control points: k segments of four points each, the last point of
// one segment being the first of the next. A global parameter u in 0..1 runs over the whole curve,
// each segment taking an equal share of it. Shared by the sprite activation and the 3-D joint and
// pose animations.
#pragma once
#include <cstdint>
#include <vector>

#include "script/objects/visual/resource/volume_envelope.h"

// Fewer control points make no segment: such a curve evaluates to 0 and cannot be split.
inline constexpr std::int32_t kBezierMinimumPoints = 4;

// The index of the first control point of the segment that holds the global parameter in a curve
// of count points (at least kBezierMinimumPoints); the parameter becomes the local one of that
// segment. A parameter on a segment border belongs to the earlier segment.
std::int32_t FindBezierSegment(std::int32_t count, double* parameter);

// The curve's value at the global parameter, computed in doubles; 0 in every component for a curve
// of fewer than kBezierMinimumPoints points.
double EvaluateBezierCurve(const std::vector<double>& curve, double parameter);
VFloatPoint EvaluateBezierCurve2D(const std::vector<VFloatPoint>& curve, double parameter);

// Splits the curve at the global parameter into the part up to that point (head) and the part
// from it on (ahead), both again curves of 3k + 1 points; false, both outputs untouched, for a
// curve of fewer than kBezierMinimumPoints points. Either output may be null.
bool SplitBezierCurve(const std::vector<double>& curve, double parameter, std::vector<double>* head,
                      std::vector<double>* ahead);
bool SplitBezierCurve2D(const std::vector<VFloatPoint>& curve, double parameter,
                        std::vector<VFloatPoint>* head, std::vector<VFloatPoint>* ahead);
