// Whole frames of both smash effects, pinned by hash: the pieces at rest, spreading, and flying
// out over the target's edges, with and without a mask, a Z buffer, and in both processor forms.
// Any change to how the pieces are set up or drawn that moves a pixel (or a depth value) shows
// here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "render3d/math/sprite_matrix.h"
#include "render3d/math/vector_math_routines.h"
#include "script/objects/visual/super/smash_drawing.h"
#include "tests/render3d/processor_path.h"
#include "tests/script/objects/visual/super/effect_canvas.h"

namespace {

constexpr std::int32_t kImageWidth = 40, kImageHeight = 30;
constexpr std::int32_t kCanvasWidth = 72, kCanvasHeight = 56;

// Neighbouring pixels differ in every channel, so a texel taken from the wrong place shows.
ImageBuffer* MakePatternImage(std::int32_t width = kImageWidth, std::int32_t height = kImageHeight) {
    ImageBuffer* image = ImageCreateBuffer(kImageFormatRGB, width, height, 32, 0);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            ImageSetPixel(image, x, y, static_cast<std::uint32_t>(x * 0x0B2F07 + y * 0x1D0513) & 0xFFFFFFu);
    return image;
}

// An 8-bit mask of the piece size whose grey levels run across it.
ImageBuffer* MakeMask(std::int32_t side) {
    ImageBuffer* mask = ImageCreateBuffer(2, side, side, 8, 0);
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = 0; x < side; ++x)
            ImageSetPixel(mask, x, y, static_cast<std::uint32_t>(x * 29 + y * 3));
    return mask;
}

VSuperEffectParam FlyingPieces(ImageBufferInfo* mask) {
    VSuperEffectParam param;
    param.meshSize = 8;
    param.meshDivision = 1;
    param.image = mask;
    param.alphaRange = 2;
    param.smashPoint = ImagePoint{-4, 3};
    param.smashDelay = 0.5f;
    param.smashPower = 40.0f;
    param.randomPower = 20.0f;
    param.deceleration = 0.25f;
    param.velocity[2] = -20.0f;
    param.gravity[1] = 40.0f;
    param.revSpeed[2] = 45.0f;
    param.revRandom[0] = 120.0f;
    param.revRandom[1] = 150.0f;
    param.revRandom[2] = 200.0f;
    return param;
}

// FNV-1a over every byte of every pixel (the fourth byte too).
std::uint64_t HashPixels(const ImageBufferInfo* image, std::uint64_t hash = 14695981039346656037u) {
    for (std::int32_t y = 0; y < image->height; ++y)
        for (std::int32_t x = 0; x < image->width; ++x) {
            const std::uint32_t p = ImageGetPixel(image, x, y);
            for (int b = 0; b < 4; ++b) hash = (hash ^ ((p >> (8 * b)) & 0xFF)) * 1099511628211u;
        }
    return hash;
}

struct SmashFrame {
    bool threeD;
    bool masked;
    bool depth;  // a Z buffer bound and the sprite's depth flag set
    ProcessorPath path;
    std::int32_t degree;
    ImagePoint placed;  // where the image's top-left lands on the canvas
    std::uint64_t hash;
};

std::uint64_t DrawFrame(const SmashFrame& frame) {
    const ScopedProcessorPath path(frame.path);
    ImageBuffer* image = MakePatternImage();
    ImageBuffer* mask = frame.masked ? MakeMask(8) : nullptr;
    const VSuperEffectParam param = FlyingPieces(mask);
    const VSmashPieces pieces = CutSmashPieces(image, param, frame.threeD, 20240611);
    const auto t = static_cast<std::int32_t>(std::int64_t{param.milliSecPerDegree} * frame.degree / 256);
    for (const auto& piece : pieces) {
        piece->Move(t, param);
        piece->ComposeMask(frame.degree, param);
    }
    EffectCanvas canvas(kCanvasWidth, kCanvasHeight, 0x102030);
    ImageBuffer* depth = nullptr;
    if (frame.depth) {
        depth = ImageCreateBuffer(kImageFormatRGB, kCanvasWidth, kCanvasHeight, 32, 0);
        ImageFill(depth, kFarDepthBits);
        canvas.Bind(nullptr, depth);
    }
    ImageTransferParam transfer = PlainSpriteTransfer(image, frame.placed.x, frame.placed.y);
    if (frame.depth) transfer.flags |= kTransferDepthMask;
    const VSuperDrawSource source{image, frame.placed, &transfer};
    if (frame.threeD)
        DrawSmashPieces3D(canvas.Render(), source, pieces, frame.degree);
    else
        DrawSmashPieces2D(canvas.Draw(), source, pieces, frame.degree);
    std::uint64_t hash = HashPixels(canvas.Target());
    if (depth != nullptr) {
        hash = HashPixels(depth, hash);
        ImageRelease(depth);
    }
    if (mask != nullptr) ImageRelease(mask);
    ImageRelease(image);
    return hash;
}

TEST(SuperSmashFrames, StayPixelForPixelAsPinned) {
    constexpr ProcessorPath kSSE = ProcessorPath::kSSE, kPlain = ProcessorPath::kPlain;
    constexpr ImagePoint kMiddle{16, 12}, kCorner{-10, 34};
    const SmashFrame frames[] = {
        // 2D: at rest, spreading while faded, far out over the edges.
        {false, false, false, kSSE, 0, kMiddle, 12343072716344795618u},
        {false, false, false, kSSE, 40, kMiddle, 5603417193554362658u},
        {false, false, false, kSSE, 128, kMiddle, 2552667137537080854u},
        {false, false, false, kSSE, 230, kMiddle, 6627951371119989671u},
        {false, false, false, kSSE, 128, kCorner, 10501030540440761622u},
        {false, false, false, kPlain, 128, kMiddle, 2552667137537080854u},
        {false, true, false, kSSE, 40, kMiddle, 15588009479068207701u},
        {false, true, false, kSSE, 128, kCorner, 1385353837228351326u},
        // 3D: the same, and with a Z buffer tested and written.
        {true, false, false, kSSE, 0, kMiddle, 7285062729243211242u},
        {true, false, false, kSSE, 40, kMiddle, 8813081145923130344u},
        {true, false, false, kSSE, 128, kMiddle, 9603880062493243624u},
        {true, false, false, kSSE, 230, kMiddle, 1005991260816149126u},
        {true, false, false, kSSE, 128, kCorner, 7254095065166677805u},
        {true, false, false, kPlain, 40, kMiddle, 14878637239278477805u},
        {true, false, false, kPlain, 128, kCorner, 16866104751054891835u},
        {true, true, false, kSSE, 40, kMiddle, 12438006250833812007u},
        {true, true, false, kSSE, 128, kCorner, 1425552797570025490u},
        {true, false, true, kSSE, 40, kMiddle, 18333929492531322776u},
        {true, false, true, kSSE, 128, kCorner, 11278429843302103591u},
        {true, true, true, kSSE, 128, kMiddle, 5459275947419294478u},
        {true, false, true, kPlain, 128, kMiddle, 15915801561066555044u},
    };
    for (const SmashFrame& frame : frames)
        EXPECT_EQ(DrawFrame(frame), frame.hash)
            << (frame.threeD ? "3D" : "2D") << (frame.masked ? " masked" : "")
            << (frame.depth ? " depth" : "") << (frame.path == kPlain ? " plain" : "") << " degree "
            << frame.degree << " at " << frame.placed.x << "," << frame.placed.y;
}

// One piece drawn the long way, with every set-up of the context and no test of the view first.
void DrawPieceFully(EffectCanvas& canvas, const VSuperDrawSource& source, const SmashPiece& piece,
                    bool threeD) {
    const ImageBuffer* image = piece.piece.GetImage();
    if (!threeD) {
        ImageDrawContext* ctx = canvas.Draw();
        std::int32_t destination[2] = {
            source.placed.x + static_cast<std::int32_t>(std::lrint(piece.position[0])),
            source.placed.y + static_cast<std::int32_t>(std::lrint(piece.position[1]))};
        const std::int32_t centre[2] = {piece.halfWidth, piece.halfHeight};
        float matrix[4];
        MakeSpriteMatrix(matrix, destination, centre, 1.0f, 1.0f, piece.angles[2], 90.0f, 0);
        ImageTransferParam param = *source.transfer;
        param.flags = PlainTransferFlags(*source.transfer);
        param.x = destination[0];
        param.y = destination[1];
        param.source = image;
        param.sourceRect = nullptr;
        param.matrix = matrix;
        param.transparency = 0;
        if (ctx->operations.prepareTransfer(ctx, &param) == kDrawDone) ctx->operations.transfer(ctx);
        return;
    }
    VRenderContext* ctx = canvas.Render();
    float matrix[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const auto revolve = [&](void (*routine)(float*, float, float), float degrees) {
        const double radians = degrees * 0.017453292519943295;
        routine(matrix, static_cast<float>(std::sin(radians)), static_cast<float>(std::cos(radians)));
    };
    revolve(Matrix3RevolveOnZ, piece.angles[2]);
    revolve(Matrix3RevolveOnX, piece.angles[0]);
    revolve(Matrix3RevolveOnY, piece.angles[1]);
    VPolygonParam param{};
    param.flags = kFreePolygonImage;
    param.colours[1] = 0xFFFFFF;
    param.texture = const_cast<ImageBuffer*>(image);
    param.position[0] = static_cast<float>(source.placed.x) + piece.position[0];
    param.position[1] = static_cast<float>(source.placed.y) + piece.position[1];
    param.position[2] = piece.position[2] + ctx->operations.getScreenPosition(ctx)[2];
    param.anchor[0] = static_cast<float>(piece.halfWidth);
    param.anchor[1] = static_cast<float>(piece.halfHeight);
    param.matrix = matrix;
    if (ctx->operations.preparePolygon(ctx, &param) == 0) ctx->operations.drawPrepared(ctx);
}

// Pieces that leave the view are dropped before their set-up: one swept across every edge of a
// clip inside the target, with the context's origin moved, at random turns and depths, must draw
// exactly what the full set-up draws, partly inside or not at all.
TEST(SuperSmashFrames, PiecesAtTheViewsEdgesDrawAsWithTheFullSetUp) {
    ImageBuffer* image = MakePatternImage(12, 12);
    VSuperEffectParam param;
    param.meshSize = 12;
    const VSmashPieces pieces = CutSmashPieces(image, param, true, 7);
    ASSERT_EQ(pieces.size(), 1u);
    SmashPiece& piece = *pieces[0];
    const ImageTransferParam transfer = PlainSpriteTransfer(image, 0, 0);
    const VSuperDrawSource source{image, {0, 0}, &transfer};
    const ImageRect clip{10, 6, 50, 40};
    const ImagePoint origin{-30, 24};
    // The clip's edges where the pieces' own coordinates meet them.
    const float edges[4] = {
        static_cast<float>(clip.left - origin.x), static_cast<float>(clip.right + 1 - origin.x),
        static_cast<float>(clip.top - origin.y), static_cast<float>(clip.bottom + 1 - origin.y)};
    std::mt19937 random(99);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f), depth(-600.0f, 300.0f), across(-8.0f, 8.0f);
    std::int32_t drawn = 0, empty = 0;
    const auto canvas = [&] {
        auto made = std::make_unique<EffectCanvas>(kCanvasWidth, kCanvasHeight, 0x102030);
        made->Bind(&clip, nullptr);
        made->Draw()->operations.setOrigin(made->Draw(), &origin);
        return made;
    };
    const std::uint64_t untouched = HashPixels(canvas()->Target());
    for (const bool threeD : {false, true})
        for (int edge = 0; edge < 4; ++edge)
            for (float step = -40.0f; step <= 40.0f; step += 1.5f) {
                const bool vertical = edge < 2;
                piece.position[vertical ? 0 : 1] = edges[edge] + step;
                piece.position[vertical ? 1 : 0] =
                    (edges[vertical ? 2 : 0] + edges[vertical ? 3 : 1]) / 2 + across(random);
                piece.position[2] = threeD ? depth(random) : 0.0f;
                for (float& a : piece.angles) a = angle(random);
                const auto skipping = canvas(), full = canvas();
                if (threeD)
                    DrawSmashPieces3D(skipping->Render(), source, pieces, 0);
                else
                    DrawSmashPieces2D(skipping->Draw(), source, pieces, 0);
                DrawPieceFully(*full, source, piece, threeD);
                const std::uint64_t hash = HashPixels(full->Target());
                ASSERT_EQ(HashPixels(skipping->Target()), hash)
                    << (threeD ? "3D" : "2D") << " edge " << edge << " step " << step;
                (hash == untouched ? empty : drawn) += 1;
            }
    // The sweep has both pieces that show and pieces that do not.
    EXPECT_GT(drawn, 100);
    EXPECT_GT(empty, 100);
    ImageRelease(image);
}

}  // namespace
