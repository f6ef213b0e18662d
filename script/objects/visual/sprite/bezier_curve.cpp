// Segment lookup, evaluation by the Bernstein weights and de Casteljau splitting, written once over
// a point type: scalar curves use doubles, 2-D curves float points computed in doubles.
#include "script/objects/visual/sprite/bezier_curve.h"

#include <cassert>

namespace {

// The wide form of a 2-D point. The two operators below are all the arithmetic the templates need,
// so the same formulas serve numbers and points.
struct Point2D {
    double x;
    double y;
};

Point2D operator*(double s, Point2D p) {
    return {s * p.x, s * p.y};
}
Point2D operator+(Point2D a, Point2D b) {
    return {a.x + b.x, a.y + b.y};
}

// Widen and Narrow are the only places where the two point types differ. The scalar overloads pass
// the value through, and the point overloads change between float and double.
double Widen(double value) {
    return value;
}
Point2D Widen(VFloatPoint point) {
    return {point.x, point.y};
}
void Narrow(double value, double* out) {
    *out = value;
}
void Narrow(Point2D point, VFloatPoint* out) {
    *out = {static_cast<float>(point.x), static_cast<float>(point.y)};
}

// Weights the four points of one segment by w^3, 3vw^2, 3v^2w and v^3, which add up to 1. For the
// curve 0, 0, 1, 1 at 0.5 they are 0.125, 0.375, 0.375 and 0.125, giving 0.5.
template <typename Stored>
auto Evaluate(const std::vector<Stored>& curve, double parameter) {
    using Wide = decltype(Widen(curve[0]));
    const auto count = static_cast<std::int32_t>(curve.size());
    if (count < kBezierMinimumPoints) return Wide{};
    const std::int32_t first = FindBezierSegment(count, &parameter);
    const double v = parameter;
    const double w = 1.0 - v;
    return (w * w * w) * Widen(curve[first]) + (3.0 * v * w * w) * Widen(curve[first + 1]) +
           (3.0 * v * v * w) * Widen(curve[first + 2]) + (v * v * v) * Widen(curve[first + 3]);
}

// Interpolates neighbouring points three times over until one point, s, is left on the curve. The
// curve 0, 0, 1, 1 at 0.5 gives l1 = 0, m = 0.5, r2 = 1, then l2 = 0.25, r1 = 0.75 and s = 0.5, so
// head is 0, 0, 0.25, 0.5 and ahead is 0.5, 0.75, 1, 1. When both outputs are wanted, head must
// not be the input curve, because ahead still copies from it afterwards.
template <typename Stored>
bool Split(const std::vector<Stored>& curve, double parameter, std::vector<Stored>* head,
           std::vector<Stored>* ahead) {
    const auto count = static_cast<std::int32_t>(curve.size());
    if (count < kBezierMinimumPoints) return false;
    const std::int32_t first = FindBezierSegment(count, &parameter);
    const double v = parameter;
    const double w = 1.0 - v;
    const auto p0 = Widen(curve[first]);
    const auto p1 = Widen(curve[first + 1]);
    const auto p2 = Widen(curve[first + 2]);
    const auto p3 = Widen(curve[first + 3]);
    const auto l1 = w * p0 + v * p1;
    const auto m = w * p1 + v * p2;
    const auto r2 = w * p2 + v * p3;
    const auto l2 = w * l1 + v * m;
    const auto r1 = w * m + v * r2;
    const auto s = w * l2 + v * r1;
    const auto narrow = [](auto wide) {
        Stored out;
        Narrow(wide, &out);
        return out;
    };
    if (head != nullptr) {
        // Keeps the points up to and including the start of the split segment, then adds three.
        // With first = 3 that is 4 + 3 = 7 points, again of the form 3k + 1.
        std::vector<Stored> part(curve.begin(), curve.begin() + first + 1);
        part.push_back(narrow(l1));
        part.push_back(narrow(l2));
        part.push_back(narrow(s));
        *head = std::move(part);
    }
    if (ahead != nullptr) {
        // Both parts hold s, so they meet without a gap. The segment's old inner points are
        // replaced by r1 and r2, and its end point and all later points are copied.
        std::vector<Stored> part{narrow(s), narrow(r1), narrow(r2)};
        part.insert(part.end(), curve.begin() + first + 3, curve.end());
        *ahead = std::move(part);
    }
    return true;
}

}  // namespace

// With 7 points there are 2 segments: u = 0.75 lies past the border 0.5, so the local parameter
// becomes 2 * (0.75 - 0.5) = 0.5 and the result is 3. At u = 0.5 the first segment is chosen with
// the local parameter 1.
std::int32_t FindBezierSegment(std::int32_t count, double* parameter) {
    assert(count >= kBezierMinimumPoints);
    const std::int32_t segments = (count - 1) / 3;
    const double u = *parameter;
    // The last segment is the default, so a u above 1 lands there. Nothing is clamped: with 2
    // segments u = 1.2 becomes 1.4, and the curve is continued past its end.
    std::int32_t segment = segments - 1;
    for (std::int32_t s = 0; s < segments - 1; ++s) {
        if (u <= static_cast<double>(s + 1) / segments) {
            segment = s;
            break;
        }
    }
    *parameter = segments * (u - static_cast<double>(segment) / segments);
    return 3 * segment;
}

double EvaluateBezierCurve(const std::vector<double>& curve, double parameter) {
    return Evaluate(curve, parameter);
}

VFloatPoint EvaluateBezierCurve2D(const std::vector<VFloatPoint>& curve, double parameter) {
    VFloatPoint point;
    Narrow(Evaluate(curve, parameter), &point);
    return point;
}

bool SplitBezierCurve(const std::vector<double>& curve, double parameter, std::vector<double>* head,
                      std::vector<double>* ahead) {
    return Split(curve, parameter, head, ahead);
}

bool SplitBezierCurve2D(const std::vector<VFloatPoint>& curve, double parameter,
                        std::vector<VFloatPoint>* head, std::vector<VFloatPoint>* ahead) {
    return Split(curve, parameter, head, ahead);
}
