// The script class "Sprite": a node of the engine's sprite tree that a script places, transforms,
// fills with images and text, groups with children and animates. It is a Resource (it loads and
// holds an image or an animation) and an engine animation sprite (it is drawn, hit-tested and
// receives input as a control of the tree). On top of both it adds an alpha-mask image with a
// blend degree, a tone filter applied after each redraw, a guard around drawing, the timed
// activation along Bezier curves and its save record. Window, MessageSprite, SuperSprite,
// ParticleSprite and MovieSprite derive from it.
//
// Ownership: the script holds the Sprite; a parent in the tree only points at a script child and
// never deletes it (the Sprite detaches itself from its parent before it goes, and detaches its
// script children before its engine part goes). Controls built by a form page are the engine's
// and are deleted with the page. The alpha image and a Resource's animation are borrowed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/text/wide_string.h"
#include "graphics/image/vzr_image.h"
#include "script/objects/frame/member_numbering.h"
#include "script/objects/frame/native_block.h"
#include "script/objects/frame/shown_image.h"
#include "script/objects/visual/resource/qs_resource.h"
#include "script/objects/visual/resource_manager/form_sprite.h"
#include "script/objects/visual/sprite/sprite_activation.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/vm/qs_context.h"
#include "sprite/animation/animation_sprite.h"

class VQSHash;
class VQSResourceManager;
class VQSStrTagArray;
class VQSToneFilter;

// The text for a member name or number that neither the Sprite nor its bases know.
inline constexpr char kSpriteUnknownMember[] =
    "Sprite の定義されていないメンバ関数を呼び出そうとしています。";

class VQSSprite : public VQSResource,
                  public VAnimationSprite,
                  public VSpriteActivationTarget,
                  public VQSFormSprite,
                  public VQSShownImage {
    TZK_DECLARE_CLASS2(VQSSprite, VQSResource, VAnimationSprite)
public:
    // The Sprite's own members; the Resource's come first, so they are numbered from 21.
    static constexpr std::int32_t kMemberCount = 75;
    // Every number a Sprite answers: the Resource's members, then its own.
    static constexpr std::int32_t kMemberTotal = VQSResource::kMemberCount + kMemberCount;
    // The format word of an image with colour and alpha, required beside an alpha image.
    static constexpr std::uint32_t kAlphaImageFormat = 0x4000001;
    // An alpha degree of this or more holds the alpha image without composing it.
    static constexpr std::int32_t kFullAlphaDegree = 256;

    VQSSprite();
    ~VQSSprite() override;

    // --- value operations ---
    const char16_t* GetTypeName() const override;
    // This object for "Sprite" or "Resource" in any letter case.
    VQSObject* QueryType(const char16_t* name) override;
    // A new Sprite with a copy of the shown image and the drawing parameters.
    VQSObject* Duplicate() override;
    TZKError Assign(VQSValueServices* context, VQSObject* source) override;
    TZKError UnaryOperate(VQSValueServices* context, std::int32_t code) override;
    TZKError BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) override;
    TZKError Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                     VQSObject* right) override;
    TZKError GetElementIndex(std::int32_t* index, VQSObject* indexObject) override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    std::int32_t LinkElements() override;
    void ReleaseReference(VQSValueServices* context) override;
    TZKError CommitAllReference(VQSValueServices* context) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;
    // "VQS_SPRITE_INTERFACE" in any letter case gives the native entry table, "VQSFormSprite" the
    // form part, "VQSShownImage" the image part; other names as the Resource.
    void* GetInterface(const char16_t* name) override;

    // --- the engine sprite's operations that the Sprite replaces ---
    // None while a blend degree above 0 is set, else the server's rule.
    bool GetOpaqueRect(ImageRect* rect) const override;
    // The server's drawing inside the guard (DrawInGuard).
    void Draw(VRenderContext* context) override;
    // The activation step, then the frame animation.
    std::int32_t AdvanceTime(std::int32_t milliseconds) override;
    // Inserting a child (the Sprite's InsertChildSprite): a tab-stop control makes this sprite a
    // tab stop as well.
    void AddSprite(std::int32_t priority, VSprite* sprite) override;
    // The server's redraw of the dirty rectangle, then the tone filter and the alpha composition.
    void RedrawRect(const ImageRect& rect) override;
    // Dynamic mode only while no blend degree is set or no image is shown.
    bool IsDynamicMode() const override;
    // A sound of the form manager's skin under the id, played on the global mixer; else the
    // parent's answer.
    std::int32_t PlaySoundEffect(std::int32_t soundId, std::int32_t parameter) override;

    // --- the Resource's operations that the Sprite replaces ---
    // Loads under the sprite lock and shows a loaded animation whole.
    std::int32_t LoadImageFile(const char16_t* path, VQSContext* context) override;
    // Lets go of everything shown and built: images, form controls, references and child
    // attributes (also VQSFormSprite's).
    void ReleaseResource() override;

    // --- the blend degree and the alpha image ---
    // The blend degree while a composed alpha image is attached, else the engine transparency.
    virtual std::int32_t GetBlendDegreeValue() override;
    virtual void SetBlendDegreeValue(std::int32_t degree) override;
    // Holds the 8-bit mask by one reference (null detaches) with its degree; a degree up to 256
    // makes the own image a 32-bit colour-with-alpha image of the mask's size. False, changing
    // nothing, when the image is not an engine image buffer.
    virtual bool SetAlphaImageResource(ImageBuffer* image, std::int32_t degree);

    // --- the tree ---
    // The control that the path names below this sprite: this sprite for an empty path; with
    // split, each backslash-separated piece is looked up below the last one found. Null when not
    // found.
    virtual VSpriteInterface* FindChildByPath(const VWideString& path, bool split);
    // The main window's plain tree lock: its result, or 4 without a window.
    virtual std::int32_t LockSprites(std::int32_t milliseconds);
    virtual void UnlockSprites();

    // The tone filter applied after each redraw (null removes it); the sprite is invalidated.
    void AttachToneFilter(VQSToneFilter* filter);
    // True while an animation is attached and its loop counter is not 0.
    bool IsDuringAnimation() const { return GetAnimation() != nullptr && GetLoopCounter() != 0; }
    // The process-wide animation flags become set OR (flags AND NOT mask); the new flags.
    static std::uint32_t ModifyAnimationFlags(std::uint32_t set, std::uint32_t mask);

    // --- the activation ---
    void BeginActivationSteps(const std::int32_t* durations, std::int32_t count, std::int32_t loopMode);
    void FlushActivationState();
    void CancelActivationState();
    bool IsActivationPending() const { return activation_.IsPending(); }
    // A straight ramp of the blend degree from its current value to the degree.
    void SetBlendTarget(std::int32_t degree);
    // Blend degrees divided by 256.
    void SetBlendCurve(std::vector<double> values);
    // Replaces each curve that is given (null: kept).
    void SetMotionCurves(const std::vector<VFloatPoint>* position, const std::vector<double>* angle,
                         const std::vector<VFloatPoint>* scale);
    const VSpriteActivation& GetActivation() const { return activation_; }

    // VSpriteActivationTarget: the drawing parameters.
    void GetDrawingParameter(VSpriteParam* param) override;
    void SetDrawingParameter(const VSpriteParam& param) override;

    // VQSShownImage: the own image, for a save file's thumbnail.
    ImageBuffer* GetShownImage() override { return GetImage(); }

    // --- VQSFormSprite ---
    VSpriteInterface* GetFormInterface() override;
    void SetFormPage(const VWideString& formId, VQSResourceManager* manager) override;
    void ClearNamedControls() override;

    // An own image of the format and size (8 bits per pixel for the grey format 2, else 32),
    // remembered for saving; false, with nothing made, for a size no image may have or without
    // memory.
    bool CreateOwnImage(std::int32_t format, std::int32_t width, std::int32_t height);

    // --- what the drawing members and derived classes read ---
    // True while the sprite shows an image it made itself (CreateSprite, an alpha image's 32-bit
    // image); only such an image is drawn into.
    bool HasCreatedImage() const;
    std::int32_t GetCreatedFormat() const { return createdFormat_; }
    std::int32_t GetAlphaDegree() const { return alphaDegree_; }
    ImageBuffer* GetAlphaImage() const { return alphaImage_.get(); }
    VQSToneFilter* GetToneFilter() const { return toneFilter_; }
    const VWideString& GetFormPageName() const { return formPageName_; }

protected:
    // Runs the drawing; anything it throws is reported on the debug output, the sprite's image is
    // dropped and drawing goes on. Derived sprites that draw on their own use it too.
    void DrawInGuard(const std::function<void()>& draw);

    // Member lookup of a class that joins its own member table with the Sprite's numbers (base
    // first: the Sprite's 96 numbers, then its own; own first: its own, then the Sprite's). The
    // text answers a name that neither knows.
    TZKError FindJoinedMember(VQSValueServices* context, std::int32_t* number, const char16_t* name,
                              VQSMemberOrder order, const VQSStrTagArray* ownTable, std::int32_t ownCount,
                              TZKError unknownText);
    // The call of a joined number: the own handler, the Sprite's member, or the text for a number
    // that leads nowhere.
    template <typename T, std::size_t N>
    TZKError CallJoinedMember(T* self, const VQSMemberHandler<T, VQSContext> (&handlers)[N],
                              VQSMemberOrder order, VQSValueServices* context, std::int32_t number,
                              VQSElementArray* arguments, TZKError unknownText) {
        const VQSMemberRoute route =
            RouteMemberNumber(order, number, static_cast<std::int32_t>(N), kMemberTotal);
        if (route.target == VQSMemberRoute::kOwn)
            return CallMemberHandler(self, handlers, VQSContext::Of(context), route.number, arguments,
                                     unknownText);
        if (route.target == VQSMemberRoute::kBase)
            return VQSSprite::CallMemberFunction(context, route.number, arguments);
        return unknownText;
    }

private:
    // Members 21-53: image, geometry and drawing (qs_sprite_members_image.cpp).
    TZKError MemberGetInfo(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberAttachImage(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCreateSprite(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetBackColor(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberEnableDynamicMode(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCreateZBuffer(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberDeleteZBuffer(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetScreenPosition(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetScreenPosition(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetDrawFunctionFlags(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetDrawFunctionFlags(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetRenderFunctionFlags(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetRenderFunctionFlags(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetParent(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsVisible(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetVisible(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetRectangle(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberMovePosition(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetPosition(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetTransparency(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetTransparency(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetParameter(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetParameter(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberUpdateRect(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberRefresh(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetPriority(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberChangePriority(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberAddSprite(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberDetachSprite(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberDetachAllSprite(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberDrawImage(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberFillRect(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberDrawText(VQSContext* context, VQSElementArray* arguments);
    // Members 54-95: controls, animation and activation (qs_sprite_members_controls.cpp).
    TZKError MemberGetSpriteID(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetSpriteID(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberEnable(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsEnabled(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetSpriteText(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetSpriteText(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetSpriteFontFace(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetSpriteImage(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsHitSprite(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetSpriteAtPoint(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetFocus(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetFocus(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberKillFocus(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberMoveFocus(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetCapture(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberReleaseCapture(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetVertScrollPos(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetVertScrollPos(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetVertScrollRange(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetVertScrollRange(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetHorzScrollPos(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetHorzScrollPos(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetHorzScrollRange(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetHorzScrollRange(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsButtonChecked(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCheckButton(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetButtonViewStyle(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSendCommand(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberModifyAnimationFlags(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberBeginAnimation(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberEndAnimation(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsDuringAnimation(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetAlphaImage(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetBlendDegree(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetBlendDegree(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetBlendingEnvelope(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetBezierCurve(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberBeginActivation(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberFlushActivation(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCancelActivation(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsActivation(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberAttachToneFilter(VQSContext* context, VQSElementArray* arguments);

    // A copy of the other sprite's shown image and its drawing parameters.
    void CopyShownImage(VQSSprite& source);
    // After a load: shows the saved image again, rebuilds the form page, re-applies the recorded
    // attributes of its controls.
    void ShowSavedImage();
    void RebuildFormPage();
    void ApplyChildAttributes();
    // Shows the image or animation of that name from the form manager's skin on the control.
    void ShowNamedImage(VSpriteInterface* control, const VWideString& name);
    // The scroll members: a control's value by path (0 when not found), or sets it.
    TZKError ReadScrollValue(VQSContext* context, VQSElementArray* arguments,
                             std::int32_t (VSpriteInterface::*get)() const);
    TZKError WriteScrollValue(VQSContext* context, VQSElementArray* arguments,
                              void (VSpriteInterface::*set)(std::int32_t));
    // Records a control's attribute under its path for re-applying after a load.
    void RecordChildAttribute(const VWideString& path, const char16_t* name, std::int32_t value);
    void RecordChildAttribute(const VWideString& path, const char16_t* name, const VWideString& text);
    // The render context pointed at the own image (with its Z buffer and screen position) for the
    // drawing members; null when none can be made.
    VRenderContext* PrepareImageDrawing();
    // Shows the animation whole: the sprite's own, or a share of another Resource's frames.
    void ShowAnimation(VZRAnimation* animation, bool own);
    // Has the owner show what a drawing member drew into the own image.
    void ShowOwnDrawing();
    // The engine image of a DrawImage source: another Sprite's own image for frame 0, else the
    // frame of the Resource's animation; null when there is none.
    static ImageBuffer* FindDrawingSource(VQSResource* source, std::int32_t frame);

    // One reference on the mask, so a Resource that loads another image or goes cannot leave the
    // sprite drawing through a freed one.
    ImageReference alphaImage_;
    // The animation the engine part shows when it comes from another Resource: it shares that
    // Resource's frames, so the sprite stays drawable when the Resource goes.
    std::unique_ptr<VZRAnimation> sharedAnimation_;
    std::int32_t alphaDegree_ = kFullAlphaDegree;
    std::int32_t blendDegree_ = 0;
    VSpriteActivation activation_;
    VQSToneFilter* toneFilter_ = nullptr;  // held alive by toneFilterReference_
    std::int32_t createdFormat_ = -1;
    std::int32_t createdWidth_ = 0;
    std::int32_t createdHeight_ = 0;
    VQSReference imageResource_;
    std::int32_t frameIndex_ = -1;
    ImageRect sourceRect_{0, 0, 0, 0};
    VQSReference alphaResource_;
    VQSReference parent_;
    VWideString formPageName_;
    VQSReference formManager_;
    VQSReference toneFilterReference_;
    std::unique_ptr<VQSHash> childAttributes_;
    VRenderContextPtr drawingContext_;
    // The frame animation as the record left it, restarted on commit.
    struct SavedAnimation {
        std::int32_t loopCounter = -1;
        std::int32_t position = 0;
        std::int32_t loopStart = 0;
        std::int32_t loopEnd = -1;
        std::uint32_t endTime = 0;
    } savedAnimation_;
    // Set while Load reloads the Resource part's file.
    bool restoring_ = false;
    VQSNativeBlock spriteNative_;
};

// The object (after following references) as a Sprite, or null.
VQSSprite* VQSSpriteCast(VQSObject* object);
// The engine sprite as a script Sprite, or null.
VQSSprite* VQSSpriteCast(VSprite* sprite);

// Registers "Sprite" with the object factory and its member names with the run time. Before
// VQurelloScript::Initialize.
void RegisterSpriteClass();
