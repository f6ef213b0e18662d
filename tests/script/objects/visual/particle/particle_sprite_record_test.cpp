// The ParticleSprite as a script object: its members numbered before the Sprite's and its texts,
// and its save record: every field back after a load, the layers' Resources taken again at the
// commit, and damaged counts refused before anything is allocated.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/core/little_endian.h"
#include "foundation/file/memory_file.h"
#include "script/objects/visual/particle/qs_particle_sprite.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// Writes the object into an empty memory file and reads the whole record back as bytes. A null
// result from Save means success. Writing leaves the position at the end, so the Seek to 0 must
// come before the Read.
std::vector<std::uint8_t> Saved(VQSObject& object, VQSContext* context) {
    VMemoryFile record;
    record.Create(0);
    EXPECT_EQ(object.Save(&record, context), nullptr);
    std::vector<std::uint8_t> bytes(record.GetLength());
    record.Seek(0, kSeekBegin);
    record.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// Opens a memory file on the given bytes and hands back the result of Load, which is null on
// success. It does not commit, so a test that needs the layers' references resolved calls
// CommitAllReference afterwards.
TZKError LoadFrom(VQSObject& object, const std::vector<std::uint8_t>& bytes, VQSContext* context) {
    VMemoryFile record;
    record.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return object.Load(&record, context);
}

// A sprite with two layers, a parameter record, a rate, a rectangle and three particles.
void Populate(VQSParticleSprite* sprite) {
    sprite->SetParticleImageLimit(2);
    ParticleParam param;
    param.nDuration = 900;
    param.rGenWidth = 30.0;
    param.rGenVelocity = 12.5;
    param.rZoom = 1.5;
    param.vGravity[1] = 9.8f;
    sprite->GetParticleSystem().SetParameter(param);
    sprite->SetParticleRect(ImageRect{1, 2, 300, 400});
    sprite->CreateParticles(3);
    // One tick of 40 ms gives the three particles the age of 40 that the load test looks for.
    sprite->GetParticleSystem().Tick(40, 0.0f, 0.0f);
    // The rate is set after the tick on purpose of the count: at 4200 per 100 s, 40 ms are worth
    // 4200 · 40 / 100000 = 1.68 births, and the record must hold exactly three particles for the
    // offset of their count to be right.
    sprite->GetParticleSystem().SetRate(4200);
}

}  // namespace

// Numbers 0 to 6 are the particle members' and LoadImage follows at 7, so inserting or reordering
// a member changes what is expected here. The text for an unknown member is compared in full, for
// a failed lookup by name as well as for a call with the number -1.
TEST(ParticleSpriteMembers, OwnMembersComeFirstAndUnknownNamesGetTheParticleSpritesText) {
    VQSContext context;
    VQSParticleSprite sprite;
    std::int32_t number = -1;
    const struct {
        const char16_t* name;
        std::int32_t number;
    } cases[] = {{u"SetParticleImageLimit", 0}, {u"SetParticleGenerator", 6}, {u"LoadImage", 7}};
    for (const auto& c : cases) {
        ASSERT_EQ(sprite.GetMemberFunctionIndex(&context, &number, c.name), nullptr);
        EXPECT_EQ(number, c.number);
    }
    const char* unknown = "定義されていない ParticleSprite 型のメンバ関数を呼び出しています。";
    EXPECT_STREQ(sprite.GetMemberFunctionIndex(&context, &number, u"createparticle"), unknown);
    EXPECT_STREQ(sprite.CallMemberFunction(&context, -1, nullptr), unknown);
    EXPECT_EQ(sprite.QueryType(u"ParticleSprite"), &sprite);
    EXPECT_EQ(sprite.QueryType(u"Resource"), &sprite);
    std::unique_ptr<VQSObject> copy(sprite.Duplicate());
    EXPECT_STREQ(copy->GetClassName(), "VQSParticleSprite");
}

TEST(ParticleSpriteImages, LayersTakeTheResourcesAnimationAndItsCentreAsHotSpot) {
    VQSContext context;
    VQSResource resource;
    auto* animation = new VZRAnimation;
    animation->AddFrameImage(ImageCreateBuffer(kImageFormatRGB, 6, 4, 32, 0));
    animation->SetFrameSequence({0});
    animation->SetCurrentFrame(0);
    ASSERT_EQ(resource.AttachResource(animation, VQSResource::kImage, u"spark"), 0);
    VQSParticleSprite sprite;
    // The sprite starts with layer 0 alone, so layer 1 is out of range and the call answers 1,
    // while 0 means success.
    EXPECT_EQ(sprite.SetParticleImage(&resource, nullptr, 1, &context), 1);  // one layer only
    sprite.SetParticleImageLimit(3);
    ASSERT_EQ(sprite.SetParticleImage(&resource, nullptr, 2, &context), 0);
    const VParticleLayerView& layer = sprite.GetParticleSystem().GetLayer(2);
    // The layer's own animation shares the Resource's frame.
    ASSERT_NE(layer.animation, nullptr);
    EXPECT_NE(layer.animation, animation);
    EXPECT_EQ(layer.animation->GetFrameImage(0), animation->GetFrameImage(0));
    // With a null hot spot the centre of the 6 × 4 image is taken: 6 / 2 = 3 and 4 / 2 = 2.
    EXPECT_EQ(layer.hotSpotX, 3);
    EXPECT_EQ(layer.hotSpotY, 2);
    // No Resource: the layer is left without an image.
    const ImagePoint spot{5, 5};
    ASSERT_EQ(sprite.SetParticleImage(nullptr, &spot, 2, &context), 0);
    EXPECT_EQ(sprite.GetParticleSystem().GetLayer(2).animation, nullptr);
    EXPECT_EQ(sprite.GetParticleSystem().GetLayer(2).hotSpotX, 5);
    // A negative limit counts as 0 and removes the layers.
    sprite.SetParticleImageLimit(-4);
    EXPECT_EQ(sprite.GetParticleSystem().GetLayerCount(), 0);
}

TEST(ParticleSpriteRecord, EveryFieldComesBackAfterALoad) {
    VQSContext context;
    VQSParticleSprite sprite;
    Populate(&sprite);
    const std::vector<std::uint8_t> bytes = Saved(sprite, &context);
    VQSParticleSprite loaded;
    ASSERT_EQ(LoadFrom(loaded, bytes, &context), nullptr);
    // Load has to come first, since the commit resolves the references that it read.
    ASSERT_EQ(loaded.CommitAllReference(&context), nullptr);
    const VParticleSystem& a = sprite.GetParticleSystem();
    const VParticleSystem& b = loaded.GetParticleSystem();
    EXPECT_EQ(b.GetLayerCount(), 2);
    EXPECT_EQ(b.GetRate(), 4200);
    EXPECT_EQ(b.GetParameter().nDuration, 900);
    EXPECT_EQ(b.GetParameter().vGravity[1], 9.8f);
    EXPECT_EQ(loaded.GetParticleRect().right, 300);
    EXPECT_EQ(b.GetBounds().left, a.GetBounds().left);
    EXPECT_EQ(b.GetBounds().bottom, a.GetBounds().bottom);
    ASSERT_EQ(b.GetParticles().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(b.GetParticles()[i].age, 40);
        EXPECT_EQ(b.GetParticles()[i].x, a.GetParticles()[i].x);
        EXPECT_EQ(b.GetParticles()[i].velocityY, a.GetParticles()[i].velocityY);
        EXPECT_EQ(b.GetParticles()[i].phase, a.GetParticles()[i].phase);
    }
    // Saved again, the record is the same.
    EXPECT_EQ(Saved(loaded, &context), bytes);
}

TEST(ParticleSpriteRecord, CountsBeyondTheRecordAreRefusedAndANegativeLayerCountIsNone) {
    VQSContext context;
    VQSParticleSprite sprite;
    Populate(&sprite);
    const std::vector<std::uint8_t> bytes = Saved(sprite, &context);
    // The particle count lies right before the particles.
    const std::size_t particleCountAt = bytes.size() - 3 * Particle::kRecordSize - 4;
    const struct {
        const char* name;
        std::uint32_t value;
    } damaged[] = {
        {"particles past the end", 4}, {"count near 2^32", 0xFFFFFFF0u}, {"negative count", 0x80000000u}};
    // Three particles follow the count, so 4 asks for just one too many. Read as signed numbers
    // the other two are -16 and the smallest 32-bit value, which a check against an upper limit
    // alone would let through.
    for (const auto& d : damaged) {
        std::vector<std::uint8_t> broken = bytes;
        WriteLittleEndian32(broken.data() + particleCountAt, d.value);
        VQSParticleSprite loaded;
        EXPECT_NE(LoadFrom(loaded, broken, &context), nullptr) << d.name;
    }

    // Without particles and layers the own part is: layer count, the mask reference's record,
    // then the fixed fields; a layer adds its reference's record (as long as the mask's) and its
    // hot spot, which tells where the layer count lies.
    constexpr std::size_t kFixed = ParticleMask::kRecordSize + 4 + ParticleParam::kRecordSize + 16 + 16 + 4;
    VQSParticleSprite bare;
    bare.SetParticleImageLimit(0);
    const std::vector<std::uint8_t> none = Saved(bare, &context);
    bare.SetParticleImageLimit(1);
    // One layer makes the record longer by its reference and a hot spot of two 32-bit numbers, so
    // the growth less 8 is the length of one reference.
    const std::size_t referenceBytes = Saved(bare, &context).size() - none.size() - 8;
    // Counted back from the end: the fixed fields, the mask's reference, then the 4 bytes of the
    // layer count itself.
    const std::size_t layerCountAt = none.size() - kFixed - referenceBytes - 4;
    // The sprite has no layers, so anything but 0 here means that the offset no longer fits the
    // layout and the cases below would damage another field.
    ASSERT_EQ(ReadLittleEndian32(none.data() + layerCountAt), 0u);
    const struct {
        std::uint32_t count;
        bool refused;
    } layerCases[] = {{0x7FFFFFFFu, true}, {0xFFFFFFFFu, false}, {0x80000000u, false}};
    // The largest positive count is refused. The values that are negative as signed numbers (-1
    // and the smallest) load as no layers, and the rest of the record still fits because no layer
    // data follows the count.
    for (const auto& c : layerCases) {
        std::vector<std::uint8_t> changed = none;
        WriteLittleEndian32(changed.data() + layerCountAt, c.count);
        VQSParticleSprite loaded;
        const TZKError error = LoadFrom(loaded, changed, &context);
        EXPECT_EQ(error != nullptr, c.refused) << c.count;
        if (!c.refused) {
            EXPECT_EQ(loaded.GetParticleSystem().GetLayerCount(), 0) << c.count;
        }
    }
}
