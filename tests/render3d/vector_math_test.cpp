/*
 * Checks the plain and the SSE vector routines against each other and against results worked out
 * by hand. A table of slot cases calls one routine of a given set on a scratch array, so one test
 * can hand copies of the same random floats to both sets and compare what comes back. The
 * parameterised tests choose a processor path through their fixture and then call the ordinary
 * functions, so their bodies run once for each path. The last test needs neither and measures the
 * SSE sine and cosine series against the standard library.
 */
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render3d/math/sprite_matrix.h"
#include "render3d/math/vector_math_routines.h"
#include "tests/render3d/processor_path.h"

namespace {

// One slot called with the same inputs through both sets; the outputs must agree within the
// slot's tolerance, relative to the largest magnitude among the inputs' and the outputs' values
// (the plain set rounds once, the SSE set after every single-precision step).
struct SlotCase {
    const char* name;
    int inputFloats;   // floats of scratch that the routine reads and writes
    int degree;        // of the results in the inputs: the tolerance scales with the inputs to it
    // Zero demands equal values, which the array bounds can meet because they only pick one of
    // their inputs and do no arithmetic.
    double tolerance;  // relative
    std::function<void(const VectorMathRoutine* set, float* data)> call;
};

// The set stores its routines under one pointer type, so the cast must name the signature the slot
// really has; the compiler cannot check it, and a wrong one makes the call undefined.
template <typename Routine>
Routine At(const VectorMathRoutine* set, VectorMathSlot slot) {
    return reinterpret_cast<Routine>(set[slot]);
}

// Scratch layout: [0..15] first operand (vector or matrix), [16..31] second, [32..47] third,
// [48] scalar, the rest arrays.
std::vector<SlotCase> SlotCases() {
    // Inputs are shaped where a random one would spoil the comparison: Vector3Divide uses |d[48]|
    // + 4, a divisor from 4 to 104, so no quotient blows up. Matrix3PreMultiplySame passes one
    // matrix as both operands, which fails if a routine overwrites elements it still has to read.
    return {
        {"Vector3Add", 32, 1, 1e-6,
         [](auto s, float* d) { At<Vector3BinaryRoutine>(s, kVector3Add)(d, d + 16); }},
        {"Vector3Subtract", 32, 1, 1e-6,
         [](auto s, float* d) { At<Vector3BinaryRoutine>(s, kVector3Subtract)(d, d + 16); }},
        {"Vector3Scale", 49, 2, 1e-6,
         [](auto s, float* d) { At<Vector3ScalarRoutine>(s, kVector3Scale)(d, d[48]); }},
        {"Vector3Divide", 49, 1, 1e-6,
         [](auto s, float* d) { At<Vector3ScalarRoutine>(s, kVector3Divide)(d, std::fabs(d[48]) + 4.0f); }},
        {"Vector3Length", 32, 1, 1e-6,
         [](auto s, float* d) { At<Vector3LengthRoutine>(s, kVector3Length)(d + 16, d); }},
        {"Vector3Cross", 32, 2, 1e-6,
         [](auto s, float* d) { At<Vector3BinaryRoutine>(s, kVector3Cross)(d, d + 16); }},
        {"Vector3Dot", 48, 2, 1e-6,
         [](auto s, float* d) { At<Vector3DotRoutine>(s, kVector3Dot)(d + 32, d, d + 16); }},
        {"Vector3Normalize", 16, 0, 1e-6,
         [](auto s, float* d) { At<Vector3UnaryRoutine>(s, kVector3Normalize)(d); }},
        {"Matrix3Add", 32, 1, 1e-6,
         [](auto s, float* d) { At<Matrix3BinaryRoutine>(s, kMatrix3Add)(d, d + 16); }},
        {"Matrix3Subtract", 32, 1, 1e-6,
         [](auto s, float* d) { At<Matrix3BinaryRoutine>(s, kMatrix3Subtract)(d, d + 16); }},
        {"Matrix3Scale", 49, 2, 1e-6,
         [](auto s, float* d) { At<Matrix3ScalarRoutine>(s, kMatrix3Scale)(d, d[48]); }},
        {"Matrix3Determinant", 32, 3, 4e-6,
         [](auto s, float* d) { At<Matrix3DeterminantRoutine>(s, kMatrix3Determinant)(d + 16, d); }},
        {"Matrix3RevolveOnX", 49, 1, 2e-6,
         [](auto s, float* d) {
             // Sine and cosine come from the same angle, so the turn keeps row lengths and the
             // result stays of degree 1 in the inputs.
             At<Matrix3RevolveRoutine>(s, kMatrix3RevolveOnX)(d, std::sin(d[48]), std::cos(d[48]));
         }},
        {"Matrix3RevolveOnY", 49, 1, 2e-6,
         [](auto s, float* d) {
             At<Matrix3RevolveRoutine>(s, kMatrix3RevolveOnY)(d, std::sin(d[48]), std::cos(d[48]));
         }},
        {"Matrix3RevolveOnZ", 49, 1, 2e-6,
         [](auto s, float* d) {
             At<Matrix3RevolveRoutine>(s, kMatrix3RevolveOnZ)(d, std::sin(d[48]), std::cos(d[48]));
         }},
        {"Matrix3RevolveToDirection", 32, 1, 4e-6,
         [](auto s, float* d) { At<Matrix3DirectionRoutine>(s, kMatrix3RevolveToDirection)(d, d + 16); }},
        {"Matrix3RevolveFromDirection", 32, 1, 4e-6,
         [](auto s, float* d) { At<Matrix3DirectionRoutine>(s, kMatrix3RevolveFromDirection)(d, d + 16); }},
        {"Matrix3MagnifyByVector", 32, 2, 1e-6,
         [](auto s, float* d) { At<Matrix3BinaryRoutine>(s, kMatrix3MagnifyByVector)(d, d + 16); }},
        {"Matrix3PreMultiply", 32, 2, 4e-6,
         [](auto s, float* d) { At<Matrix3PreMultiplyRoutine>(s, kMatrix3PreMultiply)(d, d + 16); }},
        {"Matrix3PreMultiplySame", 16, 2, 4e-6,
         [](auto s, float* d) { At<Matrix3PreMultiplyRoutine>(s, kMatrix3PreMultiply)(d, d); }},
        {"Matrix3PostMultiply", 32, 2, 4e-6,
         [](auto s, float* d) { At<Matrix3BinaryRoutine>(s, kMatrix3PostMultiply)(d, d + 16); }},
        {"Matrix3TransformVector", 32, 2, 4e-6,
         [](auto s, float* d) { At<Matrix3TransformVectorRoutine>(s, kMatrix3TransformVector)(d, d + 16); }},
        {"Matrix3TransformVectors", 48 + 7 * 4 * 2, 2, 4e-6,
         [](auto s, float* d) {
             // The destination is [48..75], the source [76..103] and the offset [16..18]. Seven
             // vectors leave a remainder after groups of two or four.
             At<Matrix3TransformVectorsRoutine>(s, kMatrix3TransformVectors)(d, d + 48, d + 48 + 28, d + 16,
                                                                             7);
         }},
        {"Vector3ArrayMinimum", 48 + 9 * 4, 1, 0,
         [](auto s, float* d) { At<Vector3ArrayBoundRoutine>(s, kVector3ArrayMinimum)(d + 32, d + 48, 9); }},
        {"Vector3ArrayMaximum", 48 + 9 * 4, 1, 0,
         [](auto s, float* d) { At<Vector3ArrayBoundRoutine>(s, kVector3ArrayMaximum)(d + 32, d + 48, 9); }},
    };
}

// The fourth float of a matrix row and of a single vector carries no meaning: the sets may differ
// there. Returns whether index i of the scratch is such a float for the case.
bool Meaningless(int i) {
    // This skips indices 3, 7 and so on up to 47. From 48 on every float is compared, including
    // the fourth of each array vector.
    return i < 48 && i % 4 == 3;
}

TEST(VectorMathSets, EverySlotAgreesBetweenThePlainAndTheSSESetOverRandomInputs) {
    std::mt19937 random(31);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    for (const SlotCase& slot : SlotCases()) {
        for (int round = 0; round < 200; ++round) {
            std::vector<float> input(128);
            // Floats past inputFloats stay zero but are compared too, so a write beyond the slot's
            // range by one set alone is noticed.
            for (int i = 0; i < slot.inputFloats; ++i) input[i] = value(random);
            // The routines write into their operands, so each set needs its own copy.
            std::vector<float> plain = input;
            std::vector<float> sse = input;
            slot.call(VectorMathPlainSet(), plain.data());
            slot.call(VectorMathSSESet(), sse.data());
            // Starting at 1 keeps the scale from dropping below 1, so small inputs do not shrink
            // the tolerance towards nothing.
            double largest = 1;
            for (float v : input) largest = std::max(largest, double{std::fabs(v)});
            // With a largest input of 100, a tolerance of 1e-6 allows 1e-6 for degree 0, 1e-4 for
            // degree 1 and 0.01 for degree 2.
            const double scale = std::pow(largest, slot.degree);
            for (int i = 0; i < 128; ++i) {
                if (Meaningless(i)) continue;
                ASSERT_NEAR(plain[i], sse[i], slot.tolerance * scale)
                    << slot.name << " round " << round << " float " << i;
            }
        }
    }
}

using Matrix = std::array<float, 12>;
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// The path is selected while the fixture is built and held as a member, so it stays in force for
// the whole test body and ends with the fixture.
class VectorMathBothSets : public ::testing::TestWithParam<ProcessorPath> {
protected:
    ScopedProcessorPath path_{GetParam()};
};

// Dividing by a zero length would give NaN. The square of 1e-30 is 1e-60, below the smallest
// float, so a length computed in single precision is zero for the tiny vector as well.
TEST_P(VectorMathBothSets, NormalisingTheZeroVectorOrATinyOneLeavesIt) {
    for (const float tiny : {0.0f, 1e-30f}) {
        float v[3] = {tiny, 0, -tiny};
        Vector3Normalize(v);
        EXPECT_EQ(v[0], tiny);
        EXPECT_EQ(v[2], -tiny);
    }
    float v[3] = {3, 0, 4};
    Vector3Normalize(v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
}

TEST_P(VectorMathBothSets, TurningTowardADirectionRunsOnlyTheStepsWhoseLengthIsAboveTheLimit) {
    struct Case {
        float direction[3];
        bool xStep;
        float xSine, xCosine;
        bool yStep;
        float ySine, yCosine;
    };
    // For (0, 1, 0) the part in the x-z plane has no length, so the step on y is left out. For (3,
    // 0, 4) both the whole and that part have length 5: the step on x has sine 0 and cosine 1, the
    // step on y has sine -3/5 and cosine 4/5.
    const Case cases[] = {
        {{0, 0, 0}, false, 0, 0, false, 0, 0},
        {{0, 1, 0}, true, -1, 0, false, 0, 0},
        {{3, 0, 4}, true, 0, 1, true, -0.6f, 0.8f},
    };
    const Matrix start = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 10, 0};
    for (const Case& c : cases) {
        Matrix turned = start;
        Matrix expected = start;
        Matrix3RevolveToDirection(turned.data(), c.direction);
        // The step on x must come before the one on y, since turns about different axes do not
        // commute.
        if (c.xStep) Matrix3RevolveOnX(expected.data(), c.xSine, c.xCosine);
        if (c.yStep) Matrix3RevolveOnY(expected.data(), c.ySine, c.yCosine);
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(turned[i], expected[i], 1e-5) << i;
        // Turning back undoes the turn.
        Matrix3RevolveFromDirection(turned.data(), c.direction);
        // The tolerance is ten times wider than above because the rounding of two turns adds up.
        // With the zero direction neither call turns anything.
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(turned[i], start[i], 1e-4) << i;
    }
}

TEST_P(VectorMathBothSets, RevolvingOnEachAxisTurnsEveryRowAsTheFormulaSays) {
    // The squares of 0.6 and 0.8 add up to 1, so they are a true sine and cosine without calling
    // either function.
    const float s = 0.6f, c = 0.8f;
    Matrix m = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    Matrix3RevolveOnZ(m.data(), s, c);
    // (x, y) becomes (x c + y s, y c − x s).
    EXPECT_FLOAT_EQ(m[0], 1 * c + 2 * s);
    // The first row (1, 2, 3) becomes (0.8 + 1.2, 1.6 - 0.6, 3) = (2, 1, 3).
    EXPECT_FLOAT_EQ(m[1], 2 * c - 1 * s);
    EXPECT_FLOAT_EQ(m[2], 3);
    m = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    Matrix3RevolveOnX(m.data(), s, c);
    // On x the sine has the opposite sign pattern: the third row (7, 8, 9) becomes (7, 6.4 - 5.4,
    // 4.8 + 7.2) = (7, 1, 12).
    EXPECT_FLOAT_EQ(m[9], 8 * c - 9 * s);
    EXPECT_FLOAT_EQ(m[10], 8 * s + 9 * c);
    EXPECT_FLOAT_EQ(m[8], 7);
}

TEST_P(VectorMathBothSets, TheInverseTimesTheMatrixIsTheIdentityAndASingularOneGivesNonFiniteValues) {
    Matrix m = {2, 1, 0, 0, 0, 3, 1, 0, 1, 0, 4, 0};
    Matrix inverse{};
    Matrix3Inverse(inverse.data(), m.data());
    // The product replaces m, which is why the loop below compares m with the identity.
    Matrix3PostMultiply(m.data(), inverse.data());
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(m[i], kIdentity[i], 1e-6) << i;

    // The second row is twice the first, so the determinant is 1(4 - 6) - 2(2 - 0) + 3(2 - 0) = 0,
    // exact in floats because all the terms are small integers. Dividing by it leaves an infinity
    // or a NaN in each of the nine elements.
    const Matrix singular = {1, 2, 3, 0, 2, 4, 6, 0, 0, 1, 1, 0};
    // Starting from 7 shows that the zero was really written.
    float det = 7;
    Matrix3Determinant(&det, singular.data());
    EXPECT_EQ(det, 0.0f);
    Matrix3Inverse(inverse.data(), singular.data());
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_FALSE(std::isfinite(inverse[i])) << i;
}

TEST_P(VectorMathBothSets, ArrayBoundsOverNoVectorLeaveTheOutputAndOverOneReturnIt) {
    float out[4] = {9, 9, 9, 9};
    const float one[4] = {-1.5f, 2, -0.0f, 77};
    Vector3ArrayMinimum(out, one, 0);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(out[3], 9);
    // For a single vector the bound is that vector, but the fourth float comes out as 0 and not as
    // the source's 77.
    Vector3ArrayMaximum(out, one, 1);
    EXPECT_EQ(out[0], -1.5f);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[3], 0);
    // By column, x holds -1, -7, 4, y holds 5, 6, -8 and z holds -3, 2, 1, so the bounds come from
    // different vectors.
    const float many[12] = {-1, 5, -3, 0, -7, 6, 2, 0, 4, -8, 1, 0};
    Vector3ArrayMinimum(out, many, 3);
    EXPECT_EQ((std::vector<float>{out[0], out[1], out[2]}), (std::vector<float>{-7, -8, -3}));
    Vector3ArrayMaximum(out, many, 3);
    EXPECT_EQ((std::vector<float>{out[0], out[1], out[2]}), (std::vector<float>{4, 6, 2}));
}

TEST_P(VectorMathBothSets, TransformingVectorArraysWritesCountVectorsWithAZeroFourthFloat) {
    // The matrix maps (x, y, z) to (-y, x, 2z). The first source vector (0, 1, 2) becomes (9, 20,
    // 34) with the offset added.
    const Matrix m = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0};
    const float offset[3] = {10, 20, 30};
    std::vector<float> src(4 * 41);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<float>(i);
    // There is room for one vector more than the largest count, so the check after the last
    // written vector stays inside the array at count 41.
    alignas(16) float dst[4 * 42];
    for (const std::uint32_t count : {0u, 1u, 3u, 41u}) {
        std::fill(std::begin(dst), std::end(dst), -5.0f);
        Matrix3TransformVectors(m.data(), dst, src.data(), offset, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const float* s = &src[4 * i];
            EXPECT_EQ(dst[4 * i], -s[1] + 10);
            EXPECT_EQ(dst[4 * i + 1], s[0] + 20);
            EXPECT_EQ(dst[4 * i + 2], 2 * s[2] + 30);
            EXPECT_EQ(dst[4 * i + 3], 0);
        }
        EXPECT_EQ(dst[4 * count], -5.0f) << count;
    }
}

TEST_P(VectorMathBothSets, TheSpriteMatrixTurnsItsAxesAndMovesTheDestinationByTheCentre) {
    float matrix[4];
    std::int32_t destination[2] = {0, 0};
    const std::int32_t centre[2] = {10, 0};
    // Flags of 0 mean degrees. The matrix takes the centre (10, 0) to (0, 10), and subtracting
    // that from the destination gives (0, -10).
    EXPECT_EQ(MakeSpriteMatrix(matrix, destination, centre, 1, 1, 90, 90, 0), 0);
    // Within the series' error at π (the y axis turns by 180 degrees).
    EXPECT_NEAR(matrix[0], 0, 1e-5);
    EXPECT_NEAR(matrix[1], 1, 1e-5);
    EXPECT_NEAR(matrix[2], -1, 1e-5);
    EXPECT_NEAR(matrix[3], 0, 1e-5);
    EXPECT_EQ(destination[0], 0);
    EXPECT_EQ(destination[1], -10);
    // In radians, with units and without a centre.
    destination[0] = 5;
    // The second angle is the one between the axes: at a right angle the matrix is just the two
    // units on its diagonal. A null centre leaves the destination at 5.
    MakeSpriteMatrix(matrix, destination, nullptr, 2, 3, 0, 1.57079637f, kSpriteMatrixRadians);
    EXPECT_NEAR(matrix[0], 2, 1e-6);
    EXPECT_NEAR(matrix[3], 3, 1e-6);
    EXPECT_EQ(destination[0], 5);
}

TEST_P(VectorMathBothSets, TheAffineMapCarriesTheSourcePointsOntoTheDestinationsAndRefusesADegenerateSource) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    for (int round = 0; round < 100; ++round) {
        float source[6], destination[6];
        for (float& v : source) v = value(random);
        for (float& v : destination) v = value(random);
        float matrix[4], offset[2];
        const float p = source[2] - source[0], q = source[3] - source[1];
        const float r = source[4] - source[0], s = source[5] - source[1];
        // This is the determinant of the source triangle's two edges. Near zero, solving for the
        // map would magnify rounding past the tolerance, so such triangles are skipped.
        if (std::fabs(p * s - q * r) < 1) continue;
        ASSERT_EQ(MakeAffineMatrixFromPoints(matrix, offset, destination, source), 0);
        float mapped[6];
        TransformPoints2D(matrix, offset, mapped, source, 3);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(mapped[i], destination[i], 2e-3) << round;
    }
    // The edges are (1, 1) and (2, 2), with determinant 1 * 2 - 1 * 2 = 0. The call must return 1
    // and leave both outputs at their 7s.
    const float collinear[6] = {0, 0, 1, 1, 2, 2};
    const float destination[6] = {0, 0, 5, 0, 0, 5};
    float matrix[4] = {7, 7, 7, 7}, offset[2] = {7, 7};
    EXPECT_EQ(MakeAffineMatrixFromPoints(matrix, offset, destination, collinear), 1);
    for (float v : matrix) EXPECT_EQ(v, 7);
    for (float v : offset) EXPECT_EQ(v, 7);
}

TEST_P(VectorMathBothSets, TransformingPointsIn2DHandlesAnOddCount) {
    const float matrix[4] = {0, 1, -1, 0};
    const float offset[2] = {100, 200};
    const float source[6] = {1, 2, 3, 4, 5, 6};
    // The trailing pair of -1 catches a routine that works on two points at a time and writes a
    // fourth one. The first point (1, 2) becomes (100 - 2, 200 + 1).
    float destination[8] = {0, 0, 0, 0, 0, 0, -1, -1};
    EXPECT_EQ(TransformPoints2D(matrix, offset, destination, source, 3), 0);
    EXPECT_EQ((std::vector<float>(destination, destination + 8)),
              (std::vector<float>{98, 201, 96, 203, 94, 205, -1, -1}));
}

// These names end up in the test names, where they must be unique; every path but kPlain maps to
// "SSE", which works while only these two are instantiated.
std::string PathName(const ::testing::TestParamInfo<ProcessorPath>& path) {
    return path.param == ProcessorPath::kPlain ? "Plain" : "SSE";
}
INSTANTIATE_TEST_SUITE_P(Sets, VectorMathBothSets,
                         ::testing::Values(ProcessorPath::kPlain, ProcessorPath::kSSE), PathName);

// The sixteen-term series is within 8e-6 of the true values over [−π, π]; past it, the reduction
// by a float 2π adds its own rounding.
TEST(VectorMathSinCos, TheSeriesAgreesWithTheTrueSineAndCosine) {
    // The range covers a little over three turns each way, so both the plain series and the
    // reduction of larger angles are measured.
    for (float angle = -20.0f; angle <= 20.0f; angle += 0.01f) {
        float series[2];
        SinCosSSE(series, angle);
        const double tolerance = std::fabs(angle) > 3.14159274f ? 1.5e-5 : 8e-6;
        // The series returns the cosine first and the sine second. Widening the angle to double
        // keeps the reference free of single-precision error.
        EXPECT_NEAR(series[0], std::cos(double{angle}), tolerance) << angle;
        EXPECT_NEAR(series[1], std::sin(double{angle}), tolerance) << angle;
    }
}

}  // namespace
