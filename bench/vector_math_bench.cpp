// The vector-math routines per second through both sets (the plain double-precision set and the
// SSE set), beside the plain single-precision C++ a user would write instead.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "render3d/math/vector_math_routines.h"

namespace {

// Four benchmarks time one vector or matrix operation each, with the implementation chosen by the
// benchmark argument: a routine fetched from a table by slot, or a loop written out in place. They
// draw on one shared, read-only block of random input, and those that work in place copy it first.
// Vectors take four floats and matrices twelve, as three rows of four, of which the loops here
// read the first three columns. After the run, PrintRatios finds the rates by benchmark name and
// divides them.
constexpr std::uint32_t kCount = 1024;

struct Data {
    std::vector<float> vectors = std::vector<float>(4 * kCount);
    std::vector<float> results = std::vector<float>(4 * kCount);
    std::vector<float> matrices = std::vector<float>(12 * 64);
    Data() {
        // The fixed seed gives the three variants of a benchmark the same numbers to work on.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> value(-10.0f, 10.0f);
        for (float& v : vectors) v = value(random);
        for (float& v : matrices) v = value(random);
    }
};
const Data& Inputs() {
    // Built at the first call and kept for the rest of the run. It is const because the benchmarks
    // share it; one that changes its data must take a copy.
    static const Data data;
    return data;
}

const VectorMathRoutine* SetOf(int set) {
    // Any value but 0 selects the SSE set, so callers must handle set 2, the written-out loop,
    // before they come here.
    return set == 0 ? VectorMathPlainSet() : VectorMathSSESet();
}

template <typename Routine>
Routine From(int set, VectorMathSlot slot) {
    // The table entry is cast to the type the caller names, and the compiler cannot check it:
    // Routine must match the real signature of the slot. The lookup is repeated at each call, so
    // benchmarks that call once per vector or matrix time it as well.
    return reinterpret_cast<Routine>(SetOf(set)[slot]);
}

// Vectors transformed per second: slot 24 over 1024 vectors, or the naive loop (set 2).
void BM_TransformVectors(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0));
    const Data& in = Inputs();
    std::vector<float> out(4 * kCount);
    const float offset[3] = {1, 2, 3};
    const float* m = in.matrices.data();
    for (auto _ : state) {
        if (set < 2) {
            // One call handles the whole batch of 1024 vectors, so the lookup and the indirect
            // call are spread over all of them.
            From<Matrix3TransformVectorsRoutine>(set, kMatrix3TransformVectors)(
                m, out.data(), in.vectors.data(), offset, kCount);
        } else {
            for (std::uint32_t i = 0; i < kCount; ++i) {
                const float* s = &in.vectors[4 * i];
                float* d = &out[4 * i];
                for (int r = 0; r < 3; ++r)
                    d[r] = m[4 * r] * s[0] + m[4 * r + 1] * s[1] + m[4 * r + 2] * s[2] + offset[r];
                d[3] = 0;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// Vectors normalised per second (slot 8).
void BM_Normalize(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0));
    // A copy, because the vectors are normalised in place and carried from round to round.
    std::vector<float> work = Inputs().vectors;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kCount; ++i) {
            float* v = &work[4 * i];
            if (set < 2) {
                From<Vector3UnaryRoutine>(set, kVector3Normalize)(v);
            } else {
                const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                // Leaves a zero vector as it is instead of dividing by zero. One can arise here:
                // (-1, 0, 0) turns into zero when 1 is added to its x.
                if (length > 0) {
                    v[0] /= length;
                    v[1] /= length;
                    v[2] /= length;
                }
            }
            v[0] += 1.0f;  // keeps the next round from normalising a unit vector
        }
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// Matrix products per second (slot 22).
void BM_PostMultiply(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0));
    std::vector<float> work = Inputs().matrices;
    // The right-hand factor is the second matrix of the shared input, not of the copy, so it stays
    // the same while the second matrix in work is overwritten.
    const float* b = Inputs().matrices.data() + 12;
    for (auto _ : state) {
        for (std::uint32_t k = 0; k < 64; ++k) {
            float* a = &work[12 * k];
            if (set < 2) {
                From<Matrix3BinaryRoutine>(set, kMatrix3PostMultiply)(a, b);
            } else {
                // The result is collected apart from a, since each element of a row of a is needed
                // for all three columns of the product; writing straight into a would spoil the
                // later columns.
                float product[12];
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        product[4 * r + c] =
                            a[4 * r] * b[c] + a[4 * r + 1] * b[4 + c] + a[4 * r + 2] * b[8 + c];
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) a[4 * r + c] = product[4 * r + c] * 0.01f;
            }
        }
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

// Matrix inverses per second (slot 14).
void BM_Inverse(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0));
    const Data& in = Inputs();
    std::vector<float> out(12 * 64);
    for (auto _ : state) {
        for (std::uint32_t k = 0; k < 64; ++k) {
            const float* m = &in.matrices[12 * k];
            float* d = &out[12 * k];
            if (set < 2) {
                From<Matrix3InverseRoutine>(set, kMatrix3Inverse)(d, m);
            } else {
                // The inverse is the matrix of cofactors, transposed and divided by the
                // determinant, which must not be zero. For a diagonal of 2, 4 and 5 the
                // determinant is 40, and the diagonal of the result is 20/40 = 0.5, 10/40 = 0.25
                // and 8/40 = 0.2.
                const float det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                                  m[2] * (m[4] * m[9] - m[5] * m[8]);
                d[0] = (m[5] * m[10] - m[6] * m[9]) / det;
                d[1] = (m[9] * m[2] - m[10] * m[1]) / det;
                d[2] = (m[1] * m[6] - m[2] * m[5]) / det;
                d[4] = (m[6] * m[8] - m[4] * m[10]) / det;
                d[5] = (m[10] * m[0] - m[8] * m[2]) / det;
                d[6] = (m[2] * m[4] - m[0] * m[6]) / det;
                d[8] = (m[4] * m[9] - m[5] * m[8]) / det;
                d[9] = (m[8] * m[1] - m[9] * m[0]) / det;
                d[10] = (m[0] * m[5] - m[1] * m[4]) / det;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

// Argument 0 the plain set, 1 the SSE set, 2 the naive C++.
void Sets(benchmark::internal::Benchmark* bench) {
    // The argument name becomes part of the benchmark's name, as in BM_Normalize/set:1.
    // PrintRatios builds the same text for its lookup, so the two must change together.
    bench->ArgName("set")->Arg(0)->Arg(1)->Arg(2);
}
BENCHMARK(BM_TransformVectors)->Apply(Sets);
BENCHMARK(BM_Normalize)->Apply(Sets);
BENCHMARK(BM_PostMultiply)->Apply(Sets);
BENCHMARK(BM_Inverse)->Apply(Sets);

void PrintRatios(const BenchMeasures& measures) {
    for (const char* routine : {"BM_TransformVectors", "BM_Normalize", "BM_PostMultiply", "BM_Inverse"}) {
        const auto rate = [&](int set) {
            const auto found = measures.find(std::string(routine) + "/set:" + std::to_string(set));
            // A benchmark that was not run, for instance because of a filter, counts as rate 0.
            return found != measures.end() ? found->second.rate : 0.0;
        };
        // Sets 0 and 2 are the divisors below, so a routine without both is left out. With rates
        // of 50, 200 and 100 for sets 0, 1 and 2 the line shows 4.00x, 2.00x and 0.50x.
        if (rate(0) == 0 || rate(2) == 0) continue;
        std::printf("%-22s SSE / plain set: %.2fx   SSE / naive C++: %.2fx   plain set / naive C++: %.2fx\n",
                    routine, rate(1) / rate(0), rate(1) / rate(2), rate(0) / rate(2));
    }
}

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, PrintRatios);
}
