#include <bit>
#include <mutex>

#include "render3d/math/vector_math_routines.h"
#include "render3d/math/vector_math_shared.h"

namespace {
void FlipSigns(float* values, int count) {
    for (int i = 0; i < count; ++i)
        values[i] = std::bit_cast<float>(std::bit_cast<std::uint32_t>(values[i]) ^ 0x80000000u);
}
}  // namespace

void Vector3NegateShared(float* v) {
    FlipSigns(v, 3);
}
void Matrix3NegateShared(float* m) {
    FlipSigns(m, 12);
}

void InitializeVectorMathRoutines() {
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterVectorMathRoutines(VectorMathPlainSet(), VectorMathSSESet()); });
    SelectVectorMathRoutines();
}
