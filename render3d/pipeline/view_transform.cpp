/*
 * Stores the view transform in the context and applies it to vertex arrays with the vector math
 * routines.
 */
#include "render3d/pipeline/view_transform.h"

#include <algorithm>

#include "render3d/math/vector_math_routines.h"

std::int32_t RenderSetViewMatrix(VRenderContext* ctx, const float* matrix, const float* translation,
                                 const float* scale) {
    // Rows are four floats apart in both matrices; the caller's fourth float is ignored and the
    // stored one is 0, so translation is kept only in viewTranslation.
    for (int r = 0; r < 3; ++r) {
        std::copy(matrix + 4 * r, matrix + 4 * r + 3, ctx->viewMatrix + 4 * r);
        ctx->viewMatrix[4 * r + 3] = 0;
    }
    // The scale applies before the rotation: M·diag(S).
    if (scale != nullptr) Matrix3MagnifyByVector(ctx->viewMatrix, scale);
    for (int i = 0; i < 3; ++i) ctx->viewTranslation[i] = translation != nullptr ? translation[i] : 0.0f;
    ctx->viewTranslation[3] = 0;
    return 0;
}

std::int32_t RenderTransformVertices(VRenderContext* ctx, float* destination, const float* source,
                                     std::uint32_t count) {
    Matrix3TransformVectors(ctx->viewMatrix, destination, source, ctx->viewTranslation, count);
    return 0;
}
