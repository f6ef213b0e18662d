/*
 * Builds 2 × 2 matrices for placing sprites, from angles and scales or from three point pairs, and
 * applies them to lists of points. The matrices share one layout: x' = m0 x + m2 y and y' = m1 x +
 * m3 y, with any offset added afterwards, so the first two floats are the image of the x unit and
 * the last two that of the y unit. Each operation asks the processor whether SSE is present and
 * takes a single-precision or a double-precision path, so the last digits can differ between
 * machines.
 */
#include "render3d/math/sprite_matrix.h"

#include <immintrin.h>

#include <cmath>

#include "foundation/system/processor.h"

namespace {

bool UseSSE() {
    return (GetProcessorFlags() & kProcessorSSE) != 0;
}

constexpr float kDegree = 0.0174532924f;
constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 6.28318548f;
// Below this the source triangle has no area to map from.
constexpr float kDegenerateDeterminant = 1.52587890625e-05f;

// 1/n! for n = 0 .. 15, grouped by n mod 4.
constexpr float kReciprocalFactorials[16] = {
    1.0f,
    1.0f,
    0.5f,
    1.66666672e-01f,
    4.16666679e-02f,
    8.33333377e-03f,
    1.38888892e-03f,
    1.98412701e-04f,
    2.48015876e-05f,
    2.75573188e-06f,
    2.75573188e-07f,
    2.50521079e-08f,
    2.08767570e-09f,
    1.60590444e-10f,
    1.14707454e-11f,
    7.64716373e-13f,
};

// The cosine goes first and the sine second; both versions keep this order, and the matrix code
// relies on it.
void SinCosPlain(float* out, float angle) {
    out[0] = static_cast<float>(std::cos(double{angle}));
    out[1] = static_cast<float>(std::sin(double{angle}));
}

}  // namespace

// Sums the power series up to the fifteenth power, with four terms handled per step.
void SinCosSSE(float* out, float angle) {
    float a = angle;
    // Takes off the nearest whole number of turns, leaving about -π to π: 7.0 loses one turn and
    // becomes 0.717. The series needs this, because its dropped terms grow quickly with the angle;
    // at π the first one missing from the cosine is about 4e-6.
    if (a > kPi || a < -kPi) a -= std::nearbyint(a / kTwoPi) * kTwoPi;
    // Four partial sums S_i of a^(4j+i)/(4j+i)!, j = 0..3, in the lanes of one register.
    const __m128 a1 = _mm_set_ps(a * a * a, a * a, a, 1.0f);
    // Multiplying every lane by a to the fourth moves it to its next term, so lane 0 runs through
    // powers 0, 4, 8, 12 and lane 1 through 1, 5, 9, 13.
    const float a4 = a * a * a * a;
    __m128 power = a1;
    __m128 sums = _mm_setzero_ps();
    for (int j = 0; j < 4; ++j) {
        sums = _mm_add_ps(sums, _mm_mul_ps(power, _mm_loadu_ps(kReciprocalFactorials + 4 * j)));
        power = _mm_mul_ps(power, _mm_set1_ps(a4));
    }
    alignas(16) float s[4];
    _mm_store_ps(s, sums);
    // The alternating signs of both series are applied only here: cosine adds powers 0, 4, 8, 12
    // and subtracts 2, 6, 10, 14, while sine does the same with the odd powers.
    out[0] = s[0] - s[2];
    out[1] = s[1] - s[3];
}

void SinCos(float* out, float angle) {
    if (UseSSE()) {
        SinCosSSE(out, angle);
    } else {
        SinCosPlain(out, angle);
    }
}

// The y axis points at revolveAngle + crossingAngle, so a crossing of 90 degrees gives a plain
// rotation and other values skew the sprite. Angles are in degrees unless the radians flag is set.
std::int32_t MakeSpriteMatrix(float* matrix, std::int32_t* destination, const std::int32_t* centre,
                              float horizontalUnit, float verticalUnit, float revolveAngle,
                              float crossingAngle, std::uint32_t flags) {
    float r = revolveAngle;
    float c = crossingAngle;
    if ((flags & kSpriteMatrixRadians) == 0) {
        r *= kDegree;
        c *= kDegree;
    }
    float xAxis[2];
    float yAxis[2];
    const bool sse = UseSSE();
    (sse ? SinCosSSE : SinCosPlain)(xAxis, r);
    (sse ? SinCosSSE : SinCosPlain)(yAxis, r + c);
    matrix[0] = horizontalUnit * xAxis[0];
    matrix[1] = horizontalUnit * xAxis[1];
    matrix[2] = verticalUnit * yAxis[0];
    matrix[3] = verticalUnit * yAxis[1];
    // Moves destination in place so that the sprite's centre lands on the point first given. With
    // unit scales, a revolve of 90 and a crossing of 90 degrees, the matrix is about 0, 1, -1, 0;
    // centre (8, 4) then turns destination (100, 50) into (104, 42). Without a centre, destination
    // is not touched.
    if (centre != nullptr) {
        const double cx = centre[0];
        const double cy = centre[1];
        if (sse) {
            const float fx = static_cast<float>(cx);
            const float fy = static_cast<float>(cy);
            destination[0] =
                static_cast<std::int32_t>(std::lrint(destination[0] - (matrix[0] * fx + matrix[2] * fy)));
            destination[1] =
                static_cast<std::int32_t>(std::lrint(destination[1] - (matrix[1] * fx + matrix[3] * fy)));
        } else {
            destination[0] =
                static_cast<std::int32_t>(std::lrint(destination[0] - (matrix[0] * cx + matrix[2] * cy)));
            destination[1] =
                static_cast<std::int32_t>(std::lrint(destination[1] - (matrix[1] * cx + matrix[3] * cy)));
        }
    }
    return 0;
}

// Finds the matrix and offset that carry three source points onto three destination points. It
// works on the two edges leaving point 0, which removes the offset from the equations, and solves
// them by Cramer's rule. Source (0,0), (10,0), (0,10) onto (5,5), (25,5), (5,35) has det 100 and
// gives the matrix 2, 0, 0, 3 with offset (5, 5).
std::int32_t MakeAffineMatrixFromPoints(float* matrix, float* offset, const float* destination,
                                        const float* source) {
    // Both paths compute in single precision; the plain one keeps its intermediate values in double.
    const double p = double{source[2]} - source[0];
    const double q = double{source[3]} - source[1];
    const double r = double{source[4]} - source[0];
    const double s = double{source[5]} - source[1];
    const double e = double{destination[2]} - destination[0];
    const double f = double{destination[3]} - destination[1];
    const double g = double{destination[4]} - destination[0];
    const double h = double{destination[5]} - destination[1];
    const double det = UseSSE() ? double{static_cast<float>(p) * static_cast<float>(s) -
                                         static_cast<float>(q) * static_cast<float>(r)}
                                : p * s - q * r;
    // Written as a negated comparison so that a NaN determinant is refused too. On this return
    // neither matrix nor offset has been written.
    if (!(std::fabs(det) >= kDegenerateDeterminant)) return 1;
    const float a = static_cast<float>((e * s - g * q) / det);
    const float b = static_cast<float>((f * s - h * q) / det);
    const float c = static_cast<float>((g * p - e * r) / det);
    const float d = static_cast<float>((h * p - f * r) / det);
    matrix[0] = a;
    matrix[1] = b;
    matrix[2] = c;
    matrix[3] = d;
    // The offset is worked out from the already rounded coefficients, so that point 0 meets its
    // target with the matrix as stored.
    offset[0] = static_cast<float>(destination[0] - (double{a} * source[0] + double{c} * source[1]));
    offset[1] = static_cast<float>(destination[1] - (double{b} * source[0] + double{d} * source[1]));
    return 0;
}

// Destination may be the same array as source, since each step reads its points before writing
// them; arrays that overlap at a shift would not work.
std::int32_t TransformPoints2D(const float* matrix, const float* offset, float* destination,
                               const float* source, std::uint32_t count) {
    if (UseSSE()) {
        // Two points per step: (x0, y0, x1, y1) → (a x + c y + ox, b x + d y + oy) per point.
        const __m128 ab = _mm_set_ps(matrix[1], matrix[0], matrix[1], matrix[0]);
        const __m128 cd = _mm_set_ps(matrix[3], matrix[2], matrix[3], matrix[2]);
        const __m128 add = _mm_set_ps(offset[1], offset[0], offset[1], offset[0]);
        std::uint32_t i = 0;
        for (; i + 2 <= count; i += 2) {
            const __m128 points = _mm_loadu_ps(source + 2 * i);
            // Doubles each coordinate to line up with the a, b and c, d lanes: xs is x0, x0, x1,
            // x1 and ys is y0, y0, y1, y1.
            const __m128 xs = _mm_shuffle_ps(points, points, _MM_SHUFFLE(2, 2, 0, 0));
            const __m128 ys = _mm_shuffle_ps(points, points, _MM_SHUFFLE(3, 3, 1, 1));
            _mm_storeu_ps(destination + 2 * i,
                          _mm_add_ps(_mm_add_ps(_mm_mul_ps(ab, xs), _mm_mul_ps(cd, ys)), add));
        }
        // An odd count leaves one point, done alone because a four-float load would run past the
        // end of the array.
        if (i < count) {
            const float x = source[2 * i];
            const float y = source[2 * i + 1];
            destination[2 * i] = matrix[0] * x + matrix[2] * y + offset[0];
            destination[2 * i + 1] = matrix[1] * x + matrix[3] * y + offset[1];
        }
        return 0;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // Doubles here carry the whole sum in double precision, rounded once on storing.
        const double x = source[2 * i];
        const double y = source[2 * i + 1];
        destination[2 * i] = static_cast<float>(matrix[0] * x + matrix[2] * y + offset[0]);
        destination[2 * i + 1] = static_cast<float>(matrix[1] * x + matrix[3] * y + offset[1]);
    }
    return 0;
}
