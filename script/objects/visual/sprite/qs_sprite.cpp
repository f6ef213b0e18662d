// The Sprite as an engine sprite: construction and destruction in the tree, the guarded drawing,
// the redraw with tone filter and alpha composition, the event sound, loading and releasing what
// it shows, and the blend degree with its alpha image.
#include "script/objects/visual/sprite/qs_sprite.h"

#include <cassert>
#include <cstdio>
#include <limits>

#include "codec/file/jvk_records.h"
#include "graphics/animation/vzr_animation.h"
#include "graphics/tone/alpha_compose.h"
#include "platform/debug_output.h"
#include "script/objects/visual/resource_manager/qs_resource_manager.h"
#include "script/objects/visual/sprite/sprite_children.h"
#include "script/objects/visual/sprite/sprite_lock.h"
#include "script/objects/visual/tone/qs_tone_filter.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qurello_script.h"
#include "sound/mixer/wave_mixing_server.h"
#include "sound/source/wave_sound.h"

namespace {

// The attribute flags of a new Sprite: a group start living on elapsed time.
constexpr std::uint32_t kInitialAttributes = kAttributeGroupStart | kAttributeTimer;
// ImageComposeAlpha's mode for the alpha image: multiply, offset and scale.
constexpr std::uint32_t kAlphaComposeMode = kComposeMultiply | kComposeOffset | kComposeScale;

// Holds a 64-bit result at the ends of the 32-bit range, where a plain cast would change its value
// or even its sign.
std::int32_t SaturateToInt32(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace

VQSSprite* VQSSpriteCast(VQSObject* object) {
    return TZKDynamicCast<VQSSprite>(VQSObject::GetRealObject(object), "VQSSprite");
}

VQSSprite* VQSSpriteCast(VSprite* sprite) {
    return TZKDynamicCast<VQSSprite>(sprite, "VQSSprite");
}

VQSSprite::VQSSprite() : childAttributes_(new VQSHash) {
    VAnimationSprite::SetAttributeFlags(kInitialAttributes);
}

// The order matters. The sprite leaves its owner first, so the tree no longer reaches it while its
// parts go. Then the form's controls are deleted, and only after that are the remaining children
// detached, because those belong to their holders.
VQSSprite::~VQSSprite() {
    if (GetOwner() != nullptr) {
        // The tree lock is held only while the sprite is hidden and taken out of its owner.
        VQSSpriteLockScope lock(VQSSpriteLockScope::kTree);
        SetVisible(false);
        GetOwnerServer(*this)->DetachSprite(this);
    }
    DeleteFormControls(*this);
    VAnimationSprite::SetAttributeFlags(GetAttributeFlags() & ~kAttributeTabStop);
    // Script children are their holders' own: the engine part must not delete them.
    VAnimationSprite::DetachAllSprites();
    parent_.DetachFromTarget();
    // The shared animation goes before the engine part: that part must not show it any longer.
    if (sharedAnimation_) AttachAnimation(nullptr);
}

// --- the engine sprite's operations ---

bool VQSSprite::GetOpaqueRect(ImageRect* rect) const {
    // What lies behind a blended sprite shows through it, so it must not report an area that hides
    // others.
    if (blendDegree_ > 0) return false;
    return VAnimationSprite::GetOpaqueRect(rect);
}

// Runs a drawing step so that no exception reaches the caller. After a failure the address of the
// sprite is logged and its image detached, so that the same image is not drawn again.
void VQSSprite::DrawInGuard(const std::function<void()>& draw) {
    try {
        draw();
    } catch (...) {
        char line[96];
        std::snprintf(line, sizeof line, "VQSSprite::Draw 関数で例外エラーが発生しました。(%llX)\n",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
        platform::DebugOutput(line);
        AttachImage(nullptr);
    }
}

void VQSSprite::Draw(VRenderContext* context) {
    DrawInGuard([&] { VAnimationSprite::Draw(context); });
}

std::int32_t VQSSprite::AdvanceTime(std::int32_t milliseconds) {
    // The activation moves first, so the engine's own time step already works with the sprite's
    // new state.
    activation_.Step(milliseconds, GetGlobalAnimationFlags(), *this);
    return VAnimationSprite::AdvanceTime(milliseconds);
}

// A child that can take the tab stop makes this sprite a tab stop too. The flag is set through the
// engine class here and is cleared again by ReleaseResource once the form's controls are deleted.
void VQSSprite::AddSprite(std::int32_t priority, VSprite* sprite) {
    if (VSpriteInterface* control = VSpriteInterfaceCast(sprite)) {
        if ((control->GetAttributeFlags() & kAttributeTabStop) != 0)
            VAnimationSprite::SetAttributeFlags(GetAttributeFlags() | kAttributeTabStop);
    }
    VAnimationSprite::AddSprite(priority, sprite);
}

// Works in three stages on the same area: the engine redraws it, the tone filter changes the fresh
// pixels, and the alpha image is multiplied in last. The filter must follow the redraw, or it
// would be applied to pixels that are about to be overwritten.
void VQSSprite::RedrawRect(const ImageRect& rect) {
    VAnimationSprite::RedrawRect(rect);
    ImageBuffer* image = GetImage();
    // The right and bottom edges belong to the rectangle, hence the added 1: left 0 and right 9
    // make a width of 10.
    const ImageArea area{rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1};
    if (image == nullptr || area.width <= 0 || area.height <= 0) return;
    ImageBufferInfo own{};
    if (ImageMakeSubImage(&own, image, &area) != 0) return;
    if (toneFilter_ != nullptr) toneFilter_->ApplyToImage(&own);
    ImageBuffer* alpha = alphaImage_.get();
    // The cast turns a negative degree into a huge one, so the single upper check below also rules
    // it out. At 0, or from kFullAlphaDegree on, the alpha image is not applied.
    const auto degree = static_cast<std::uint32_t>(alphaDegree_);
    if (alpha == nullptr || degree == 0 || degree >= kFullAlphaDegree) return;
    ImageBufferInfo mask{};
    if (ImageMakeSubImage(&mask, alpha, &area) != 0) return;
    // The two areas are combined pixel by pixel, so they must agree in size; otherwise the image
    // stays without the mask.
    if (mask.width != own.width || mask.height != own.height) return;
    // With a blend degree of 0 the offset is 256 whatever the alpha degree. A blend degree of 128
    // and an alpha degree of 15 give 256 - 128 * 16 = -1792, with a scale of 240. The product is
    // formed in 64 bits because a large blend degree would overflow 32.
    const std::int32_t offset = SaturateToInt32(256 - static_cast<std::int64_t>(blendDegree_) *
                                                          (static_cast<std::int64_t>(alphaDegree_) + 1));
    ImageComposeAlpha(&own, &own, &mask, kAlphaComposeMode, offset, 16 * alphaDegree_);
}

bool VQSSprite::IsDynamicMode() const {
    // A sprite that has an image and a blend degree other than 0 is not dynamic, even if the
    // engine class would allow it.
    return VAnimationSprite::IsDynamicMode() && (blendDegree_ == 0 || GetImage() == nullptr);
}

std::int32_t VQSSprite::PlaySoundEffect(std::int32_t soundId, std::int32_t parameter) {
    // The id is an index into the resources of the manager that built the form. Without a manager
    // or a mixer, with an index out of range, or when the resource is not a sound, the engine
    // class handles the request instead.
    auto* manager = TZKDynamicCast<VQSResourceManager>(formManager_.GetTarget(), "VQSResourceManager");
    VWaveMixingServer* mixer = VQurelloScript::GetCurrentMixer();
    if (manager != nullptr && mixer != nullptr && soundId >= 0 && soundId < manager->GetResourceCount()) {
        if (auto* sound = TZKDynamicCast<VWaveSound>(manager->GetResourceAt(soundId), "VWaveSound")) {
            sound->SetOutputDevice(mixer);
            sound->SetVolume(1.0f, 1.0f);
            sound->Play(parameter != 0, nullptr);
            return 0;
        }
    }
    return VAnimationSprite::PlaySoundEffect(soundId, parameter);
}

// --- loading and releasing ---

std::int32_t VQSSprite::LoadImageFile(const char16_t* path, VQSContext* context) {
    {
        // The old image goes before the new file is read, so a failed load leaves the sprite
        // without one. The block ends the lock here, so that the tree is not held up while the
        // file is read.
        VQSSpriteLockScope lock;
        Invalidate(nullptr);
        DeleteImage();
    }
    if (const std::int32_t result = VQSResource::LoadImageFile(path, context)) return result;
    if (VZRAnimation* animation = HeldAnimationOf(this)) {
        VQSSpriteLockScope lock;
        // The frame index of an earlier animation means nothing for the new one, so it is reset
        // before the new one is attached.
        frameIndex_ = -1;
        AttachAnimation(animation);
    }
    return 0;
}

// Has a short path for a reload and a full one. BuildFormPage calls this before it creates the
// form, and it clears formPageName_ and formManager_, so SetFormPage has to come afterwards or the
// new form would be forgotten.
void VQSSprite::ReleaseResource() {
    VQSSpriteLockScope lock(VQSSpriteLockScope::kTree);
    if (restoring_) {
        // A reload replaces only the image and the Resource part; the record's other fields stay.
        DeleteImage();
        // The engine part may be showing this animation, so DeleteImage comes first here and in
        // the full path below.
        sharedAnimation_.reset();
        VQSResource::ReleaseResource();
        return;
    }
    DeleteFormControls(*this);
    VAnimationSprite::SetAttributeFlags(GetAttributeFlags() & ~kAttributeTabStop);
    DeleteImage();
    sharedAnimation_.reset();
    VQSResource::ReleaseResource();
    alphaImage_.reset();
    formPageName_.FreeBuffer();
    // Together with the zero sizes, -1 says that no image made by CreateOwnImage is recorded.
    createdFormat_ = -1;
    createdWidth_ = 0;
    createdHeight_ = 0;
    imageResource_.DetachFromTarget();
    alphaResource_.DetachFromTarget();
    formManager_.DetachFromTarget();
    // The table is emptied but kept, so it can take the entries of the next content.
    if (childAttributes_) childAttributes_->RemoveAllEntries();
}

// Makes an image of 8 bits per pixel for grey and 32 for every other format. The format and size
// are recorded only after the image exists, so a refused size or a failed creation leaves the
// earlier record as it was.
bool VQSSprite::CreateOwnImage(std::int32_t format, std::int32_t width, std::int32_t height) {
    if (!IsImageSizeAllowed(width, height)) return false;
    const std::uint32_t bits = format == static_cast<std::int32_t>(kImageFormatGrey) ? 8 : 32;
    if (CreateImage(static_cast<std::uint32_t>(format), width, height, bits, 0) == nullptr) return false;
    createdFormat_ = format;
    createdWidth_ = width;
    createdHeight_ = height;
    return true;
}

// An image the sprite merely shows, without owning it, does not count.
bool VQSSprite::HasCreatedImage() const {
    return GetImage() != nullptr && GetOwnership() == kVZRImageOwned;
}

// --- the blend degree and the alpha image ---

std::int32_t VQSSprite::GetBlendDegreeValue() {
    // While an alpha image is in use, the blend degree acts through the offset computed in
    // RedrawRect and not through the engine's transparency, so the value is read from
    // blendDegree_. The unsigned comparison sends a negative alpha degree to the transparency
    // branch.
    if (alphaImage_.get() != nullptr && static_cast<std::uint32_t>(alphaDegree_) < kFullAlphaDegree)
        return blendDegree_;
    return GetTransparency();
}

void VQSSprite::SetBlendDegreeValue(std::int32_t degree) {
    if (alphaImage_.get() != nullptr && static_cast<std::uint32_t>(alphaDegree_) < kFullAlphaDegree) {
        blendDegree_ = degree;
        // The degree is worked into the pixels by RedrawRect, so the whole sprite has to be
        // redrawn for it to show.
        Invalidate(nullptr);
        return;
    }
    SetTransparency(degree);
    // Kept here as well, because GetOpaqueRect and IsDynamicMode look at blendDegree_ in both
    // cases.
    blendDegree_ = degree;
}

bool VQSSprite::SetAlphaImageResource(ImageBuffer* image, std::int32_t degree) {
    // The new reference is taken before the old one is given up, so setting the same image again
    // cannot destroy it in between. If it cannot be taken, the present alpha image and degree
    // stay. A null image removes the mask.
    if (image != nullptr && ImageAddRef(image) != 0) return false;
    alphaImage_.reset(image);
    alphaDegree_ = degree;
    if (image != nullptr && static_cast<std::uint32_t>(degree) <= kFullAlphaDegree) {
        ImageBuffer* own = GetImage();
        // The sprite needs a 32-bit image of the mask's size. One that already fits keeps its
        // pixels and only changes its format type; otherwise a new image is created.
        if (own != nullptr && own->bitsPerPixel == 32 && own->width == image->width &&
            own->height == image->height) {
            own->formatType = kAlphaImageFormat;
        } else {
            CreateImage(kAlphaImageFormat, image->width, image->height, 32, 0);
        }
    }
    Invalidate(nullptr);
    return true;
}

void VQSSprite::AttachToneFilter(VQSToneFilter* filter) {
    // RedrawRect uses the plain pointer, while the reference records the link to the filter, so
    // the two must change together.
    toneFilter_ = filter;
    if (filter != nullptr)
        toneFilterReference_.LinkTarget(filter, nullptr);
    else
        toneFilterReference_.DetachFromTarget();
    Invalidate(nullptr);
}

// Keeps the flags outside the mask and adds those in set. With current flags 0110, set 0001 and
// mask 0011 the result is 0100 | 0001 = 0101. The merge is finished here, so the new value is
// stored with a full mask.
std::uint32_t VQSSprite::ModifyAnimationFlags(std::uint32_t set, std::uint32_t mask) {
    const std::uint32_t flags = set | (GetGlobalAnimationFlags() & ~mask);
    SetGlobalAnimationFlags(flags, ~std::uint32_t{0});
    return flags;
}

// --- the tree ---

VSpriteInterface* VQSSprite::FindChildByPath(const VWideString& path, bool split) {
    // An empty path names the sprite itself.
    if (path.IsEmpty()) return this;
    if (!split) return FindSpriteByID(path, false);
    VSpriteInterface* found = this;
    const char16_t* text = path.GetText();
    const std::int32_t length = path.GetLength();
    // Goes down one level for each part between backslashes and stops at the first part that is
    // not found. For a\b it looks for a, then for b below it. Because start may equal the length,
    // a path that ends in a backslash is also searched for an empty id.
    for (std::int32_t start = 0; start <= length && found != nullptr;) {
        std::int32_t end = start;
        while (end < length && text[end] != u'\\') ++end;
        found = found->FindSpriteByID(VWideString::VWideStringWithLength(text + start, end - start), true);
        start = end + 1;
    }
    return found;
}

std::int32_t VQSSprite::LockSprites(std::int32_t milliseconds) {
    // This takes the lock of the main sprite tree, not one of this sprite alone, so a lock must be
    // paired with UnlockSprites or other users of the tree are kept waiting.
    return LockMainSpriteTree(milliseconds);
}

void VQSSprite::UnlockSprites() {
    UnlockMainSpriteTree();
}

// --- the activation ---

void VQSSprite::BeginActivationSteps(const std::int32_t* durations, std::int32_t count,
                                     std::int32_t loopMode) {
    // This only starts the steps; AdvanceTime carries them on as time passes.
    activation_.Begin(durations, count, loopMode, *this);
}

void VQSSprite::FlushActivationState() {
    activation_.Flush(*this);
}

void VQSSprite::CancelActivationState() {
    activation_.Cancel();
}

void VQSSprite::SetBlendTarget(std::int32_t degree) {
    activation_.SetBlendTarget(degree, *this);
}

void VQSSprite::SetBlendCurve(std::vector<double> values) {
    // The values arrive as a copy of their own and are moved on, so the caller's vector is not
    // tied to the activation.
    activation_.SetBlendCurve(std::move(values));
}

void VQSSprite::SetMotionCurves(const std::vector<VFloatPoint>* position, const std::vector<double>* angle,
                                const std::vector<VFloatPoint>* scale) {
    activation_.SetMotionCurves(position, angle, scale);
}

void VQSSprite::GetDrawingParameter(VSpriteParam* param) {
    GetParameter(param);
}

void VQSSprite::SetDrawingParameter(const VSpriteParam& param) {
    SetParameter(param);
}

// --- the form page ---

VSpriteInterface* VQSSprite::GetFormInterface() {
    // The sprite is itself the form: controls are created directly on its engine part.
    return this;
}

void VQSSprite::SetFormPage(const VWideString& formId, VQSResourceManager* manager) {
    formPageName_ = formId;
    // PlaySoundEffect finds the form's sounds through this link as well.
    formManager_.LinkTarget(manager, nullptr);
}

void VQSSprite::ClearNamedControls() {
    // Only the entries go and the controls just built stay, because BuildFormPage calls this after
    // creating them.
    if (childAttributes_) childAttributes_->RemoveAllEntries();
}
