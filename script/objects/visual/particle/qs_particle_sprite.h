// The script class "ParticleSprite": a Sprite that draws its own image and, on top of it, a cloud
// of particles born at a steady rate (or on request) from a generation area or a mask image. Each
// particle shows one of several layers, each layer a Resource with its animation.
//
// Ownership: each layer and the mask hold their Resource through a script reference, which keeps
// it alive; the animations and the mask image are the Resources' and only borrowed here. The
// cloud's state is changed under the main window's sprite lock, under which the window's thread
// ticks and draws it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "script/objects/visual/particle/particle_system.h"
#include "script/objects/visual/sprite/qs_sprite.h"

class VQSParticleSprite : public VQSSprite {
    TZK_DECLARE_CLASS(VQSParticleSprite, VQSSprite)
public:
    static constexpr std::int32_t kMemberCount = 7;
    // Bit 2 of the process-wide animation flags lets particles move.
    static constexpr std::uint32_t kAnimationParticles = 0x04;
    // The rectangle that a new sprite stores (nothing reads it but the save record).
    static constexpr ImageRect kDefaultParticleRect{0, 0, 639, 479};

    // One particle image: the Resource that the reference holds and the layer's own animation
    // sharing that Resource's frames (null: none), so that the cloud stays drawable when the
    // Resource goes.
    struct ParticleLayer {
        VQSReference reference;
        VQSResource* resource = nullptr;
        std::unique_ptr<VZRAnimation> animation;
        std::int32_t hotSpotX = 0;
        std::int32_t hotSpotY = 0;
    };

    VQSParticleSprite();
    ~VQSParticleSprite() override;

    // --- value operations ---
    const char16_t* GetTypeName() const override;
    // This object for "ParticleSprite", else the Sprite's answer.
    VQSObject* QueryType(const char16_t* name) override;
    // A new empty ParticleSprite.
    VQSObject* Duplicate() override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    std::int32_t LinkElements() override;
    void ReleaseReference(VQSValueServices* context) override;
    TZKError CommitAllReference(VQSValueServices* context) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;

    // --- the engine sprite ---
    // The Sprite's drawing, then every particle.
    void Draw(VRenderContext* context) override;
    // The cloud's tick while particles may move, then the Sprite's.
    std::int32_t AdvanceTime(std::int32_t milliseconds) override;
    // The server's rectangle united with the particle bounds.
    void GetRect(ImageRect* rect) const override;
    // None while particles exist.
    bool GetOpaqueRect(ImageRect* rect) const override;

    // --- operations (under the sprite lock) ---
    void SetParticleImageLimit(std::int32_t count);
    // 0, or 1 when the layer does not exist. Without a hot spot, the centre of the animation's
    // image.
    std::int32_t SetParticleImage(VQSResource* resource, const ImagePoint* hotSpot, std::int32_t layer,
                                  VQSValueServices* context);
    void SetParticleGeneratorMask(VQSResource* resource, const ParticleMask& mask, VQSValueServices* context);
    // Creates the particles around the sprite's destination.
    void CreateParticles(std::int64_t count);

    VParticleSystem& GetParticleSystem() { return system_; }
    const ImageRect& GetParticleRect() const { return particleRect_; }
    void SetParticleRect(const ImageRect& rect) { particleRect_ = rect; }

private:
    TZKError MemberSetParticleImageLimit(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetParticleImage(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetParticleParameter(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetParticleGeneratorMask(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetParticleRectangle(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCreateParticle(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetParticleGenerator(VQSContext* context, VQSElementArray* arguments);

    // The sprite's destination in pixels, where particles are born.
    void GetOrigin(float* x, float* y) const;
    // Reports the particle bounds to the owner when they are not empty.
    void InvalidateParticles();
    // Takes the Resource and animation from the layer's reference again.
    void TakeLayerResource(std::int32_t index);
    // The mask image from the mask reference's Resource, and the points made again.
    void TakeMaskResource();

    VParticleSystem system_;
    std::vector<std::unique_ptr<ParticleLayer>> layers_;
    VQSReference maskReference_;
    // The mask image, its frames shared with the mask Resource's animation.
    std::unique_ptr<VZRAnimation> maskAnimation_;
    ImageRect particleRect_ = kDefaultParticleRect;
};

// Registers "ParticleSprite" with the object factory and its member names with the run time.
// Before VQurelloScript::Initialize.
void RegisterParticleSpriteClass();
