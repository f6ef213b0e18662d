// The script objects a Sprite holds across a save and load: linking them, letting them go, and
// re-applying after a load what needs them (the shown image, the form page with its controls'
// attributes, the tone filter, the alpha image and the place in the parent).
#include "foundation/description/description.h"
#include "foundation/format/stream_wide_string.h"
#include "graphics/animation/vzr_animation.h"
#include "script/objects/visual/resource_manager/qs_resource_manager.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/objects/visual/sprite/sprite_children.h"
#include "script/objects/visual/sprite/sprite_lock.h"
#include "script/objects/visual/tone/qs_tone_filter.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_tag_entry.h"

namespace {

// Resolves the reference to its real object before the cast. An empty reference or a target that
// is not a Resource has to be expected here, so callers test the result for null.
VQSResource* ResourceTarget(const VQSReference& reference) {
    return TZKDynamicCast<VQSResource>(VQSObject::GetRealObject(reference.GetTarget()), "VQSResource");
}

}  // namespace

// This function, ReleaseReference and CommitAllReference walk the same five references. A
// reference added to one list belongs in all three, or it would be linked but not committed or
// released. The attribute hash is held by pointer and so is handled apart.
std::int32_t VQSSprite::LinkElements() {
    VQSResource::LinkElements();
    for (VQSReference* held :
         {&imageResource_, &alphaResource_, &parent_, &formManager_, &toneFilterReference_})
        held->LinkElements();
    childAttributes_->LinkElements();
    return 0;
}

void VQSSprite::ReleaseReference(VQSValueServices* context) {
    // A sprite still shown by an owner is hidden and detached before its references go, so the
    // owner does not keep a sprite whose resources are being released. The tree lock ends with
    // this block and is taken anew below for the children.
    if (GetOwner() != nullptr) {
        VQSSpriteLockScope lock(VQSSpriteLockScope::kTree);
        SetVisible(false);
        GetOwnerServer(*this)->DetachSprite(this);
    }
    VQSResource::ReleaseReference(context);
    for (VQSReference* held :
         {&imageResource_, &alphaResource_, &parent_, &formManager_, &toneFilterReference_})
        held->ReleaseReference(context);
    childAttributes_->ReleaseReference(context);
    // This plain pointer is taken from the target of toneFilterReference_ in CommitAllReference.
    // It holds nothing by itself and must be cleared once that reference is released.
    toneFilter_ = nullptr;
    VQSSpriteLockScope lock(VQSSpriteLockScope::kTree);
    DeleteFormControls(*this);
    VAnimationSprite::SetAttributeFlags(GetAttributeFlags() & ~kAttributeTabStop);
    DetachAllSprites();
}

// Commits every held reference first and returns the first error before anything on screen is
// touched. The steps after that read the targets, so they can't move ahead of the commits.
TZKError VQSSprite::CommitAllReference(VQSValueServices* context) {
    if (TZKError error = VQSResource::CommitAllReference(context)) return error;
    for (VQSReference* held :
         {&imageResource_, &alphaResource_, &parent_, &formManager_, &toneFilterReference_}) {
        if (TZKError error = held->CommitAllReference(context)) return error;
    }
    if (TZKError error = childAttributes_->CommitAllReference(context)) return error;
    ShowSavedImage();
    // Rebuilding the form page lets go of the held Resources: the alpha source is kept aside.
    VQSResource* alpha = ResourceTarget(alphaResource_);
    if (!formPageName_.IsEmpty()) RebuildFormPage();
    // Runs after the page is rebuilt, because the controls are looked up by path and the saved
    // attributes must override what the page gave them.
    ApplyChildAttributes();
    toneFilter_ = VQSToneFilterCast(toneFilterReference_.GetTarget());
    Invalidate(nullptr);
    if (alpha != nullptr) {
        alphaResource_.LinkTarget(alpha, nullptr);
        // The alpha image comes from the animation the Resource holds, or else from the Resource
        // itself when it is a Sprite. With neither, null is passed on together with the saved
        // degree.
        VZRAnimation* animation = HeldAnimationOf(alpha);
        VQSSprite* holder = animation == nullptr ? VQSSpriteCast(static_cast<VQSObject*>(alpha)) : nullptr;
        SetAlphaImageResource(animation != nullptr ? animation->GetImage()
                              : holder != nullptr  ? holder->GetImage()
                                                   : nullptr,
                              alphaDegree_);
    }
    // A sprite whose parent reference leads back to itself is not added, since it would become its
    // own child. The lock covers both the insertion and the redraw request.
    if (VQSSprite* parent = VQSSpriteCast(parent_.GetTarget()); parent != nullptr && parent != this) {
        VQSSpriteLockScope lock;
        parent->AddSprite(GetPriority(), this);
        Invalidate(nullptr);
    }
    return nullptr;
}

// Shows again what the sprite showed when it was saved. The drawing parameters are read before the
// image changes and written back at the end, so position, transparency and the like survive
// whatever showing an image does to them.
void VQSSprite::ShowSavedImage() {
    VQSResource* source = ResourceTarget(imageResource_);
    // Without a linked image Resource the sprite falls back to an animation it holds itself.
    VZRAnimation* animation = HeldAnimationOf(source != nullptr ? source : this);
    if (animation == nullptr) return;
    VSpriteParam param;
    GetParameter(&param);
    // A frame index of -1 means the animation as a whole, resumed with its saved loop counter,
    // position and loop range. Another index, such as 3, shows that single frame cut to
    // sourceRect_; if the frame is not found, the image stays as it is.
    if (frameIndex_ == -1) {
        // The second argument is true when the animation is the sprite's own, either because no
        // source is linked or because the source is this sprite.
        ShowAnimation(animation, source == nullptr || source == this);
        BeginAnimation(savedAnimation_.loopCounter, savedAnimation_.position, savedAnimation_.endTime,
                       savedAnimation_.loopStart, savedAnimation_.loopEnd);
    } else if (ImageBuffer* frame = animation->GetFrameImage(frameIndex_)) {
        CreateClipImage(frame, &sourceRect_);
    }
    SetParameter(param);
}

void VQSSprite::RebuildFormPage() {
    auto* manager = TZKDynamicCast<VQSResourceManager>(formManager_.GetTarget(), "VQSResourceManager");
    if (manager == nullptr) return;
    // Building the page releases the sprite: what the record restored is kept aside meanwhile.
    std::unique_ptr<VQSHash> attributes(new VQSHash);
    if (!attributes) return;
    attributes->CopyFrom(*childAttributes_);
    const VWideString id = GetID();
    // The build gets this local copy, so a change to formPageName_ while the sprite is being
    // released can't alter the name in use.
    const VWideString page = formPageName_;
    manager->BuildFormPage(this, page);
    // Entries the build left in the hash are dropped first, so that the restored record alone
    // decides what ApplyChildAttributes applies.
    childAttributes_->RemoveAllEntries();
    childAttributes_->CopyFrom(*attributes);
    SetID(id);
}

// Each entry pairs the path of a control with a hash of its attributes. An entry whose value is
// not a hash, or whose path finds no control, is skipped and the rest still apply.
void VQSSprite::ApplyChildAttributes() {
    auto* manager = TZKDynamicCast<VQSResourceManager>(formManager_.GetTarget(), "VQSResourceManager");
    const VQSTagEntryArray& entries = childAttributes_->GetEntries();
    for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
        const VQSTagEntry* entry = entries.GetAt(i);
        auto* values = TZKDynamicCast<VQSHash>(entry->GetValue(), "VQSHash");
        VSpriteInterface* control = FindChildByPath(entry->GetTag(), true);
        if (values == nullptr || control == nullptr) continue;
        VWideString text;
        // Presence is tested before each read. Without the test, the default given to GetString or
        // GetInteger would overwrite what the form page set for an attribute the record doesn't
        // mention.
        if (values->FindValue(u"text") != nullptr) control->SetText(values->GetString(text, u"text", u""));
        if (values->FindValue(u"font") != nullptr)
            control->SetFontFace(values->GetString(text, u"font", u""));
        // A named image is looked up through the manager, so this attribute alone is passed over
        // when there is none.
        if (values->FindValue(u"image") != nullptr && manager != nullptr)
            ShowNamedImage(control, values->GetString(text, u"image", u""));
        if (values->FindValue(u"transparency") != nullptr)
            control->SetTransparency(values->GetInteger(u"transparency", 0));
        if (values->FindValue(u"enabled") != nullptr) control->Enable(values->GetInteger(u"enabled", 1) != 0);
        // The command goes last, when the control already has its other attributes. Its text is
        // parsed into a description, the form SendCommand takes.
        if (values->FindValue(u"command") != nullptr) {
            VStreamWideString command(values->GetString(text, u"command", u""));
            VDescription description;
            description.ParseDescription(command, 0);
            control->SendCommand(description);
        }
    }
}
