// The particle sprite's engine part and operations: the cloud drawn over the Sprite's own image,
// ticked by the window's timer, and its layers and mask taken from Resources.
#include "script/objects/visual/particle/qs_particle_sprite.h"

#include <algorithm>

#include "foundation/core/text_compare.h"
#include "platform/clock.h"
#include "script/objects/visual/sprite/sprite_lock.h"

namespace {

// A new animation sharing the frames of the Resource's animation; null when it holds none.
std::unique_ptr<VZRAnimation> ShareAnimationOf(VQSResource* resource) {
    const VZRAnimation* animation = HeldAnimationOf(resource);
    return animation != nullptr ? animation->ShareFrames() : nullptr;
}

// References are followed first, so a reference to a Resource works like the Resource itself.
VQSResource* ResourceOf(VQSObject* value) {
    return TZKDynamicCast<VQSResource>(VQSObject::GetRealObject(value), "VQSResource");
}

}  // namespace

// The clock seeds the random sequence. VParticleSystem starts with one layer, so one is added here
// too: layers_ and the system's layer list must keep the same length, as both are used with the
// same index.
VQSParticleSprite::VQSParticleSprite() : system_(platform::GetTickCount()) {
    layers_.push_back(std::make_unique<ParticleLayer>());
}

VQSParticleSprite::~VQSParticleSprite() = default;

const char16_t* VQSParticleSprite::GetTypeName() const {
    return u"ParticleSprite";
}

// Answers to its own name in any letter case and leaves other names to VQSSprite.
VQSObject* VQSParticleSprite::QueryType(const char16_t* name) {
    if (name != nullptr && CompareWideTextNoCase(name, u"ParticleSprite") == 0) return this;
    return VQSSprite::QueryType(name);
}

// Makes a fresh sprite of this type; particles, layers and mask are not copied here.
VQSObject* VQSParticleSprite::Duplicate() {
    return new VQSParticleSprite;
}

// With kTransferFixed the position is 16.16, so 98304 becomes 1.5; otherwise it is in whole
// pixels.
void VQSParticleSprite::GetOrigin(float* x, float* y) const {
    VSpriteParam param;
    GetParameter(&param);
    const bool fixed = (param.nFlags & kTransferFixed) != 0;
    *x = fixed ? static_cast<float>(param.ptDstPos.x / 65536.0) : static_cast<float>(param.ptDstPos.x);
    *y = fixed ? static_cast<float>(param.ptDstPos.y / 65536.0) : static_cast<float>(param.ptDstPos.y);
}

// Empty bounds have right below left and would report a meaningless area.
void VQSParticleSprite::InvalidateParticles() {
    const ImageRect& bounds = system_.GetBounds();
    if (bounds.right < bounds.left || !IsAttachedAndVisible()) return;
    ReportToOwner(bounds);
}

void VQSParticleSprite::Draw(VRenderContext* context) {
    VQSSprite::Draw(context);
    DrawInGuard([&] { system_.Draw(context, GetTransfer()); });
}

// The area is reported before the tick so that the old place is repainted, and after it for the
// new one. Without kAnimationParticles the cloud stands still, while the sprite's own animation
// goes on.
std::int32_t VQSParticleSprite::AdvanceTime(std::int32_t milliseconds) {
    if ((GetGlobalAnimationFlags() & kAnimationParticles) != 0) {
        InvalidateParticles();
        float x = 0.0f, y = 0.0f;
        GetOrigin(&x, &y);
        system_.Tick(milliseconds, x, y);
        InvalidateParticles();
    }
    return VQSSprite::AdvanceTime(milliseconds);
}

void VQSParticleSprite::GetRect(ImageRect* rect) const {
    VQSSprite::GetRect(rect);
    const ImageRect& bounds = system_.GetBounds();
    // The empty bounds lie at the coordinate origin and would stretch the rectangle towards it.
    if (bounds.right < bounds.left) return;
    rect->left = std::min(rect->left, bounds.left);
    rect->top = std::min(rect->top, bounds.top);
    rect->right = std::max(rect->right, bounds.right);
    rect->bottom = std::max(rect->bottom, bounds.bottom);
}

// While particles exist the sprite claims no opaque area, not even that of its own image.
bool VQSParticleSprite::GetOpaqueRect(ImageRect* rect) const {
    if (!system_.GetParticles().empty()) return false;
    return VQSSprite::GetOpaqueRect(rect);
}

// Dropping a layer frees its animation while system_ still points to it. SetLayerCount must
// therefore follow before anything ticks or draws.
void VQSParticleSprite::SetParticleImageLimit(std::int32_t count) {
    count = std::max(count, 0);
    while (static_cast<std::int32_t>(layers_.size()) > count) layers_.pop_back();
    while (static_cast<std::int32_t>(layers_.size()) < count)
        layers_.push_back(std::make_unique<ParticleLayer>());
    system_.SetLayerCount(count);
}

// Returns 1 and changes nothing when the index is out of range, else 0.
std::int32_t VQSParticleSprite::SetParticleImage(VQSResource* resource, const ImagePoint* hotSpot,
                                                 std::int32_t index, VQSValueServices* context) {
    if (index < 0 || index >= static_cast<std::int32_t>(layers_.size())) return 1;
    ParticleLayer& layer = *layers_[static_cast<std::size_t>(index)];
    layer.reference.ReleaseReference(context);
    if (resource != nullptr) layer.reference.LinkTarget(resource, context);
    layer.resource = resource;
    // The assignment destroys the layer's previous animation, to which system_ holds a plain
    // pointer until SetLayer below replaces it.
    layer.animation = ShareAnimationOf(resource);
    const ImageBuffer* image = layer.animation != nullptr ? layer.animation->GetImage() : nullptr;
    if (hotSpot != nullptr) {
        layer.hotSpotX = hotSpot->x;
        layer.hotSpotY = hotSpot->y;
    } else {
        // Without a given hot spot the image is centred on the particle, rounded down: a width of
        // 65 gives 32. Without an image it is 0.
        layer.hotSpotX = image != nullptr ? image->width / 2 : 0;
        layer.hotSpotY = image != nullptr ? image->height / 2 : 0;
    }
    system_.SetLayer(index, {layer.animation.get(), layer.hotSpotX, layer.hotSpotY});
    return 0;
}

// maskAnimation_ keeps the mask image alive for system_, which stores only a pointer. SetMask must
// follow each change of maskAnimation_, and it also makes the precomputed points again.
void VQSParticleSprite::SetParticleGeneratorMask(VQSResource* resource, const ParticleMask& mask,
                                                 VQSValueServices* context) {
    maskReference_.ReleaseReference(context);
    if (resource != nullptr) maskReference_.LinkTarget(resource, context);
    maskAnimation_ = ShareAnimationOf(resource);
    system_.SetMask(maskAnimation_ != nullptr ? maskAnimation_->GetImage() : nullptr, mask);
}

// Reports no area itself; the new particles enter the bounds at the next tick.
void VQSParticleSprite::CreateParticles(std::int64_t count) {
    float x = 0.0f, y = 0.0f;
    GetOrigin(&x, &y);
    system_.CreateParticles(count, x, y);
}

// Rebuilds the layer from the target its reference already holds. Unlike SetParticleImage it keeps
// the stored hot spot, and it does not check the index, which the caller must keep in range.
void VQSParticleSprite::TakeLayerResource(std::int32_t index) {
    ParticleLayer& layer = *layers_[static_cast<std::size_t>(index)];
    layer.resource = ResourceOf(layer.reference.GetTarget());
    layer.animation = ShareAnimationOf(layer.resource);
    system_.SetLayer(index, {layer.animation.get(), layer.hotSpotX, layer.hotSpotY});
}

// Reuses the record already in system_, so that must be set before this call. SetMask may draw
// random numbers for its points; a random state that is to be kept has to be set afterwards.
void VQSParticleSprite::TakeMaskResource() {
    maskAnimation_ = ShareAnimationOf(ResourceOf(maskReference_.GetTarget()));
    system_.SetMask(maskAnimation_ != nullptr ? maskAnimation_->GetImage() : nullptr, system_.GetMask());
}
