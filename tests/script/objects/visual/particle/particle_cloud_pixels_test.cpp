// The exact pixels of particle clouds drawn through a sprite server, frame after frame, pinned by
// hash in the plain and the vector processor forms, the vector form with and without AVX2:
// spinning and zoomed particles of an image with alpha, still ones at fractional and whole places,
// fading ones, opaque images and a translucent sprite. The particles' tick and their transfers are
// tuned for speed; these bytes must stay.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/animation/owned_image.h"
#include "foundation/system/processor.h"
#include "graphics/animation/vzr_animation.h"
#include "script/objects/visual/particle/particle_system.h"
#include "sprite/server/sprite_server.h"
#include "tests/support/processor_flags.h"

namespace {

constexpr std::int32_t kWidth = 96;
constexpr std::int32_t kHeight = 72;
constexpr std::uint32_t kVector = kProcessorMMX | kProcessorSSE | kProcessorSSE2;

std::uint64_t Fnv(const ImageBufferInfo* image, std::uint64_t hash) {
    for (std::int32_t y = 0; y < image->height; ++y) {
        const std::uint8_t* row = image->pixels + static_cast<std::intptr_t>(y) * image->pitch;
        for (std::int32_t x = 0; x < image->width * 4; ++x) hash = (hash ^ row[x]) * 0x100000001B3ull;
    }
    return hash;
}

enum class Spot { kPremultiplied, kStraight, kOpaque };

// A 12 × 10 spot: soft alpha falling off from the middle (colour multiplied by it or not), or
// opaque stripes.
std::unique_ptr<VZRAnimation> MakeSpot(Spot kind) {
    const bool alpha = kind != Spot::kOpaque;
    ImageBuffer* image =
        ImageCreateBuffer(alpha ? kImageFormatAlpha | kImageFormatRGB : kImageFormatRGB, 12, 10, 32, 0);
    for (std::int32_t y = 0; y < 10; ++y)
        for (std::int32_t x = 0; x < 12; ++x) {
            const std::int32_t d = (2 * x - 11) * (2 * x - 11) + (2 * y - 9) * (2 * y - 9);
            const std::uint32_t a = d < 121 ? static_cast<std::uint32_t>(255 - d * 2) : 0;
            std::uint32_t pixel = 0xFF000000u | (x * 20u) << 16 | (y * 25u) << 8 | 0x40;
            if (kind == Spot::kStraight) pixel = a << 24 | 0xFFC040;
            if (kind == Spot::kPremultiplied)
                pixel = a << 24 | (0xF0 * a / 255) << 16 | (0x90 * a / 255) << 8 | (0x30 * a / 255);
            reinterpret_cast<std::uint32_t*>(image->pixels + y * image->pitch)[x] = pixel;
        }
    auto animation = std::make_unique<VZRAnimation>();
    animation->AddFrameImage(image);
    animation->SetFrameSequence({0});
    animation->SetCurrentFrame(0);
    return animation;
}

// The cloud as a sprite of the server, drawn with the given transfer as its pattern.
class CloudSprite : public VSprite {
public:
    CloudSprite(const VZRAnimation* animation, const ParticleParam& param, std::uint32_t transparency)
        : system(7) {
        system.SetLayer(0, {animation, 6, 5});
        system.SetParameter(param);
        pattern.transparency = transparency;
        SetVisible(true);
    }
    void GetRect(ImageRect* rect) const override { *rect = system.GetBounds(); }
    void Draw(VRenderContext* context) override { system.Draw(context, pattern); }
    std::int32_t AdvanceTime(std::int32_t milliseconds) override {
        Invalidate(nullptr);
        system.Tick(milliseconds, kWidth / 2, kHeight / 2);
        Invalidate(nullptr);
        return 0;
    }
    bool Invalidate(ImageRect* rect) override {
        ImageRect bounds = rect != nullptr ? *rect : system.GetBounds();
        return bounds.right >= bounds.left && ReportToOwner(bounds);
    }

    VParticleSystem system;
    ImageTransferParam pattern{};
};

struct Case {
    const char* name;
    Spot spot;
    ParticleParam param;
    std::int32_t count;
    std::int32_t tick;           // ms per frame
    std::uint32_t transparency;  // of the sprite
    bool wholePlaces;            // born on the pixel grid from an opaque mask
    std::uint64_t hashPlain;     // of every frame, with the plain processor form
    std::uint64_t hashVector;
};

ParticleParam Spinning() {
    ParticleParam p;
    p.rGenWidth = kWidth / 3;
    p.rGenHeight = kHeight / 3;
    p.rGenVelocity = 15.0;
    p.rGenVelocityRange = 30.0;
    p.rGenAngleRange = 360.0;
    p.rRevSpeed = 90.0;
    p.rRevSpeedRange = 45.0;
    p.rZoom = 0.75;
    p.rZoomRange = 0.75;
    p.nFadein = 100;
    p.nFadeTransparency = 256;
    p.rFadeZoom = 0.5;
    p.nFlags = ParticleParam::kFlagLoop;
    return p;
}

// Not turned, at zoom 1: fractional places while they fly.
ParticleParam Still(double velocity) {
    ParticleParam p;
    p.rGenWidth = kWidth / 3;
    p.rGenHeight = kHeight / 3;
    p.rGenVelocity = velocity;
    p.rGenAngleRange = 360.0;
    p.rZoom = 1.0;
    return p;
}

ParticleParam Fading() {
    ParticleParam p = Spinning();
    p.nFadein = 0;
    p.nDuration = 150;
    p.nFadeout = 120;
    p.nFadeTransparency = 200;
    p.rFadeZoom = 1.5;
    return p;
}

const Case kCases[] = {
    {"spinning premultiplied", Spot::kPremultiplied, Spinning(), 150, 16, 0, false, 15824996723925354121ull,
     9989993679610761501ull},
    {"spinning straight", Spot::kStraight, Spinning(), 150, 16, 0, false, 12602825881663104632ull,
     14334895026915709592ull},
    {"spinning opaque", Spot::kOpaque, Spinning(), 80, 16, 0, false, 11172595459949815421ull,
     6651489769193330574ull},
    {"spinning translucent sprite", Spot::kPremultiplied, Spinning(), 150, 16, 100, false,
     5966120513712708124ull, 7692618809080440840ull},
    {"spinning at whole places", Spot::kPremultiplied, Spinning(), 60, 16, 0, true, 9390417599991694479ull,
     12322051927339102438ull},
    {"still flying", Spot::kPremultiplied, Still(23.0), 60, 16, 0, false, 11316659734772107776ull,
     2504296122344446495ull},
    {"still at whole places", Spot::kPremultiplied, Still(0.0), 60, 16, 0, true, 7454450212698384997ull,
     7454450212698384997ull},
    {"still translucent at whole places", Spot::kStraight, Still(0.0), 60, 16, 90, true,
     13035986424043666981ull, 13035986424043666981ull},
    {"still opaque flying", Spot::kOpaque, Still(31.0), 40, 16, 0, false, 15562946714420010129ull,
     15094295522012463541ull},
    {"fading out", Spot::kPremultiplied, Fading(), 150, 25, 0, false, 9875281877376908458ull,
     16856750516443663507ull},
};

std::uint64_t DrawFrames(const Case& c, std::uint32_t processor) {
    ScopedProcessorFlags scope(processor);
    const std::unique_ptr<VZRAnimation> animation = MakeSpot(c.spot);
    OwnedImage mask(ImageCreateBuffer(kImageFormatRGB, 40, 30, 32, 0));
    VSpriteServer server;
    server.CreateImage(kImageFormatRGB, kWidth, kHeight, 32, 0);
    server.SetBackColor(0x203040, true);
    auto* cloud = new CloudSprite(animation.get(), c.param, c.transparency);
    server.AddSprite(0, cloud);
    // Every cell of the mask takes a birth: points (column − 20, row − 15) around the origin.
    ParticleMask cells;
    cells.originX = -20 * 65536;
    cells.originY = -15 * 65536;
    if (c.wholePlaces) cloud->system.SetMask(mask.get(), cells);
    cloud->system.CreateParticles(c.count, kWidth / 2, kHeight / 2);
    server.Refresh();
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (int frame = 0; frame < 8; ++frame) {
        server.AdvanceTime(c.tick);
        server.Refresh();
        hash = Fnv(server.GetImage(), hash);
    }
    server.DeleteAllSprites();
    return hash;
}

TEST(ParticleCloudPixels, KeepTheirHashInEveryForm) {
    const bool avx2 = ProcessorRunsAvx2();
    for (const Case& c : kCases) {
        EXPECT_EQ(DrawFrames(c, 0), c.hashPlain) << c.name << " (plain)";
        EXPECT_EQ(DrawFrames(c, kVector), c.hashVector) << c.name << " (vector)";
        if (avx2) {
            EXPECT_EQ(DrawFrames(c, kVector | kProcessorAVX2), c.hashVector) << c.name << " (AVX2)";
        }
    }
}

}  // namespace
