#include "script/objects/visual/super/smash_drawing.h"

#include <cmath>

#include "render3d/context/render_context.h"
#include "render3d/math/sprite_matrix.h"
#include "render3d/math/vector_math_routines.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// The image a piece shows: its masked work image, else its part of the sprite image.
const ImageBuffer* PieceImage(const SmashPiece& piece) {
    return piece.HasMask() ? piece.work.GetImage() : piece.piece.GetImage();
}

void Revolve(void (*routine)(float*, float, float), float* matrix, float degrees) {
    const double radians = degrees * kRadiansPerDegree;
    routine(matrix, static_cast<float>(std::sin(radians)), static_cast<float>(std::cos(radians)));
}

}  // namespace

std::int32_t SmashPieceTransparency(const SmashPiece& piece, std::int32_t degree) {
    return piece.HasMask() ? 0 : static_cast<std::int32_t>(std::int64_t{degree} * degree / 256);
}

void DrawSmashPieces2D(ImageDrawContext* ctx, const VSuperDrawSource& source, const VSmashPieces& pieces,
                       std::int32_t degree) {
    if (source.image == nullptr) return;
    ImageTransferParam param = *source.transfer;
    for (const auto& piece : pieces) {
        const std::int32_t transparency = SmashPieceTransparency(*piece, degree);
        if (transparency >= 256) continue;
        float matrix[4];
        std::int32_t destination[2] = {
            source.placed.x + static_cast<std::int32_t>(std::lrint(piece->position[0])),
            source.placed.y + static_cast<std::int32_t>(std::lrint(piece->position[1]))};
        const std::int32_t centre[2] = {piece->halfWidth, piece->halfHeight};
        MakeSpriteMatrix(matrix, destination, centre, 1.0f, 1.0f, piece->angles[2], 90.0f, 0);
        // The masked piece carries its dissolve in its alpha, which the transfer must read.
        param.flags = PlainTransferFlags(*source.transfer) | (piece->HasMask() ? kTransferAlpha : 0u);
        param.x = destination[0];
        param.y = destination[1];
        param.source = PieceImage(*piece);
        param.sourceRect = nullptr;
        param.matrix = matrix;
        param.transparency = static_cast<std::uint32_t>(transparency);
        if (ctx->operations.prepareTransfer(ctx, &param) == kDrawDone) ctx->operations.transfer(ctx);
    }
}

void DrawSmashPieces3D(VRenderContext* ctx, const VSuperDrawSource& source, const VSmashPieces& pieces,
                       std::int32_t degree) {
    if (source.image == nullptr) return;
    const float screenZ = ctx->operations.getScreenPosition(ctx)[2];
    for (const auto& piece : pieces) {
        const std::int32_t transparency = SmashPieceTransparency(*piece, degree);
        if (transparency >= 256) continue;
        float matrix[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        Revolve(Matrix3RevolveOnZ, matrix, piece->angles[2]);
        Revolve(Matrix3RevolveOnX, matrix, piece->angles[0]);
        Revolve(Matrix3RevolveOnY, matrix, piece->angles[1]);
        VPolygonParam param{};
        param.flags = (source.transfer->flags & kFreePolygonDepth) | kFreePolygonImage;
        param.transparency = transparency;
        param.colours[0] = source.transfer->colour1;
        param.colours[1] = source.transfer->colour2;
        param.texture = const_cast<ImageBuffer*>(PieceImage(*piece));
        param.position[0] = static_cast<float>(source.placed.x) + piece->position[0];
        param.position[1] = static_cast<float>(source.placed.y) + piece->position[1];
        param.position[2] = piece->position[2] + screenZ;
        param.anchor[0] = static_cast<float>(piece->halfWidth);
        param.anchor[1] = static_cast<float>(piece->halfHeight);
        param.matrix = matrix;
        if (ctx->operations.preparePolygon(ctx, &param) == 0) ctx->operations.drawPrepared(ctx);
    }
}
