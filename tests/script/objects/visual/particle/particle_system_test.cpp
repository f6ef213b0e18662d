// The particle cloud: the random sequence, births per tick from the rate, flight, the fades at
// both ends of the lifetime, death by age or by the end of a non-looping animation, the bounds,
// the mask generators and the records' byte layouts.
#include "script/objects/visual/particle/particle_system.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "graphics/animation/vzr_animation.h"

namespace {

// An animation of `total` ms over `frames` solid frames of w × h.
struct TestAnimation {
    // Each frame gets its own shade (0x10, 0x20 and so on) and appears once in the sequence, in
    // order. The total time is set apart from the frame count, so a single frame can still run for
    // 500 ms.
    TestAnimation(std::uint32_t total, std::int32_t w, std::int32_t h, std::uint32_t frames = 1) {
        std::vector<std::uint32_t> sequence;
        for (std::uint32_t i = 0; i < frames; ++i) {
            ImageBuffer* image = ImageCreateBuffer(kImageFormatRGB, w, h, 32, 0);
            ImageFill(image, 0xFF000000u | (0x10u * (i + 1)));
            animation.AddFrameImage(image);
            sequence.push_back(i);
        }
        animation.SetFrameSequence(sequence);
        animation.SetTotalTime(total);
        animation.SetCurrentFrame(0);
    }
    // Layers are given the address of this member, so the tests declare the TestAnimation before
    // the cloud that uses it, and it is destroyed after that cloud.
    VZRAnimation animation;
};

// A still cloud: particles born at the origin, not moving, living for ever.
VParticleSystem StillSystem(std::uint32_t seed = 1) {
    // Only the zoom is set; the other parameters keep their defaults. The fixed seed makes each
    // run repeat the same births.
    VParticleSystem system(seed);
    ParticleParam param;
    param.rZoom = 1.0;
    system.SetParameter(param);
    return system;
}

}  // namespace

// From seed 0 the states run 2591233617, 2662499814, 3018830799, 505518428. Each call takes one
// step first and then uses the new state without its low 8 bits, so the order of the calls below
// decides the expected numbers.
TEST(ParticleRandom, TheSequenceAndItsUsesFollowTheCongruence) {
    // x(n+1) = 5 x(n) - 1703733679 mod 2^32, used through x >> 8, from seed 0.
    VParticleRandom random(0);
    EXPECT_EQ(random.Next(), 10122006u);
    EXPECT_EQ(random.GetState(), 2591233617u);
    EXPECT_EQ(random.NextIndex(7), 6);  // 10400389 mod 7
    // The third state gives 11792307, and its low 12 bits are 4019.
    EXPECT_EQ(random.NextFraction(), 4019u);
    // The fourth state gives 1974681, and its low 15 bits are 8601.
    EXPECT_EQ(random.Next15(), 8601u);
    // Going back to the first state makes the next step yield 10400389 again, whose low byte is
    // 133.
    random.SetState(2591233617u);
    EXPECT_EQ(random.NextByte(), 133u);
    // A count that is not positive gives 0 and still moves the sequence on.
    random.SetState(0);
    EXPECT_EQ(random.NextIndex(0), 0);
    EXPECT_EQ(random.NextIndex(-3), 0);
    // This is the second state after 0, which proves that both calls above took their step.
    EXPECT_EQ(random.GetState(), 2662499814u);
}

// The rate counts particles per 100 s, so a tick is worth rate · ms / 100000 births. For 250000
// and 10 ms that is 25, and four ticks make 100. A rate of zero or below makes none.
TEST(ParticleBirths, TheRateGivesWholeParticlesPerTickAndTheRemainderByChance) {
    struct Case {
        std::int32_t rate;
        std::int32_t tick;
        std::int32_t ticks;
        std::size_t least, most;  // particles made in all
    };
    const Case cases[] = {
        {100000, 16, 10, 160, 160},  // one per ms, no remainder
        {250000, 10, 4, 100, 100},
        {6000, 16, 1000, 912, 1008},    // 0.96 per tick: 960 on average
        {100000, 5000, 1, 1000, 1000},  // a long tick counts as 1000 ms
        {100000, -5, 1, 1000, 1000},    // and so does a negative one
        {0, 16, 100, 0, 0},
        {-100000, 16, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " per 100 s, ticks of " << c.tick);
        VParticleSystem system = StillSystem();
        system.SetRate(c.rate);
        std::size_t before = 0;
        for (std::int32_t i = 0; i < c.ticks; ++i) {
            system.Tick(c.tick, 0.0f, 0.0f);
            // Nothing dies in a still cloud, so the growth of the list is the number of births in
            // this tick and the subtraction cannot wrap below zero.
            const std::size_t born = system.GetParticles().size() - before;
            // The whole part of 0.96 is 0, so a tick can make one particle by chance but not two.
            if (c.rate == 6000) {
                EXPECT_LE(born, 1u);
            }
            before = system.GetParticles().size();
        }
        EXPECT_GE(before, c.least);
        EXPECT_LE(before, c.most);
    }
}

// Births are drawn from the seed alone, so equal seeds must give equal clouds. Widths and heights
// reach to both sides of the birth place (100 ± 50, 200 ± 20), whereas the ranges of speed, spin,
// zoom and flicker are added on top of their base value, with the upper end left out.
TEST(ParticleBirths, OneSeedGivesOneCloudAndEveryValueLiesInItsSpan) {
    ParticleParam param;
    param.rGenWidth = 50.0;
    param.rGenHeight = 20.0;
    param.rGenVelocity = 10.0;
    param.rGenVelocityRange = 5.0;
    param.rGenAngle = 90.0;
    param.rGenAngleRange = 0.0;
    param.rRevSpeed = 30.0;
    param.rRevSpeedRange = 60.0;
    param.rZoom = 1.0;
    param.rZoomRange = 0.5;
    param.pfFlickness[0] = {2.0, 1.0, 0.5, 0.0};
    // The layer count and the parameter come before the births because a particle picks its layer
    // and its values when it is born.
    const auto make = [&](std::uint32_t seed) {
        VParticleSystem system(seed);
        system.SetLayerCount(3);
        system.SetParameter(param);
        system.CreateParticles(200, 100.0f, 200.0f);
        return system;
    };
    const VParticleSystem a = make(7), b = make(7), c = make(8);
    ASSERT_EQ(a.GetParticles().size(), 200u);
    bool differs = false;
    std::array<int, 3> layers{};
    for (std::size_t i = 0; i < 200; ++i) {
        const Particle& p = a.GetParticles()[i];
        EXPECT_EQ(p.x, b.GetParticles()[i].x);
        EXPECT_EQ(p.zoom, b.GetParticles()[i].zoom);
        // One differing place is enough: single particles of two seeds may happen to agree.
        differs = differs || p.x != c.GetParticles()[i].x;
        ASSERT_GE(p.layer, 0);
        ASSERT_LT(p.layer, 3);
        ++layers[static_cast<std::size_t>(p.layer)];
        EXPECT_GE(p.x, 50.0f);
        EXPECT_LE(p.x, 150.0f);
        EXPECT_GE(p.y, 180.0f);
        EXPECT_LE(p.y, 220.0f);
        // Straight down at 10 … 15 pixels per second: the flicker runs across it, along x.
        EXPECT_NEAR(p.velocityX, 0.0f, 1e-5f);
        EXPECT_GE(p.velocityY, 10.0f);
        EXPECT_LT(p.velocityY, 15.0f);
        // The flicker direction is a unit vector at right angles to the flight, here (1, 0) for a
        // particle moving down.
        EXPECT_NEAR(p.flickerX, 1.0f, 1e-6f);
        EXPECT_GE(p.spin, 30.0);
        EXPECT_LT(p.spin, 90.0);
        EXPECT_GE(p.zoom, 1.0);
        EXPECT_LT(p.zoom, 1.5);
        EXPECT_GE(p.flicker[0].amplitude, 2.0);
        EXPECT_LT(p.flicker[0].amplitude, 3.0);
        EXPECT_EQ(p.flicker[0].period, 0.5);
        EXPECT_GE(p.phase, 0.0);
        // The phase is an angle in radians within one full turn; the constant is slightly above
        // pi, so the limit does not cut off valid values.
        EXPECT_LT(p.phase, 2.0 * 3.14159266);
        EXPECT_EQ(p.age, 0);
    }
    EXPECT_TRUE(differs);
    // An even choice gives about 67 particles per layer. The limit of 30 only catches a layer that
    // is hardly ever picked.
    for (const int count : layers) EXPECT_GT(count, 30);
}

// Each case switches on one influence on top of a flight along x, where 100 pixels per second for
// 0.5 s make 50. The shrink acts before the move: 100 · 0.5 · 0.5 = 25. Gravity adds 10 · 0.5 = 5
// to y, and the stream adds 4 · 0.5 = 2 to x and -8 · 0.5 = -4 to y.
TEST(ParticleFlight, OneUpdateMovesByVelocityShrinkGravityAndStream) {
    struct Case {
        const char* name;
        double shrink;
        float gravity[2];
        float stream[2];
        float x, y;  // after 500 ms from (0, 0) at (100, 0) pixels per second
    };
    const Case cases[] = {
        {"velocity", 0.0, {0, 0}, {0, 0}, 50.0f, 0.0f},
        // (1 - 0.75)^0.5 = 0.5 of the speed is left.
        {"shrink", 0.75, {0, 0}, {0, 0}, 25.0f, 0.0f},
        // The gravity velocity grows by g·s and moves the particle by itself.
        {"gravity", 0.0, {0, 10}, {0, 0}, 50.0f, 5.0f},
        {"stream", 0.0, {0, 0}, {4, -8}, 52.0f, -4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VParticleSystem system(3);
        ParticleParam param;
        param.rGenVelocity = 100.0;
        param.rShrink = c.shrink;
        param.vGravity[0] = c.gravity[0];
        param.vGravity[1] = c.gravity[1];
        param.vStream[0] = c.stream[0];
        param.vStream[1] = c.stream[1];
        system.SetParameter(param);
        system.CreateParticles(1, 0.0f, 0.0f);
        // Updating a copy runs the flight alone, without the births and deaths of a whole tick.
        Particle p = system.GetParticles()[0];
        system.UpdateParticle(&p, 500);
        EXPECT_NEAR(p.x, c.x, 1e-4f);
        EXPECT_NEAR(p.y, c.y, 1e-4f);
        // Without flicker the drawn place is exactly the flown one.
        EXPECT_EQ(p.drawnX, p.x);
        EXPECT_EQ(p.age, 500);
    }
}

TEST(ParticleFlight, TheFlickerSwingsTheDrawnPositionAcrossTheFlight) {
    VParticleSystem system(3);
    ParticleParam param;
    param.rGenVelocity = 0.0;
    param.vGenSpeed[1] = 100.0f;                  // straight down: flicker along -x … +x
    param.pfFlickness[0] = {4.0, 0.0, 1.0, 0.0};  // 4 pixels, one swing a second
    param.pfFlickness[1] = {9.0, 0.0, 0.0, 0.0};  // no period: no part
    system.SetParameter(param);
    system.CreateParticles(1, 0.0f, 0.0f);
    Particle p = system.GetParticles()[0];
    // The phase is random at birth; at 0 the swing depends on the age alone.
    p.phase = 0.0;
    system.UpdateParticle(&p, 250);  // a quarter swing: sin = 1
    EXPECT_NEAR(p.drawnX - p.x, 4.0f, 1e-4f);
    EXPECT_NEAR(p.y, 25.0f, 1e-4f);
    // The argument is the time passed, not the age. The age is now 250 + 500 = 750 ms. The swing
    // is measured from the flown x each time, so the earlier offset of 4 does not pile up.
    system.UpdateParticle(&p, 500);  // three quarters: sin = -1
    EXPECT_NEAR(p.drawnX - p.x, -4.0f, 1e-4f);
}

// Transparency runs from 0, fully visible, to 256, invisible. The fade's transparency is joined
// with the sprite's by multiplying what each lets show, so a half fade over a sprite at 64 shows
// 128 · 192 / 256 = 96 parts and ends at 256 - 96 = 160. The zoom moves in a straight line between
// the faded zoom and the particle's own.
TEST(ParticleFades, TransparencyAndZoomRunBetweenTheFadedEndsAndTheParticlesOwn) {
    struct Case {
        std::int32_t fadein, fadeout, duration, fadeTransparency;
        std::int32_t age, spriteTransparency;
        std::int32_t transparency;
        double zoom;  // own zoom 2.0, faded zoom 0.0
    };
    const Case cases[] = {
        {200, 0, 0, 256, 0, 0, 256, 0.0},  // invisible at birth, at the faded zoom
        {200, 0, 0, 256, 100, 0, 128, 1.0},
        {200, 0, 0, 256, 200, 0, 0, 2.0},     // fully its own from the end of the fade-in
        {200, 0, 0, 256, 100, 64, 160, 1.0},  // 256 - 128 · 192 / 256
        {200, 0, 0, 128, 0, 0, 128, 0.0},
        {200, 0, 0, 256, 200, 64, 64, 2.0},
        {0, 200, 1000, 256, 800, 0, 0, 2.0},  // the fade-out starts after 800
        {0, 200, 1000, 256, 900, 0, 128, 1.0},
        {0, 200, 1000, 256, 1000, 0, 256, 0.0},
        {0, 200, 0, 256, 50, 0, 0, 2.0},  // no lifetime: nothing to fade out towards
        {100, 100, 1000, 256, 50, 0, 128, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "in " << c.fadein << " out " << c.fadeout << " age " << c.age);
        VParticleSystem system(1);
        ParticleParam param;
        param.nFadein = c.fadein;
        param.nFadeout = c.fadeout;
        param.nDuration = c.duration;
        param.nFadeTransparency = c.fadeTransparency;
        param.rFadeZoom = 0.0;
        system.SetParameter(param);
        // The particle is built by hand, so its age can be set to the exact edges of the fades
        // without any ticks.
        Particle p;
        p.zoom = 2.0;
        p.age = c.age;
        const VParticleSystem::Look look = system.FadedLook(p, c.spriteTransparency);
        EXPECT_EQ(look.transparency, c.transparency);
        EXPECT_DOUBLE_EQ(look.zoom, c.zoom);
    }
}

// A particle dies in the tick in which its age reaches the lifetime: with 300 ms it lives after
// ticks 1 and 2 and is gone after the third. A non-looping animation of 500 ms ends it in the
// fifth tick in the same way, and whichever end comes first counts.
TEST(ParticleDeath, ByTheLifetimeOrByTheEndOfANonLoopingAnimation) {
    struct Case {
        const char* name;
        std::int32_t duration;
        std::int32_t flags;
        bool animated;
        int ticksAlive;              // ticks of 100 ms after which it still lives; -1: never dies
        std::int32_t animationTime;  // after 7 ticks when it lives that long
    };
    const Case cases[] = {
        {"lifetime", 300, 0, false, 2, 0},
        {"lifetime before animation", 300, 0, true, 2, 0},
        {"animation end", 0, 0, true, 4, 0},
        {"animation end within a long life", 5000, 0, true, 4, 0},
        {"looping animation", 0, ParticleParam::kFlagLoop, true, -1, 200},
        {"no end at all", 0, 0, false, -1, 700},
    };
    TestAnimation animation(500, 4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VParticleSystem system = StillSystem();
        // Starting from the cloud's own parameter keeps the zoom of 1 that StillSystem has set.
        ParticleParam param = system.GetParameter();
        param.nDuration = c.duration;
        param.nFlags = c.flags;
        param.nAnimationSpeed = 256;  // animation time runs with the age
        system.SetParameter(param);
        if (c.animated) system.SetLayer(0, {&animation.animation, 0, 0});
        system.CreateParticles(1, 0.0f, 0.0f);
        for (int tick = 1; tick <= 7; ++tick) {
            system.Tick(100, 0.0f, 0.0f);
            const bool alive = c.ticksAlive < 0 || tick <= c.ticksAlive;
            // The size is asserted on every tick, which also makes the access to the first
            // particle after the loop valid.
            ASSERT_EQ(system.GetParticles().size(), alive ? 1u : 0u) << "after tick " << tick;
        }
        if (c.ticksAlive < 0) {
            // A looping animation wraps its time, so 700 ms leave 700 - 500 = 200. With no
            // animation the time simply runs on to 700.
            EXPECT_EQ(system.GetParticles()[0].animationTime, c.animationTime);
        }
    }
}

// The tick brings the ages to 300, 100, 250 and 110. With a lifetime of 250 the first and third
// die, the third exactly on the limit. The layer number serves as a label that shows who is left
// and in which order.
TEST(ParticleDeath, TheDeadLeaveAndTheOthersKeepTheirOrder) {
    VParticleSystem system = StillSystem();
    ParticleParam param = system.GetParameter();
    param.nDuration = 250;
    system.SetParameter(param);
    std::vector<Particle> particles(4);
    const std::int32_t ages[] = {200, 0, 150, 10};
    for (std::size_t i = 0; i < 4; ++i) {
        particles[i].age = ages[i];
        particles[i].layer = static_cast<std::int32_t>(i);
    }
    system.ReplaceParticles(particles);
    system.Tick(100, 0.0f, 0.0f);
    ASSERT_EQ(system.GetParticles().size(), 2u);
    EXPECT_EQ(system.GetParticles()[0].layer, 1);
    EXPECT_EQ(system.GetParticles()[1].layer, 3);
}

// The box reaches one full diagonal from the particle's place in each direction, enough for an
// image turned about its corner. With 5 for the diagonal and 2 for the margin that is 7, so x = 10
// gives 3 to 17 and y = 20 gives 13 to 27. An empty cloud is told by right lying below left.
TEST(ParticleBounds, TheBoxesOfTheLivingWidenedByTwoAndEmptyWithoutParticles) {
    TestAnimation animation(0, 3, 4);  // diagonal 5
    VParticleSystem system = StillSystem();
    system.SetLayer(0, {&animation.animation, 0, 0});
    system.Tick(16, 0.0f, 0.0f);
    EXPECT_LT(system.GetBounds().right, system.GetBounds().left);
    system.CreateParticles(1, 10.0f, 20.0f);
    system.Tick(16, 0.0f, 0.0f);
    const ImageRect bounds = system.GetBounds();
    EXPECT_EQ(bounds.left, 3);
    EXPECT_EQ(bounds.top, 13);
    EXPECT_EQ(bounds.right, 17);
    EXPECT_EQ(bounds.bottom, 27);
    ParticleParam param = system.GetParameter();
    param.nDuration = 1;
    system.SetParameter(param);
    // This tick takes the particle from age 16 to 32, past its new lifetime of 1. The checks
    // follow a further tick, which runs on an empty cloud.
    system.Tick(16, 0.0f, 0.0f);
    system.Tick(16, 0.0f, 0.0f);
    EXPECT_TRUE(system.GetParticles().empty());
    EXPECT_LT(system.GetBounds().right, system.GetBounds().left);
}

namespace {

// An 8 × 6 grey mask covering only column 5 (and, in `spot`, only the pixel (2, 3)).
ImageBuffer* MaskImage(bool spot) {
    // One byte per pixel, 255 where the mask covers and 0 elsewhere, with rows one pitch apart.
    // The caller releases the image.
    ImageBuffer* image = ImageCreateBuffer(2, 8, 6, 8, 0);
    ImageFill(image, 0);
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
            if (spot ? (x == 2 && y == 3) : x == 5) image->pixels[y * image->pitch + x] = 255;
    return image;
}

}  // namespace

TEST(ParticleMask, PointsComeOnlyFromWhatTheMaskCovers) {
    struct Case {
        const char* name;
        bool spot;
        std::int32_t mode;
        float directionX, directionY;
        bool anyPoint;
    };
    const Case cases[] = {
        {"area spot", true, ParticleMask::kModePrecompute, 1, 0, true},
        {"inverted area", true, ParticleMask::kModePrecompute | ParticleMask::kModeInvert, 1, 0, true},
        {"edge from the left", false, ParticleMask::kModeEdge, 1, 0, true},
        {"edge from the right", false, ParticleMask::kModeEdge, -2, 0, true},
        {"edge from the top", false, ParticleMask::kModeEdge, 0, 1, true},
        {"edge without direction", false, ParticleMask::kModeEdge, 0, 0, false},
    };
    // The two masks are shared by the cases and released after the loop, when every cloud that was
    // given one is gone.
    ImageBuffer* images[2] = {MaskImage(false), MaskImage(true)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VParticleSystem system(11);
        ParticleMask mask;
        mask.mode = c.mode;
        mask.count = 64;
        mask.directionX = c.directionX;
        mask.directionY = c.directionY;
        system.SetMask(images[c.spot ? 1 : 0], mask);
        // The list is flat, x and y in turn, hence the steps of two below.
        const std::vector<float>& points = system.GetGenerationPoints();
        EXPECT_EQ(!points.empty(), c.anyPoint);
        for (std::size_t i = 0; i < points.size(); i += 2) {
            const float x = points[i], y = points[i + 1];
            if ((c.mode & ParticleMask::kModeInvert) != 0) {
                // The inverted mask may give any pixel but the covered one, so the pair is tested
                // together: x = 2 or y = 3 alone is allowed.
                EXPECT_FALSE(x == 2.0f && y == 3.0f);
            } else if (c.spot) {
                EXPECT_EQ(x, 2.0f);
                EXPECT_EQ(y, 3.0f);
            } else {
                EXPECT_EQ(x, 5.0f);
            }
            EXPECT_GE(x, 0.0f);
            EXPECT_LT(x, 8.0f);
            EXPECT_GE(y, 0.0f);
            EXPECT_LT(y, 6.0f);
        }
        // Births take the precomputed points.
        system.CreateParticles(10, 100.0f, 0.0f);
        if (!c.spot) {
            // Points are relative to the birth place: 100 + 5 = 105.
            for (const Particle& p : system.GetParticles()) EXPECT_EQ(p.x, 105.0f);
        }
    }
    for (ImageBuffer* image : images) ImageRelease(image);
}

// Origin and scale are fixed-point numbers with 65536 as 1. The scale applies to the mask's column
// and the origin is added unscaled: 10 + 5 · 2 = 20.
TEST(ParticleMask, TheOriginAndScaleMoveTheEdgePoints) {
    ImageBuffer* image = MaskImage(false);
    VParticleSystem system(5);
    ParticleMask mask;
    mask.mode = ParticleMask::kModeEdge;
    mask.count = 16;
    mask.scaleW = 2 * 65536;
    mask.originX = 10 * 65536;
    system.SetMask(image, mask);
    ASSERT_FALSE(system.GetGenerationPoints().empty());
    for (std::size_t i = 0; i < system.GetGenerationPoints().size(); i += 2)
        EXPECT_EQ(system.GetGenerationPoints()[i], 20.0f);
    // Without the precompute or edge bit nothing is kept, and births pick their point each time.
    mask.mode = 0;
    // Setting the mask again must also clear the points kept from the edge mode.
    system.SetMask(image, mask);
    EXPECT_TRUE(system.GetGenerationPoints().empty());
    ImageRelease(image);
}

// The numbers lie in little-endian order, so the highest byte of a field, with the sign and part
// of the exponent, comes last. Each check therefore looks at offset + 3 for a float and offset + 7
// for a double. Moving a field breaks these offsets and with them the reading of saved records.
TEST(ParticleRecords, TheFieldsLieAtTheirOffsetsAndComeBackWhole) {
    ParticleParam param;
    param.nDuration = 0x01020304;
    param.rFadeZoom = 0.5;
    param.pfFlickness[1].rFrequencyRange = -2.0;
    param.vGenSpeed[1] = 3.0f;
    param.vGravity[1] = -1.0f;
    std::array<std::uint8_t, ParticleParam::kRecordSize> bytes{};
    param.Write(bytes.data());
    // The duration starts at offset 4, lowest byte first: 04 03 02 01.
    EXPECT_EQ(bytes[4], 0x04);
    EXPECT_EQ(bytes[7], 0x01);
    EXPECT_EQ(bytes[24 + 7], 0x3F);  // 0.5 = 0x3FE0000000000000
    EXPECT_EQ(bytes[24 + 6], 0xE0);
    EXPECT_EQ(bytes[152 + 24 + 7], 0xC0);  // -2.0 = 0xC000000000000000
    EXPECT_EQ(bytes[188 + 3], 0x40);       // 3.0f = 0x40400000
    EXPECT_EQ(bytes[212 + 3], 0xBF);       // -1.0f = 0xBF800000
    ParticleParam back;
    back.Read(bytes.data());
    EXPECT_EQ(back.nDuration, param.nDuration);
    EXPECT_EQ(back.pfFlickness[1].rFrequencyRange, -2.0);
    EXPECT_EQ(back.vGravity[1], -1.0f);

    Particle p;
    p.layer = 2;
    p.gravityY = 1.0f;
    p.angle = -2.0;
    p.flicker[1].period = 0.5;
    p.phase = 0.5;
    std::array<std::uint8_t, Particle::kRecordSize> record{};
    // The filler makes the check of the reserved bytes meaningful: in a zeroed buffer, bytes that
    // Write had skipped would look the same as written zeros.
    record.fill(0xAA);
    p.Write(record.data());
    EXPECT_EQ(record[0], 2);
    EXPECT_EQ(record[40 + 3], 0x3F);  // 1.0f
    EXPECT_EQ(record[44], 0);         // reserved, written as zeros
    EXPECT_EQ(record[48 + 7], 0xC0);
    EXPECT_EQ(record[120 + 7], 0x3F);
    EXPECT_EQ(record[144 + 7], 0x3F);
    Particle q;
    q.Read(record.data());
    EXPECT_EQ(q.phase, 0.5);
    EXPECT_EQ(q.flicker[1].period, 0.5);

    ParticleMask mask;
    std::array<std::uint8_t, ParticleMask::kRecordSize> maskBytes{};
    mask.Write(maskBytes.data());
    // 65536 is 0x00010000, so in a field starting at offset 8 the 1 stands in the third byte.
    EXPECT_EQ(maskBytes[10], 1);         // scale 65536
    EXPECT_EQ(maskBytes[32 + 3], 0x3F);  // direction (1, 0)
    EXPECT_EQ(maskBytes[36 + 3], 0);
}
