// The ParticleSprite in a headless window on the virtual clock: particles drawn over the sprite
// through the window's render context at their place, faded and zoomed, each picture checked by
// hand first and then pinned by its hash; the sprite's rectangle and opaque area with particles;
// and births stopped while the global animation flags hold particles still.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/window_messages.h"
#include "script/objects/visual/particle/qs_particle_sprite.h"
#include "sprite/window/window_sprite_interface.h"
#include "tests/sprite/sprite_support.h"
#include "tests/sprite/window_picture.h"

namespace {

constexpr std::int32_t kSide = 32;
constexpr std::uint32_t kRed = 0xFF0000;
// Where the sprite is placed: every particle is born there (no generation area, no speed).
constexpr ImagePoint kOrigin{10, 12};

class ParticleWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::UseWindowBackend("headless"));
        platform::UseVirtualClock(1000);
        tree.CreateImage(kImageFormatRGB, kSide, kSide, 32, 0);
        tree.SetBackColor(0xFF000000, true);
        tree.SetVisible(true);
        auto* animation = new VZRAnimation;
        animation->AddFrameImage(FilledImage(kImageFormatRGB, 2, 2, 0xFF000000 | kRed));
        animation->SetFrameSequence({0});
        animation->SetCurrentFrame(0);
        ASSERT_EQ(spot.AttachResource(animation, VQSResource::kImage, u"spot"), 0);
        sprite = new VQSParticleSprite;
        VSpriteParam param;
        sprite->GetParameter(&param);
        param.ptDstPos = kOrigin;
        sprite->SetParameter(param);
        const ImagePoint corner{0, 0};
        ASSERT_EQ(sprite->SetParticleImage(&spot, &corner, 0, nullptr), 0);
        sprite->SetVisible(true);
        tree.AddSprite(0, sprite);
        window.AttachInterface(&tree);
        ASSERT_EQ(window.Create("particles", 0, 0, 0, 0, kSide, kSide), nullptr);
        platform::ShowWindow(window.GetHandle(), 1);
        PumpMessages();
    }
    void TearDown() override {
        tree.DetachSprite(sprite);
        delete sprite;
        if (window.GetHandle() != 0) window.Destroy();
        PumpMessages();
        platform::UseRealClock();
    }
    void SetParam(const ParticleParam& param) { sprite->GetParticleSystem().SetParameter(param); }
    // One timer tick of the window after `ms` on the virtual clock; the picture it shows.
    WindowPicture Tick(std::uint32_t ms) {
        platform::AdvanceVirtualClock(ms);
        window.SendMessage(platform::WM_TIMER, kSpriteTimerId, 0);
        PumpMessages();
        WindowPicture picture;
        EXPECT_TRUE(picture.Read(window.GetHandle()));
        return picture;
    }

    VQSResource spot;
    VWindowSpriteInterface tree;
    VWindow window;
    VQSParticleSprite* sprite = nullptr;
};

bool Inside(std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t top, std::int32_t side) {
    return x >= left && y >= top && x < left + side && y < top + side;
}

}  // namespace

TEST_F(ParticleWindow, AParticleShowsItsImageAtItsHotSpotAndItsRectangleJoinsTheSprites) {
    ParticleParam param;
    param.rZoom = 1.0;
    SetParam(param);
    sprite->CreateParticles(1);
    const WindowPicture picture = Tick(16);
    for (std::int32_t y = 0; y < kSide; ++y)
        for (std::int32_t x = 0; x < kSide; ++x)
            ASSERT_EQ(picture.At(x, y), Inside(x, y, kOrigin.x, kOrigin.y, 2) ? kRed : 0u) << x << ", " << y;
    EXPECT_EQ(picture.Hash(), 0x762a01c95fba7325u);
    ImageRect rect, opaque;
    sprite->GetRect(&rect);
    // The particle's box (diagonal 3 around it) with the margin of 2.
    EXPECT_LE(rect.left, kOrigin.x - 5);
    EXPECT_GE(rect.right, kOrigin.x + 5);
    EXPECT_FALSE(sprite->GetOpaqueRect(&opaque));
}

TEST_F(ParticleWindow, AFadingParticleIsDrawnHalfTransparentAndAZoomedOneLarger) {
    ParticleParam param;
    param.rZoom = 2.0;
    param.nFadein = 200;
    param.nFadeTransparency = 256;
    param.rFadeZoom = 2.0;
    SetParam(param);
    sprite->CreateParticles(1);
    // Age 100: half way through the fade-in, half transparent over black, twice the size.
    WindowPicture picture = Tick(100);
    for (std::int32_t y = 0; y < kSide; ++y)
        for (std::int32_t x = 0; x < kSide; ++x) {
            if (!Inside(x, y, kOrigin.x, kOrigin.y, 4)) {
                ASSERT_EQ(picture.At(x, y), 0u) << x << ", " << y;
            } else if (Inside(x, y, kOrigin.x + 1, kOrigin.y + 1, 2)) {
                const std::uint32_t red = picture.At(x, y) >> 16;
                EXPECT_NEAR(static_cast<double>(red), 127.5, 1.0) << x << ", " << y;
                EXPECT_EQ(picture.At(x, y) & 0xFFFF, 0u);
            }
        }
    EXPECT_EQ(picture.Hash(), 0xe961d6a745587325u);
    // From age 200 on the particle is at its own transparency.
    picture = Tick(100);
    EXPECT_EQ(picture.At(kOrigin.x + 1, kOrigin.y + 1), kRed);
}

TEST_F(ParticleWindow, ParticlesStayStillWhileTheAnimationFlagsHoldThem) {
    ParticleParam param;
    param.rZoom = 1.0;
    param.rGenVelocity = 500.0;  // ten pixels in 20 ms
    SetParam(param);
    sprite->CreateParticles(1);
    const std::uint32_t before = SetGlobalAnimationFlags(0, VQSParticleSprite::kAnimationParticles);
    Tick(20);
    EXPECT_EQ(sprite->GetParticleSystem().GetParticles()[0].x, static_cast<float>(kOrigin.x));
    SetGlobalAnimationFlags(before, 0xFFFFFFFFu);
    const WindowPicture picture = Tick(20);
    EXPECT_EQ(sprite->GetParticleSystem().GetParticles()[0].x, static_cast<float>(kOrigin.x + 10));
    EXPECT_EQ(picture.At(kOrigin.x + 10, kOrigin.y), kRed);
    EXPECT_EQ(picture.At(kOrigin.x, kOrigin.y), 0u);
}

// The cloud draws its own share of the image's frames: a Resource that goes (a script's local
// variable at the end of its function) leaves the particles drawable, not pointing at freed frames.
TEST_F(ParticleWindow, ParticlesStayDrawableWhenTheirImagesResourceGoes) {
    constexpr std::uint32_t kBlue = 0x0000FF;
    auto gone = std::make_unique<VQSResource>();
    auto* animation = new VZRAnimation;
    animation->AddFrameImage(FilledImage(kImageFormatRGB, 2, 2, 0xFF000000 | kBlue));
    animation->SetFrameSequence({0});
    animation->SetCurrentFrame(0);
    ASSERT_EQ(gone->AttachResource(animation, VQSResource::kImage, u"gone"), 0);
    const ImagePoint corner{0, 0};
    ASSERT_EQ(sprite->SetParticleImage(gone.get(), &corner, 0, nullptr), 0);
    gone.reset();
    ParticleParam param;
    param.rZoom = 1.0;
    SetParam(param);
    sprite->CreateParticles(1);
    const WindowPicture picture = Tick(16);
    EXPECT_EQ(picture.At(kOrigin.x, kOrigin.y), kBlue);
    EXPECT_EQ(picture.At(kOrigin.x + 1, kOrigin.y + 1), kBlue);
    EXPECT_EQ(picture.At(kOrigin.x + 2, kOrigin.y), 0u);
}
