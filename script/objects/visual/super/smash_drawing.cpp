#include "script/objects/visual/super/smash_drawing.h"

#include <algorithm>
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

// A margin beyond which no pixel of a piece can land, for the rounding of the drawing's own
// arithmetic (positions in 16.16 and floats, spans that reach a column past their edge).
constexpr double kViewMargin = 3.0;

// The distance from a piece's centre within which all of it lies, whatever its turn.
double PieceReach(const SmashPiece& piece) {
    const double width = 2.0 * piece.halfWidth + 2.0, height = 2.0 * piece.halfHeight + 2.0;
    return std::sqrt(width * width + height * height);
}

bool Misses(const ImageRect& clip, double left, double top, double right, double bottom) {
    return right < clip.left - kViewMargin || bottom < clip.top - kViewMargin ||
           left > clip.right + 1 + kViewMargin || top > clip.bottom + 1 + kViewMargin;
}

// Whether a piece turned about its centre at the point (target coordinates) lands wholly outside
// the clip: the transfer would clip it away after all its set-up.
bool OutsideView2D(const ImageDrawContext* ctx, const std::int32_t point[2], double reach) {
    const double x = static_cast<double>(point[0]) + ctx->origin.x;
    const double y = static_cast<double>(point[1]) + ctx->origin.y;
    return Misses(ctx->clip, x - reach, y - reach, x + reach, y + reach);
}

// Whether a piece's polygon, centred at the position (before the projection), lands wholly
// outside the clip at any turn: the box around the ball that holds it lies in front of the eye
// and projects outside. The render context would drop the polygon after building and projecting
// it, or clip it away.
bool OutsideView3D(const VRenderContext* ctx, const float position[3], double reach) {
    const double near = position[2] - reach, far = position[2] + reach;
    if (!(near > 0.0)) return false;
    const double distance = ctx->screenDistance;
    double bounds[2][2];  // x and y: lowest and highest on the screen
    for (int axis = 0; axis < 2; ++axis) {
        const double centre = static_cast<double>(position[axis]) - ctx->projectionCentre[axis];
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (const double offset : {centre - reach, centre + reach})
            for (const double z : {near, far}) {
                const double projected = offset * distance / z;
                low = std::min(low, projected);
                high = std::max(high, projected);
            }
        bounds[axis][0] = low + ctx->projectionCentre[axis];
        bounds[axis][1] = high + ctx->projectionCentre[axis];
    }
    return Misses(ctx->draw.clip, bounds[0][0], bounds[1][0], bounds[0][1], bounds[1][1]);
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
        if (OutsideView2D(ctx, destination, PieceReach(*piece))) continue;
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
        const float position[3] = {static_cast<float>(source.placed.x) + piece->position[0],
                                   static_cast<float>(source.placed.y) + piece->position[1],
                                   piece->position[2] + screenZ};
        if (OutsideView3D(ctx, position, PieceReach(*piece))) continue;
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
        std::copy(position, position + 3, param.position);
        param.anchor[0] = static_cast<float>(piece->halfWidth);
        param.anchor[1] = static_cast<float>(piece->halfHeight);
        param.matrix = matrix;
        if (ctx->operations.preparePolygon(ctx, &param) == 0) ctx->operations.drawPrepared(ctx);
    }
}
