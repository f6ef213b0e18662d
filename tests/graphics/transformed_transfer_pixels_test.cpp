// The exact pixels of transformed image transfers, pinned by hash: scaled, rotated, mirrored and
// mapped sources of every depth, with and without alpha, faded, masked, staged, smooth and
// clipped, over destinations of odd sizes, in the plain and the vector processor forms. The row
// routines are tuned for speed; every such change has to leave these bytes as they are.
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "foundation/system/processor.h"
#include "graphics/draw/image_transfer.h"
#include "tests/graphics/test_images.h"
#include "tests/support/processor_flags.h"

namespace {

constexpr std::uint32_t kAlphaRGB = kImageFormatAlpha | kImageFormatRGB;
// The vector form is asked for with all three bits together; the plain form is the value 0 passed
// to Draw.
constexpr std::uint32_t kVector = kProcessorMMX | kProcessorSSE | kProcessorSSE2;

// FNV-1a in 64 bits, with its standard start value and prime: xor first, then multiply modulo
// 2^64. The second parameter lets one hash continue another, so several buffers can be pinned by
// one number. An empty buffer returns the start value unchanged.
std::uint64_t Fnv(const std::vector<std::uint8_t>& bytes, std::uint64_t hash = 0xCBF29CE484222325ull) {
    for (std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001B3ull;
    return hash;
}

// Random pixels of every class the stores tell apart: clear, opaque, added (alpha 0 with colour)
// and partly covering with colour multiplied by alpha.
void FillPixels(TestImage& image, std::mt19937& random) {
    const ImageBufferInfo* info = image.Info();
    // Only 32-bit images with an alpha channel have these classes; the others take plain random
    // contents from the image itself.
    if (info->bitsPerPixel != 32 || (info->formatType & kImageFormatAlpha) == 0) {
        image.FillRandom(random);
        return;
    }
    for (std::int32_t y = 0; y < info->height; ++y)
        for (std::int32_t x = 0; x < info->width; ++x) {
            // One number supplies the whole pixel: the two lowest bits choose the class, the bits
            // from 2 upward the colour and the top eight the alpha. Taking more or fewer numbers
            // per pixel would shift everything drawn later from the same generator and change the
            // pinned hashes.
            const std::uint32_t r = random();
            const std::uint32_t a = (r >> 24) & 0xFF;
            std::uint32_t pixel = 0;
            switch (r & 3) {
                case 0:
                    break;
                case 1:
                    pixel = 0xFF000000u | (r >> 2 & 0xFFFFFF);
                    break;
                case 2:
                    // Alpha stays 0 and each channel is at most 63, so adding it to a destination
                    // usually changes the pixel without saturating it.
                    pixel = r >> 2 & 0x3F3F3F;
                    break;
                default:
                    // Each channel is multiplied by a and divided by 255 with truncation, so it
                    // cannot exceed a: 200 at a = 128 gives 100. Red starts from six bits only,
                    // which keeps it at 63 or below.
                    pixel = a << 24 | (r >> 2 & 0xFF) * a / 255 | ((r >> 10 & 0xFF) * a / 255) << 8 |
                            ((r >> 18 & 0x3F) * a / 255) << 16;
            }
            image.SetPixel(x, y, pixel);
        }
}

// One transfer and its two pinned results. Draw reads the values in this order through aggregate
// initialisation, so a new field has to be added to each entry of the table at the same place.
struct Case {
    const char* name;
    std::uint32_t sourceDepth, sourceFormat;
    std::int32_t sourceWidth, sourceHeight;
    std::uint32_t targetDepth, targetFormat;
    // Used through a pointer into the table entry, which stays alive for the whole run. Cases with
    // points carry the identity here.
    float matrix[4];
    // Passed on unchanged under kTransferFixed, so whole pixels are written as n << 16, and
    // 0x38000 places the image at 3.5.
    std::int32_t x, y;  // 16.16
    // Store and stage numbers are shifted into their own bytes, the stage by 16 and the store by
    // 24. Draw adds the fixed-point and transformed flags to each case.
    std::uint32_t flags;
    std::uint32_t transparency;
    std::uint32_t blend;      // the context's blend flags
    bool clipped;             // a clip rectangle inside the target
    // The mask holds values from 0 to 199, so with the reference of 100 about half of the pixels
    // pass the depth test.
    bool masked;              // a depth mask with a reference of 100
    bool points;              // mapped onto a quadrilateral instead of the matrix
    // The smooth cases repeat here the hash of the same transfer without kDrawSmooth, as the
    // rotated and shrunk pairs show: smoothing changes pixels in the vector form only.
    std::uint64_t hashPlain;  // with the plain processor form
    // Equal to hashPlain wherever both forms give the same bytes. The two also agree for some
    // smooth cases: when kDrawNearest is set as well, for the 24-bit source, for the single-pixel
    // source and for the mapped quadrilateral.
    std::uint64_t hashVector;
};

// A turn by 30 degrees, given as constants so that the matrices do not depend on the maths library
// of the platform.
constexpr float kCos30 = 0.8660254f, kSin30 = 0.5f;

// clang-format off
const Case kCases[] = {
    {"shrunk 32 alpha over", 32, kAlphaRGB, 23, 17, 32, kImageFormatRGB, {0.75f, 0, 0, 0.75f}, 3 << 16, 2 << 16, kTransferAlpha, 0, 0, false, false, false, 4022773314070464408ull, 4022773314070464408ull},
    {"enlarged 32 alpha over", 32, kAlphaRGB, 9, 7, 32, kImageFormatRGB, {2.5f, 0, 0, 2.5f}, 1 << 16, 1 << 16, kTransferAlpha, 0, 0, false, false, false, 3048394092188782157ull, 3048394092188782157ull},
    {"rotated 32 alpha over", 32, kAlphaRGB, 16, 16, 32, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha, 0, 0, false, false, false, 18214361138968977826ull, 18214361138968977826ull},
    {"rotated 32 alpha faded", 32, kAlphaRGB, 16, 16, 32, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha, 128, 0, false, false, false, 4638266206640033810ull, 4638266206640033810ull},
    {"rotated 32 alpha nearly gone", 32, kAlphaRGB, 16, 16, 32, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha, 255, 0, false, false, false, 513687871859322428ull, 513687871859322428ull},
    {"rotated 32 alpha into alpha target", 32, kAlphaRGB, 16, 16, 32, kAlphaRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, 0, 40, 0, false, false, false, 12707379586823131289ull, 12707379586823131289ull},
    {"rotated 32 smooth", 32, kAlphaRGB, 16, 16, 32, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha, 0, kDrawSmooth, false, false, false, 18214361138968977826ull, 8023838906474447033ull},
    {"rotated 32 smooth faded", 32, kAlphaRGB, 16, 16, 32, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha, 90, kDrawSmooth, false, false, false, 12521338995020460044ull, 7645124404822692850ull},
    {"mirrored 32 opaque copy", 32, kImageFormatRGB, 11, 9, 32, kImageFormatRGB, {-1, 0, 0, 1}, 20 << 16, 4 << 16, 0, 0, 0, false, false, false, 13402227872076120015ull, 13402227872076120015ull},
    {"flipped 32 opaque faded", 32, kImageFormatRGB, 11, 9, 32, kImageFormatRGB, {1, 0, 0, -1.5f}, 4 << 16, 18 << 16, 0, 77, 0, false, false, false, 2679831340008805780ull, 2679831340008805780ull},
    {"fractional place 32 alpha", 32, kAlphaRGB, 13, 11, 32, kImageFormatRGB, {1, 0, 0, 1}, 0x38000, 0x2C000, kTransferAlpha, 0, 0, false, false, false, 4876138402696147610ull, 4876138402696147610ull},
    {"fractional place opaque alpha flag", 32, kImageFormatRGB, 13, 11, 32, kImageFormatRGB, {1, 0, 0, 1}, 0x38000, 0x2C000, kTransferAlpha, 0, 0, false, false, false, 3999602879862199655ull, 3999602879862199655ull},
    {"sheared clipped", 32, kAlphaRGB, 19, 15, 32, kImageFormatRGB, {1.25f, 0.4f, -0.3f, 0.9f}, -4 << 16, -3 << 16, kTransferAlpha, 0, 0, true, false, false, 17864416375479269165ull, 17864416375479269165ull},
    {"partly outside", 32, kAlphaRGB, 19, 15, 32, kImageFormatRGB, {1.7f, 0, 0, 1.3f}, 25 << 16, 15 << 16, kTransferAlpha, 10, 0, false, false, false, 5643845641946138544ull, 5643845641946138544ull},
    {"rotated masked", 32, kAlphaRGB, 16, 16, 32, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha | kTransferDepthMask, 0, 0, false, true, false, 2851350933913307640ull, 2851350933913307640ull},
    {"rotated masked faded", 32, kAlphaRGB, 16, 16, 32, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha | kTransferDepthMask, 60, 0, false, true, false, 405301972778908164ull, 405301972778908164ull},
    {"rotated multiply stage faded", 32, kAlphaRGB, 16, 16, 32, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha | kStageMultiply << 16, 100, 0, false, false, false, 7944189340392429296ull, 5983448113809992562ull},
    {"rotated add store", 32, kAlphaRGB, 16, 16, 32, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha | 0u << 24 | 0x80000000u, 30, 0, false, false, false, 9694785496701136031ull, 9694785496701136031ull},
    {"scaled 24 into 32", 24, kImageFormatRGB, 10, 6, 32, kImageFormatRGB, {1.5f, 0, 0, 2.25f}, 2 << 16, 1 << 16, 0, 0, 0, false, false, false, 9721542481267219917ull, 9721542481267219917ull},
    {"rotated 24 into 24 faded", 24, kImageFormatRGB, 10, 6, 24, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 8 << 16, 1 << 16, 0, 50, 0, false, false, false, 3636164613600984605ull, 3636164613600984605ull},
    {"rotated 32 alpha into 24", 32, kAlphaRGB, 16, 16, 24, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha, 0, 0, false, false, false, 4360635918732548783ull, 4360635918732548783ull},
    {"scaled 16 into 32", 16, kImageFormatRGB, 7, 5, 32, kImageFormatRGB, {3, 0, 0, 2}, 1 << 16, 1 << 16, 0, 0, 0, false, false, false, 17571204958260334397ull, 17571204958260334397ull},
    {"scaled 8 palette into 32", 8, kImageFormatRGB, 7, 5, 32, kImageFormatRGB, {2.5f, 0, 0, 3}, 1 << 16, 1 << 16, 0, 0, 0, false, false, false, 2715862989186920238ull, 2715862989186920238ull},
    {"scaled 8 ramp into 32", 8, kImageFormatRGB, 7, 5, 32, kImageFormatRGB, {2.5f, 0, 0, 3}, 1 << 16, 1 << 16, kTransferRamp, 20, 0, false, false, false, 7636327758829080953ull, 17182007523501168844ull},
    {"rotated 32 into grey", 32, kAlphaRGB, 16, 16, 8, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha, 0, 0, false, false, false, 9049424112821735059ull, 9049424112821735059ull},
    {"mapped quadrilateral", 32, kAlphaRGB, 16, 16, 32, kImageFormatRGB, {1, 0, 0, 1}, 0, 0, kTransferAlpha | kTransferPoints, 0, 0, false, false, true, 288437572845331972ull, 288437572845331972ull},
    {"mapped quadrilateral smooth faded", 32, kAlphaRGB, 16, 16, 32, kImageFormatRGB, {1, 0, 0, 1}, 0, 0, kTransferAlpha | kTransferPoints, 70, kDrawSmooth, true, false, true, 11267916197102661867ull, 11267916197102661867ull},
    {"shrunk 32 alpha smooth", 32, kAlphaRGB, 23, 17, 32, kImageFormatRGB, {0.75f, 0, 0, 0.75f}, 3 << 16, 2 << 16, kTransferAlpha, 0, kDrawSmooth, false, false, false, 4022773314070464408ull, 960446202069003941ull},
    {"enlarged 32 alpha smooth", 32, kAlphaRGB, 9, 7, 32, kImageFormatRGB, {2.5f, 0, 0, 2.5f}, 1 << 16, 1 << 16, kTransferAlpha, 0, kDrawSmooth, false, false, false, 3048394092188782157ull, 16937139134597451562ull},
    {"enlarged opaque smooth copy", 32, kImageFormatRGB, 9, 7, 32, kImageFormatRGB, {2.25f, 0, 0, 2.75f}, 0x18000, 0x14000, 0, 0, kDrawSmooth, false, false, false, 16987591378985826422ull, 15380275866179608677ull},
    {"enlarged opaque smooth faded", 32, kImageFormatRGB, 9, 7, 32, kImageFormatRGB, {2.25f, 0, 0, 2.75f}, 0x18000, 0x14000, 0, 160, kDrawSmooth, false, false, false, 5392604156062619702ull, 16149911209701586950ull},
    {"rotated smooth into alpha target", 32, kAlphaRGB, 16, 16, 32, kAlphaRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, 0, 0, kDrawSmooth, false, false, false, 142164028209893970ull, 7769370750444592694ull},
    {"mirrored rotated smooth", 32, kAlphaRGB, 15, 13, 32, kImageFormatRGB, {-kCos30, -kSin30, -kSin30, kCos30}, 30 << 16, 2 << 16, kTransferAlpha, 0, kDrawSmooth, false, false, false, 12161433888354481809ull, 7937093601384087754ull},
    {"sheared smooth clipped", 32, kAlphaRGB, 19, 15, 32, kImageFormatRGB, {1.25f, 0.4f, -0.3f, 0.9f}, -4 << 16, -3 << 16, kTransferAlpha, 0, kDrawSmooth, true, false, false, 17864416375479269165ull, 10821547188576965289ull},
    {"partly outside smooth faded", 32, kAlphaRGB, 19, 15, 32, kImageFormatRGB, {1.7f, 0, 0, 1.3f}, 25 << 16, 15 << 16, kTransferAlpha, 10, kDrawSmooth, false, false, false, 5643845641946138544ull, 6092845500569133015ull},
    {"fractional place smooth", 32, kAlphaRGB, 13, 11, 32, kImageFormatRGB, {1, 0, 0, 1}, 0x38000, 0x2C000, kTransferAlpha, 0, kDrawSmooth, false, false, false, 4876138402696147610ull, 7704710816526718370ull},
    {"fractional place smooth faded", 32, kAlphaRGB, 13, 11, 32, kImageFormatRGB, {1, 0, 0, 1}, 0x3A000, 0x2C400, kTransferAlpha, 200, kDrawSmooth, false, false, false, 533131076886981154ull, 1468110628059658999ull},
    {"odd sizes smooth", 32, kAlphaRGB, 5, 3, 32, kImageFormatRGB, {1.3f, 0.2f, -0.45f, 2.1f}, 7 << 16, 5 << 16, kTransferAlpha, 0, kDrawSmooth, false, false, false, 12098704985097423240ull, 12737740398753756568ull},
    {"one pixel smooth enlarged", 32, kAlphaRGB, 1, 1, 32, kImageFormatRGB, {6.5f, 0, 0, 4.5f}, 3 << 16, 2 << 16, kTransferAlpha, 0, kDrawSmooth, false, false, false, 8630688957827384513ull, 8630688957827384513ull},
    {"one column smooth rotated", 32, kAlphaRGB, 1, 9, 32, kImageFormatRGB, {3 * kCos30, 3 * kSin30, -kSin30, kCos30}, 10 << 16, 2 << 16, kTransferAlpha, 0, kDrawSmooth, false, false, false, 15207793223283465625ull, 9438930706979117785ull},
    {"smooth forced nearest", 32, kAlphaRGB, 16, 16, 32, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha, 0, kDrawSmooth | kDrawNearest, false, false, false, 18214361138968977826ull, 18214361138968977826ull},
    {"rotated smooth masked faded", 32, kAlphaRGB, 16, 16, 32, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha | kTransferDepthMask, 60, kDrawSmooth, false, true, false, 405301972778908164ull, 7756650912725592778ull},
    {"rotated smooth multiply stage", 32, kAlphaRGB, 16, 16, 32, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha | kStageMultiply << 16, 100, kDrawSmooth, false, false, false, 7944189340392429296ull, 13975533071510037752ull},
    {"rotated smooth add store", 32, kAlphaRGB, 16, 16, 32, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha | 0u << 24 | 0x80000000u, 30, kDrawSmooth, false, false, false, 9694785496701136031ull, 12170885857026273871ull},
    {"rotated smooth into 24", 32, kAlphaRGB, 16, 16, 24, kImageFormatRGB, {kCos30, kSin30, -kSin30, kCos30}, 14 << 16, 3 << 16, kTransferAlpha, 0, kDrawSmooth, false, false, false, 4360635918732548783ull, 11615562191780795728ull},
    {"scaled 24 smooth", 24, kImageFormatRGB, 10, 6, 32, kImageFormatRGB, {1.5f, 0, 0, 2.25f}, 2 << 16, 1 << 16, 0, 0, kDrawSmooth, false, false, false, 9721542481267219917ull, 9721542481267219917ull},
};
// clang-format on

std::uint64_t Draw(const Case& c, std::uint32_t processor) {
    // Comes first so that the chosen form is in force while the context is created, prepared and
    // run, and it lasts until Draw returns.
    ScopedProcessorFlags scope(processor);
    // Same seed for each case and form, so both forms start from identical images. Source,
    // palette, target and mask draw from it in turn; reordering these steps changes the later
    // contents and with them the hashes.
    std::mt19937 random(7);
    TestImage source(c.sourceWidth, c.sourceHeight, c.sourceDepth, c.sourceFormat);
    FillPixels(source, random);
    if (c.sourceDepth == 8) {
        // Shorter than the 256 values an 8-bit pixel can hold, so the palette of these sources is
        // only partly given.
        std::vector<std::uint32_t> palette(200);
        for (auto& entry : palette) entry = random();
        source.SetPalette(palette);
    }
    // 37 × 23 is odd both ways: full rows do not divide into groups of four pixels, and a row of
    // 24-bit pixels takes 111 bytes, not a multiple of four.
    TestImage target(37, 23, c.targetDepth, c.targetFormat, true);
    FillPixels(target, random);
    TestImage mask(37, 23, 32);
    // Filled in each case, masked or not, because the result hashes it either way.
    for (std::int32_t y = 0; y < 23; ++y)
        for (std::int32_t x = 0; x < 37; ++x) mask.SetPixel(x, y, random() % 200);
    // Edges are inclusive, as with the rectangle 0 to 15 that covers a 16-pixel source further
    // down: this one leaves columns 5 to 30 and rows 4 to 19 open.
    const ImageRect clip{5, 4, 30, 19};
    ImageDrawContext* ctx = ImageCreateDrawContext();
    // EXPECT rather than ASSERT, because a fatal assertion may only be used in a function
    // returning void and Draw returns the hash.
    EXPECT_EQ(ctx->operations.setTarget(ctx, target.Info(), c.clipped ? &clip : nullptr,
                                        c.masked ? mask.Info() : nullptr),
              0);
    ctx->operations.setBlendFlags(ctx, c.blend);
    // Not zero in either direction, so a mistake in applying the origin would shift the image and
    // show in the hashes. The negative y moves images up by one row.
    const ImagePoint origin{1, -1};
    ctx->operations.setOrigin(ctx, &origin);
    // Four corners as x, y pairs, with fractions in most of them so that the edges do not fall on
    // pixel borders. The points form no parallelogram: no 2×2 matrix with an offset could give the
    // same mapping.
    static const float quadrilateral[8] = {3.5f, 2.25f, 33.0f, 5.5f, 28.75f, 21.0f, 1.0f, 15.5f};
    ImageTransferParam p{};
    p.flags = c.flags | kTransferFixed | kTransferTransformed;
    p.x = c.x;
    p.y = c.y;
    p.source = source.Info();
    // Both ramp colours, the stage colour and the depth reference are set alike for each case,
    // whether its flags use them or not. Changing one of them changes the hashes of those cases
    // that do.
    p.colour1 = 0x102030;
    p.colour2 = 0xF0E0D0;
    p.transparency = c.transparency;
    p.depthReference = 100;
    p.matrix = c.matrix;
    p.colour = 0xC08040A0u;
    // Count and pointer go together: four points and the array, or zero and null when the matrix
    // decides.
    p.pointCount = c.points ? 4 : 0;
    p.points = c.points ? quadrilateral : nullptr;
    // Preparation has to succeed before the transfer, which takes only the context. A failure is
    // reported with the case's name, and a hash is still returned.
    EXPECT_EQ(ctx->operations.prepareTransfer(ctx, &p), kDrawDone) << c.name;
    EXPECT_EQ(ctx->operations.transfer(ctx), kDrawDone) << c.name;
    // The context was given pointers to the images, so it is destroyed while they still exist.
    ctx->operations.destroy(ctx);
    // The target is hashed first and the mask continues from that value, so one number pins both.
    // In masked cases this also catches a wrong write of the reference; in the others the mask
    // contributes its initial bytes.
    return Fnv(mask.Bytes(), Fnv(target.Bytes()));
}

TEST(TransformedTransferPixels, KeepTheirHashInEveryForm) {
    // Failures here do not end the loop, so one run reports each case and form that changed, which
    // shows whether a single path or a whole form is affected.
    for (const Case& c : kCases) {
        EXPECT_EQ(Draw(c, 0), c.hashPlain) << c.name << " (plain)";
        EXPECT_EQ(Draw(c, kVector), c.hashVector) << c.name << " (vector)";
    }
}

// A context keeps what it built for one transfer (its tables) for the next: a run of transfers
// with changing transparencies, stores, source parts and targets gives what a fresh context gives for each.
TEST(TransformedTransferPixels, AReusedContextDrawsAsFreshOnes) {
    // The plain form holds for the whole test, for the reused context and for the fresh ones
    // alike.
    ScopedProcessorFlags scope(0);
    std::mt19937 random(11);
    TestImage source(16, 16, 32, kAlphaRGB);
    FillPixels(source, random);
    // One pair of targets per depth, kept through all steps. Each step draws over what the earlier
    // ones left on both images of its pair, so they remain comparable only as long as each
    // comparison so far has held.
    TestImage reused24(37, 23, 24), fresh24(37, 23, 24), reused32(37, 23, 32), fresh32(37, 23, 32);
    static const float rotation[4] = {kCos30, kSin30, -kSin30, kCos30};
    // The store number belongs in the top byte of the flags. These steps leave out kTransferAlpha.
    constexpr std::uint32_t kCrossFade = kStoreCrossFade << 24;
    // Created once, outside the loop: what it keeps from one step to the next is the subject of
    // the test.
    ImageDrawContext* ctx = ImageCreateDrawContext();
    // Parts of the source: the whole, lower rows, fewer rows, then the whole again.
    const ImageRect whole{0, 0, 15, 15}, lower{2, 5, 13, 15}, fewer{2, 5, 13, 9};
    // The order is the test. Transparency 40 passes from a 24-bit alpha store to a 32-bit cross
    // fade, so a table kept by transparency alone would be wrong; 128 returns after other values;
    // and the part shrinks and grows between steps. A null part sets no source rectangle.
    const struct {
        std::uint32_t depth, transparency, flags;
        const ImageRect* part;
    } steps[] = {{24, 128, kTransferAlpha, nullptr}, {24, 40, kTransferAlpha, &lower},
                 {32, 40, kCrossFade, &fewer},       {32, 90, kCrossFade, &lower},
                 {24, 0, kTransferAlpha, &whole},    {24, 200, kTransferAlpha, &fewer},
                 {32, 128, kCrossFade, nullptr},     {24, 128, kTransferAlpha, &lower}};
    for (const auto& step : steps) {
        TestImage& reused = step.depth == 24 ? reused24 : reused32;
        TestImage& fresh = step.depth == 24 ? fresh24 : fresh32;
        ImageTransferParam p{};
        // Without kTransferFixed, so the position below is in whole pixels, unlike in Draw.
        p.flags = step.flags | kTransferTransformed;
        p.x = 9;
        p.y = 2;
        p.source = source.Info();
        p.sourceRect = step.part;
        p.transparency = step.transparency;
        p.matrix = rotation;
        // Set again for each step because the depth of the target changes along the run. The
        // context itself is not recreated.
        ASSERT_EQ(ctx->operations.setTarget(ctx, reused.Info(), nullptr, nullptr), 0);
        ASSERT_EQ(ctx->operations.prepareTransfer(ctx, &p), kDrawDone);
        ASSERT_EQ(ctx->operations.transfer(ctx), kDrawDone);
        // Gets the same parameters but has no earlier transfer behind it, so its result serves as
        // the reference for this step.
        ImageDrawContext* once = ImageCreateDrawContext();
        ASSERT_EQ(once->operations.setTarget(once, fresh.Info(), nullptr, nullptr), 0);
        ASSERT_EQ(once->operations.prepareTransfer(once, &p), kDrawDone);
        ASSERT_EQ(once->operations.transfer(once), kDrawDone);
        once->operations.destroy(once);
        // Compared after each step, not once at the end, so a failure names the first step at
        // which something kept from before was wrongly used again.
        ASSERT_EQ(reused.Bytes(), fresh.Bytes()) << step.depth << "/" << step.transparency;
    }
    ctx->operations.destroy(ctx);
}

}  // namespace
