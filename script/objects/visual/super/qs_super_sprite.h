// The script class "SuperSprite": a Sprite that draws its own image (its children drawn into it
// first) through one of 14 image effects. One number, the effect degree, drives every effect, and
// the effect can step it by itself at a fixed interval while effect animation is on.
//
// Ownership: the effect's mesh, tone filter, shading images and smash pieces are the sprite's; the
// Resource given with the effect is held by a script reference, so its image outlives the script's
// own references to it.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/objects/visual/super/degree_steps.h"
#include "script/objects/visual/super/effect_mesh.h"
#include "script/objects/visual/super/shading_levels.h"
#include "script/objects/visual/super/smash_pieces.h"
#include "script/objects/visual/super/super_effect.h"

class VQSToneFilter;

class VQSSuperSprite : public VQSSprite {
    TZK_DECLARE_CLASS(VQSSuperSprite, VQSSprite)
public:
    static constexpr std::int32_t kMemberCount = 2;
    // The bit of the global animation flags that lets effects step their degree.
    static constexpr std::uint32_t kEffectAnimationFlag = 4;

    VQSSuperSprite();
    ~VQSSuperSprite() override;

    // --- value operations (qs_super_sprite_record.cpp) ---
    const char16_t* GetTypeName() const override;
    // This object for "SuperSprite", "Sprite" or "Resource" in any letter case.
    VQSObject* QueryType(const char16_t* name) override;
    // A new SuperSprite with a copy of the image and the drawing parameters; no effect.
    VQSObject* Duplicate() override;
    std::int32_t LinkElements() override;
    TZKError CommitAllReference(VQSValueServices* context) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    // A stored effect record longer than the one known fails with 1.
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;

    // --- members (qs_super_sprite_members.cpp) ---
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;

    // --- the engine sprite's operations (qs_super_sprite.cpp) ---
    void GetRect(ImageRect* rect) const override;
    bool GetOpaqueRect(ImageRect* rect) const override;
    // The children into the own image, then the effect.
    void Draw(VRenderContext* context) override;
    // A partial invalidation puts the shading levels out of date and, with draw-flag bit 2,
    // redraws the whole sprite.
    bool Invalidate(ImageRect* rect) override;
    // The effect's automatic steps, then the Sprite's.
    std::int32_t AdvanceTime(std::int32_t milliseconds) override;
    // The Sprite's release, then no effect.
    void ReleaseResource() override;
    std::int32_t GetBlendDegreeValue() override;
    void SetBlendDegreeValue(std::int32_t degree) override;

    // --- the effect (qs_super_sprite.cpp) ---
    // Drops the previous effect's state and installs the record's effect.
    void ApplyEffect(const VSuperEffectParam& param);
    // Installs MeshWarp with the key frames (frames × points pairs) and an optional source grid;
    // false, with nothing changed, when the arrays do not hold what the counts need.
    bool SetMeshWarp(std::int32_t columns, std::int32_t rows, std::int32_t frames,
                     std::span<const float> keyFrames, std::span<const float> sourcePoints);

    std::int32_t GetEffect() const { return effect_; }
    std::uint32_t GetDrawFlags() const { return drawFlags_; }
    const VSuperEffectParam& GetEffectParam() const { return param_; }
    ImagePoint GetScrollOffset() const { return scroll_; }
    std::int32_t GetAccumulatedTime() const { return clock_.GetAccumulated(); }
    const VSuperMesh& GetMesh() const { return mesh_; }
    const VSmashPieces& GetSmashPieces() const { return pieces_; }

private:
    TZKError MemberSetEffectParameter(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetMeshWarpEffect(VQSContext* context, VQSElementArray* arguments);

    // Frees every state of the installed effect.
    void DropEffectState();
    // Takes the record and builds what the effect needs at the current degree.
    void InstallRecord(const VSuperEffectParam& param);
    // The effect's own reaction to a new degree.
    void FollowDegree(std::int32_t degree);
    // Reports the rectangle of the whole effect to the owner.
    void InvalidateWhole();
    // The image rectangle placed at destination − revolve centre.
    ImageRect PlacedImageRect() const;
    VSuperDrawSource MakeDrawSource() const;
    void DrawEffect(VRenderContext* context);

    std::int32_t effect_ = kEffectNothing;
    std::uint32_t drawFlags_ = 0;
    VSuperEffectParam param_;
    ImagePoint scroll_{0, 0};
    VSuperStepClock clock_;
    std::int32_t degree_ = 0;
    VSuperMesh mesh_;
    std::unique_ptr<VQSToneFilter> filter_;
    VSuperShading shading_;
    VQSReference resource_;
    VSmashPieces pieces_;
};

// The object (after following references) as a SuperSprite, or null.
VQSSuperSprite* VQSSuperSpriteCast(VQSObject* object);

// The image that a Resource argument lends an effect: a Sprite's own image, else the image or
// animation the Resource holds; null for anything else.
ImageBuffer* GetEffectResourceImage(VQSObject* resource);

// Registers "SuperSprite" with the object factory and its member names with the run time. Before
// VQurelloScript::Initialize.
void RegisterSuperSpriteClass();
