/*
 * Sends seeded random primitives through a render context and checks the result pixel by pixel.
 * Each round binds a new scene's target, clip, depth buffer and lights, then puts twelve items
 * through buildPolygonList, clipLightProject, preparePolygons, preparePrimitive and drawPrepared,
 * in that order, each step working on what the one before it produced. The items pile up in the
 * same target, and the check runs once after the last of them against a snapshot taken before the
 * first. The textures are made once and shared by all the rounds.
 */
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/render3d/render_scene.h"

namespace {

// Random polygons, meshes and planes with random surfaces, textures and render flags, drawn in both
// forms into a target with a random clip: nothing outside the clip may change, in the target or the
// Z buffer, and every depth value written must be a positive float nearer than the cleared value.
TEST(RandomScenes, DrawingNeverTouchesAnythingOutsideTheClip) {
    // The fixed seed repeats the same generator output on each run, so the round number and pixel
    // printed by a failed assertion can be found again. Adding or removing a draw shifts all the
    // later choices.
    std::mt19937 random(2024);
    const auto uniform = [&random](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    const auto chance = [&random](int percent) {
        // The distribution includes both ends, so chance(30) holds for 0 to 29, which is 30 of 100
        // values.
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    std::vector<ImageBuffer*> textures;
    // Heights are one more than widths (1x2, 2x3, 3x4, 8x9), so swapped dimensions can't go
    // unnoticed, and widths 1, 2 and 8 are powers of two while 3 is not. Only the 3-wide texture
    // has alpha.
    for (const std::int32_t size : {1, 2, 3, 8}) {
        const std::uint32_t format = kImageFormatRGB | (size == 3 ? kImageFormatAlpha : 0);
        ImageBuffer* texture = ImageCreateBuffer(format, size, size + 1, 32, 0);
        for (std::int32_t y = 0; y <= size; ++y)
            for (std::int32_t x = 0; x < size; ++x)
                ImageSetPixel(texture, x, y, static_cast<std::uint32_t>(random()));
        textures.push_back(texture);
    }
    const std::uint32_t flagChoices[] = {
        kSurfaceTextured, kSurfaceWrap,     kSurfaceBilinear,      kSurfaceAlphaTest,
        kSurfaceNoDepth,  kSurfaceOneSided, kSurfaceDepthReadOnly, 0x01};
    for (int round = 0; round < 150; ++round) {
        // Even rounds take the plain path and odd ones the SSE path, 75 each.
        RenderScene scene(48, 40, true, round % 2 == 0 ? ProcessorPath::kPlain : ProcessorPath::kSSE);
        VRenderContext* ctx = scene.ctx;
        // The ranges can't cross: left is at most 20 and right at least 25, top at most 15 and
        // bottom at least 20. The clip is therefore never empty, and its limits of 47 and 39 are
        // the last column and row of the 48x40 target.
        ImageRect clip{std::uniform_int_distribution<int>(0, 20)(random),
                       std::uniform_int_distribution<int>(0, 15)(random),
                       std::uniform_int_distribution<int>(25, 47)(random),
                       std::uniform_int_distribution<int>(20, 39)(random)};
        ctx->operations.setTarget(ctx, scene.target, &clip, scene.depth, nullptr);
        ctx->operations.setRenderFunctionFlags(ctx, static_cast<std::uint32_t>(random() & 0x07));
        // The near limit stays at or below 3 and the far one starts at 20, so the range is never
        // reversed.
        ctx->operations.setZClipRange(ctx, uniform(0.5f, 3), uniform(20, 200));
        // The directional light's z is fixed at 1, so its random direction can't have zero length.
        const VLightRecord lights[] = {
            {kLightAmbient, {90, 90, 90, 0}, 1, 0, {0, 0, 0}, 0},
            {kLightDirectional, {200, 180, 160, 0}, 1, 0, {uniform(-1, 1), uniform(-1, 1), 1}, 0},
            {kLightPoint, {50, 60, 70, 0}, 5, 0, {uniform(-5, 5), uniform(-5, 5), 0}, 0},
            {kLightFog, {0, 40, 80, 0}, 60, 5, {0, 0, 0}, 0}};
        // Half of the rounds pass a count of 0 and run without lights.
        ctx->operations.setLightEntries(ctx, 0, chance(50) ? 4 : 0, lights);
        // Stored row by row, so pixel (x, y) is found at y * 48 + x in the check below.
        const std::vector<std::uint32_t> colourBefore = [&] {
            std::vector<std::uint32_t> pixels;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 48; ++x) pixels.push_back(scene.Pixel(x, y));
            return pixels;
        }();
        for (int item = 0; item < 12; ++item) {
            V3DSurfaceAttribute surface{};
            // Each flag is drawn on its own, so a surface may carry none, all or any mix of them.
            for (const std::uint32_t flag : flagChoices)
                if (chance(30)) surface.flags |= flag;
            surface.colours[0] = static_cast<std::uint32_t>(random()) & (chance(50) ? 0 : 0x00FFFFFF);
            surface.colours[1] = static_cast<std::uint32_t>(random());
            // Set whether or not kSurfaceTextured was chosen, so the flag alone tells textured
            // from plain surfaces; the companion is null about seven times in ten.
            surface.texture = textures[random() % textures.size()];
            surface.companion = chance(30) ? textures[random() % textures.size()] : nullptr;
            surface.farTexture = surface.texture;
            surface.mipDistance = uniform(0, 100);
            surface.mipLevel = static_cast<std::int32_t>(random() % 3);
            surface.mapping[1] = static_cast<std::uint32_t>(random() % 300);
            surface.diffuseFactor = static_cast<std::int32_t>(random() % 512);
            surface.specularFactor = static_cast<std::int32_t>(random() % 300);
            // The modulus 257 lets the value reach 256 itself.
            surface.transparency = chance(30) ? static_cast<std::int32_t>(random() % 257) : 0;
            surface.angleTransparency = chance(20) ? static_cast<std::int32_t>(random() % 200) : 0;
            const std::uint32_t n = 3 + static_cast<std::uint32_t>(random() % 4);
            // Four floats per vertex, of which the fourth stays 0. These vectors get their full
            // size here because the vertices keep pointers into them, and growing one later would
            // leave those pointers dangling.
            std::vector<float> positions(4 * n);
            std::vector<float> normals(4 * n);
            std::vector<V3DPrimitiveVertex> vertices(n);
            std::vector<std::uint32_t> pairs(2 * n);
            for (std::uint32_t i = 0; i < n; ++i) {
                positions[4 * i] = uniform(-30, 30);
                positions[4 * i + 1] = uniform(-30, 30);
                // With the near limit between 0.5 and 3 and the far one between 20 and 200, depths
                // from -5 to 60 put vertices before, inside and beyond the range, often within one
                // polygon.
                positions[4 * i + 2] = uniform(-5, 60);
                normals[4 * i] = uniform(-1, 1);
                normals[4 * i + 1] = uniform(-1, 1);
                normals[4 * i + 2] = uniform(-1, 1);
                vertices[i].position = &positions[4 * i];
                vertices[i].normal = &normals[4 * i];
                // Chosen per vertex, so one polygon can mix both kinds.
                if (chance(50)) {
                    vertices[i].uv[0] = uniform(-20, 20);
                    vertices[i].uv[1] = uniform(-20, 20);
                } else {
                    vertices[i].colours[0] = static_cast<std::uint32_t>(random());
                    vertices[i].colours[1] = static_cast<std::uint32_t>(random());
                }
                pairs[2 * i] = static_cast<std::uint32_t>(random());
                pairs[2 * i + 1] = static_cast<std::uint32_t>(random());
            }
            // The first word, 36, equals the byte size of the nine words after it. Then come two
            // faces, each a count of 3 and its indices. The index n - 1 stays in range for every
            // n; with n = 3 the second face is 0, 2, 2, a triangle without area.
            const std::uint32_t faces[] = {4 * 9, 2, 3, 0, 1, 2, 3, 0, 2, n - 1};
            const float point[3] = {uniform(-5, 5), uniform(-5, 5), uniform(1, 20)};
            const float first[3] = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
            const float second[3] = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
            V3DRenderPrimitive primitive{};
            primitive.surface = &surface;
            primitive.count = n;
            // Of six values, 0 to 2 give a polygon, 3 and 4 a mesh and 5 a plane.
            const int shape = static_cast<int>(random() % 6);
            if (shape < 3) {
                primitive.kind = static_cast<std::uint32_t>(random() % 8);
                primitive.vertices = vertices.data();
            } else if (shape < 5) {
                primitive.kind = kPrimitiveMesh | static_cast<std::uint32_t>(random() % 8);
                primitive.mesh.positions = positions.data();
                primitive.mesh.normals = normals.data();
                primitive.mesh.pairs = pairs.data();
                primitive.mesh.faces = faces;
            } else {
                primitive.kind = kPrimitivePlane;
                primitive.plane.point = point;
                primitive.plane.firstAxis = first;
                primitive.plane.secondAxis = second;
                primitive.plane.fogScale = chance(50) ? uniform(0, 0.2f) : 0;
                primitive.plane.fogColour = static_cast<std::uint32_t>(random());
            }
            V3DPolygonEntry* entry = ctx->operations.buildPolygonList(ctx, scene.heap, &primitive);
            // Either step may answer null, which leaves nothing to draw, so the item is skipped
            // before the steps that need an entry.
            if (entry != nullptr) entry = ctx->operations.clipLightProject(ctx, scene.heap, entry);
            if (entry == nullptr) continue;
            if (chance(30)) {
                const std::uint32_t pair[2] = {static_cast<std::uint32_t>(random()),
                                               static_cast<std::uint32_t>(random())};
                ctx->operations.modulateColors(ctx, entry, pair, static_cast<std::int32_t>(random() % 300));
            }
            ctx->operations.preparePolygons(ctx, &entry, 1, 3);
            // Only a result of 0 from preparePrimitive lets the draw go ahead.
            if (ctx->operations.preparePrimitive(ctx, entry) == 0) ctx->operations.drawPrepared(ctx);
            tzkStackHeapFree(scene.heap);
        }
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) {
                // All four edges belong to the clip, so a pixel on right or bottom counts as
                // inside.
                const bool inside = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
                if (!inside) {
                    ASSERT_EQ(scene.Pixel(x, y), colourBefore[40 * 0 + y * 48 + x])
                        << round << ": " << x << "," << y;
                    ASSERT_EQ(ImageGetPixel(scene.depth, x, y), kFarDepthBits)
                        << round << ": " << x << "," << y;
                } else {
                    const float z = scene.Depth(x, y);
                    // NaN fails both comparisons and infinity fails the second, so a broken depth
                    // value can't pass. The cleared pattern is compared as bits, for pixels that
                    // no item reached.
                    ASSERT_TRUE(ImageGetPixel(scene.depth, x, y) == kFarDepthBits || (z > 0 && z < 1e30f))
                        << round << ": " << x << "," << y << " " << z;
                }
            }
    }
    for (ImageBuffer* texture : textures) ImageRelease(texture);
}

}  // namespace
