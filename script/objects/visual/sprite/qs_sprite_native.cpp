// The native interface "VQS_SPRITE_INTERFACE": entries for plug-in modules that forward to the
// Sprite's engine part and activation, the Sprite found in the word before the table. They check
// nothing and lock nothing: the module works on a sprite it holds, as the script members do
// without their argument checks.
#include <cstring>
#include <vector>

#include "foundation/core/text_compare.h"
#include "graphics/animation/vzr_animation.h"
#include "graphics/window/window.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/objects/visual/sprite/sprite_native_interface.h"
#include "script/runtime/plugin/plugin_tables.h"
#include "sprite/window/window_sprite_interface.h"

namespace {

// Translates the flat C-style table a plug-in module calls into calls on one VQSSprite, and hands
// that table out by name. A module asks GetInterface for the table and passes the table pointer
// back as the first argument of each call; Self turns it into the sprite again, and the entry
// converts plain integers, floats and untyped pointers into engine types before forwarding.
// Parameters cross as raw bytes, which is why the two structures must agree in size here. Results
// follow no single convention: some entries return 0 for success, others return 1 for true.
static_assert(sizeof(VQS_SPRITE_PARAM) == sizeof(VSpriteParam), "the 56-byte drawing parameters");

// The table must be the pointer GetInterface returned for this interface: the owner type is fixed
// as VQSSprite here, and nothing tests that the word before the table really belongs to one.
VQSSprite* Self(VQS_SPRITE_INTERFACE* table) {
    return VQSNativeBlock::OwnerOf<VQSSprite>(table);
}

// Reads four consecutive integers, so the array must hold at least four and must not be null.
ImageRect RectOf(const int32_t* rect) {
    return {rect[0], rect[1], rect[2], rect[3]};
}

// Counts points, not floats: the values lie as x, y pairs, so a count of 3 reads values[0] to
// values[5] and the array must hold twice the count. A zero or negative count never enters the
// loop and gives an empty list.
std::vector<VFloatPoint> PointsOf(const float* values, int32_t count) {
    std::vector<VFloatPoint> points;
    for (int32_t i = 0; i < count; ++i) points.push_back({values[2 * i], values[2 * i + 1]});
    return points;
}

// The initialisers are positional, so the order of the entries is the binary interface: one
// inserted in the middle would shift all later slots for modules already built. The lambdas must
// stay without captures, since only those convert to plain function pointers.
constexpr VQS_SPRITE_INTERFACE kEntries = {
    [](VQS_SPRITE_INTERFACE* self) -> void* { return Self(self)->GetImage(); },
    [](VQS_SPRITE_INTERFACE* self) -> uintptr_t {
        // Each step can come up empty: no window sprite found, a sprite that is not a
        // VWindowSpriteInterface, or one without a window. All of them end in handle 0.
        VSpriteInterface* window = Self(self)->FindWindowSprite();
        auto* host = window != nullptr ? TZKDynamicCast<VWindowSpriteInterface>(static_cast<VSprite*>(window),
                                                                                "VWindowSpriteInterface")
                                       : nullptr;
        VWindow* shown = host != nullptr ? host->GetWindow() : nullptr;
        return shown != nullptr ? shown->GetHandle() : 0;
    },
    [](VQS_SPRITE_INTERFACE* self, VQS_OBJECT* object) -> int32_t {
        // The animation is tried first because a Sprite is itself a Resource: tested the other way
        // round, a sprite with a held animation would be attached as its current image. An object
        // that is neither leads to AttachImage with null, and that path returns 0.
        VQSObject* owner = GetTableOwner(object);
        auto* resource = TZKDynamicCast<VQSResource>(owner, "VQSResource");
        VZRAnimation* animation = HeldAnimationOf(resource);
        if (animation != nullptr) return Self(self)->AttachAnimation(animation);
        VQSSprite* sprite = VQSSpriteCast(owner);
        Self(self)->AttachImage(sprite != nullptr ? sprite->GetImage() : nullptr);
        return 0;
    },
    [](VQS_SPRITE_INTERFACE* self, void* image, const int32_t* rect) -> int32_t {
        // The rectangle is read unconditionally, so null is not accepted here, unlike in the
        // Invalidate entry. The area is a local that lives only for the call.
        const ImageRect area = RectOf(rect);
        Self(self)->CreateClipImage(static_cast<ImageBufferInfo*>(image), &area);
        return 0;
    },
    [](VQS_SPRITE_INTERFACE* self, uint32_t format, int32_t width, int32_t height) -> int32_t {
        // The sense is turned round: true from CreateOwnImage becomes 0, false becomes 1. The
        // dynamic mode entry below does the opposite and returns 1 for true.
        return Self(self)->CreateOwnImage(static_cast<std::int32_t>(format), width, height) ? 0 : 1;
    },
    [](VQS_SPRITE_INTERFACE* self) -> int32_t {
        Self(self)->ReleaseResource();
        return 0;
    },
    [](VQS_SPRITE_INTERFACE* self, uint32_t colour, int32_t fill) {
        Self(self)->SetBackColor(colour, fill != 0);
    },
    [](VQS_SPRITE_INTERFACE* self, int32_t enable) -> int32_t {
        return Self(self)->EnableDynamicMode(enable != 0) ? 1 : 0;
    },
    [](VQS_SPRITE_INTERFACE* self) -> void* { return Self(self)->GetZBuffer().GetImage(); },
    [](VQS_SPRITE_INTERFACE* self) -> int32_t {
        Self(self)->CreateZBuffer();
        return 0;
    },
    [](VQS_SPRITE_INTERFACE* self) -> int32_t {
        Self(self)->DeleteZBuffer();
        return 0;
    },
    [](VQS_SPRITE_INTERFACE* self) -> const float* { return Self(self)->GetScreenPosition(); },
    [](VQS_SPRITE_INTERFACE* self, const float* xyz) {
        Self(self)->SetScreenPosition(xyz[0], xyz[1], xyz[2]);
    },
    [](VQS_SPRITE_INTERFACE* self) -> uint32_t { return Self(self)->GetDrawFunctionFlags(); },
    [](VQS_SPRITE_INTERFACE* self) -> uint32_t { return Self(self)->GetRenderFunctionFlags(); },
    [](VQS_SPRITE_INTERFACE* self, uint32_t flags) { Self(self)->SetDrawFunctionFlags(flags); },
    [](VQS_SPRITE_INTERFACE* self, uint32_t flags) { Self(self)->SetRenderFunctionFlags(flags); },
    [](VQS_SPRITE_INTERFACE* self) -> VQS_OBJECT* {
        // An owner that is an engine sprite without a script Sprite behind it gives null, just as
        // having no owner does.
        VSprite* owner = Self(self)->GetOwner();
        VQSSprite* parent = owner != nullptr ? VQSSpriteCast(owner) : nullptr;
        return parent != nullptr ? GetObjectTable(parent) : nullptr;
    },
    [](VQS_SPRITE_INTERFACE* self) -> int32_t { return Self(self)->IsVisible() ? 1 : 0; },
    [](VQS_SPRITE_INTERFACE* self, int32_t visible) -> int32_t {
        Self(self)->SetVisible(visible != 0);
        return 0;
    },
    [](VQS_SPRITE_INTERFACE* self, int32_t* rect) {
        ImageRect r;
        Self(self)->GetRect(&r);
        rect[0] = r.left;
        rect[1] = r.top;
        rect[2] = r.right;
        rect[3] = r.bottom;
    },
    [](VQS_SPRITE_INTERFACE* self, int32_t* point) {
        // The position has no getter of its own here; it is taken from ptDstPos of the full
        // parameters.
        VSpriteParam param;
        Self(self)->GetParameter(&param);
        point[0] = param.ptDstPos.x;
        point[1] = param.ptDstPos.y;
    },
    [](VQS_SPRITE_INTERFACE* self, int32_t x, int32_t y) -> int32_t {
        Self(self)->SetPosition(x, y);
        return 0;
    },
    [](VQS_SPRITE_INTERFACE* self) -> int32_t { return Self(self)->GetTransparency(); },
    [](VQS_SPRITE_INTERFACE* self, int32_t transparency) { Self(self)->SetTransparency(transparency); },
    [](VQS_SPRITE_INTERFACE* self, VQS_SPRITE_PARAM* param) {
        // The copy goes through a local of the engine's type, and the size check at the top keeps
        // it from running past the module's structure. That check covers the size only, so the
        // field order of both structures must be kept alike by hand.
        VSpriteParam own;
        Self(self)->GetParameter(&own);
        std::memcpy(param, &own, sizeof own);
    },
    [](VQS_SPRITE_INTERFACE* self, const VQS_SPRITE_PARAM* param) -> int32_t {
        VSpriteParam own;
        // All 56 bytes are replaced, so a module that wants to change one field has to fetch the
        // parameters, alter that field and send the whole structure back.
        std::memcpy(static_cast<void*>(&own), param, sizeof own);
        Self(self)->SetParameter(own);
        return 0;
    },
    [](VQS_SPRITE_INTERFACE* self, const int32_t* rect) -> int32_t {
        // Null is passed on as null. Otherwise Invalidate gets a copy, so nothing it does to the
        // rectangle reaches the module's array.
        if (rect == nullptr) return Self(self)->Invalidate(nullptr) ? 1 : 0;
        ImageRect copy = RectOf(rect);
        return Self(self)->Invalidate(&copy) ? 1 : 0;
    },
    [](VQS_SPRITE_INTERFACE* self) { Self(self)->Refresh(); },
    [](VQS_SPRITE_INTERFACE* self) -> int32_t { return Self(self)->GetPriority(); },
    [](VQS_SPRITE_INTERFACE* self, int32_t priority) { Self(self)->SetPriority(priority); },
    [](VQS_SPRITE_INTERFACE* self, int32_t priority, VQS_SPRITE_INTERFACE* child) {
        // A missing child, or a table without an owner, is ignored silently; the entry returns
        // nothing, so the module cannot tell.
        if (child != nullptr && Self(child) != nullptr) Self(self)->AddSprite(priority, Self(child));
    },
    [](VQS_SPRITE_INTERFACE* self, VQS_SPRITE_INTERFACE* child) -> int32_t {
        return Self(self)->DetachSprite(Self(child));
    },
    [](VQS_SPRITE_INTERFACE* self) -> int32_t {
        Self(self)->DetachAllSprites();
        return 0;
    },
    [](VQS_SPRITE_INTERFACE*, uint32_t set, uint32_t mask) -> uint32_t {
        // The table argument is unused because the function is static: the call acts the same
        // whichever sprite's table it comes through.
        return VQSSprite::ModifyAnimationFlags(set, mask);
    },
    [](VQS_SPRITE_INTERFACE* self, int32_t loopCount, int32_t startFrame, int32_t endTime,
       int32_t loopStartFrame, int32_t loopEndFrame) -> int32_t {
        // A negative end time wraps in the conversion: -1 arrives as 4294967295.
        return Self(self)->BeginAnimation(loopCount, startFrame, static_cast<uint32_t>(endTime),
                                          loopStartFrame, loopEndFrame);
    },
    [](VQS_SPRITE_INTERFACE* self) -> int32_t { return Self(self)->EndAnimation(); },
    [](VQS_SPRITE_INTERFACE* self) -> int32_t { return Self(self)->IsDuringAnimation() ? 1 : 0; },
    [](VQS_SPRITE_INTERFACE* self, void* image, int32_t degree) -> int32_t {
        // The untyped pointer must really be an ImageBuffer, as the cast cannot check it. Success
        // is 0 here as well.
        return Self(self)->SetAlphaImageResource(static_cast<ImageBuffer*>(image), degree) ? 0 : 1;
    },
    [](VQS_SPRITE_INTERFACE* self) -> int32_t { return Self(self)->GetBlendDegreeValue(); },
    [](VQS_SPRITE_INTERFACE* self, int32_t degree) { Self(self)->SetBlendDegreeValue(degree); },
    [](VQS_SPRITE_INTERFACE* self, const double* values, int32_t count) -> int32_t {
        // The clamp keeps the end of the range from lying before its start: a count of -1 gives an
        // empty curve.
        Self(self)->SetBlendCurve(std::vector<double>(values, values + (count > 0 ? count : 0)));
        return 0;
    },
    [](VQS_SPRITE_INTERFACE* self, const float* positions, int32_t positionCount, const double* angles,
       int32_t angleCount, const float* scales, int32_t scaleCount) -> int32_t {
        // Null and empty stay distinct: a null array is passed as a null pointer, an array with
        // count 0 as a pointer to an empty list. With null positions, two angles and a scale count
        // of 0, SetMotionCurves gets null, a list of two and an empty list. The three lists are
        // named locals so that their addresses hold until the call returns.
        const std::vector<VFloatPoint> position =
            positions != nullptr ? PointsOf(positions, positionCount) : std::vector<VFloatPoint>();
        const std::vector<double> angle =
            angles != nullptr ? std::vector<double>(angles, angles + (angleCount > 0 ? angleCount : 0))
                              : std::vector<double>();
        const std::vector<VFloatPoint> scale =
            scales != nullptr ? PointsOf(scales, scaleCount) : std::vector<VFloatPoint>();
        Self(self)->SetMotionCurves(positions != nullptr ? &position : nullptr,
                                    angles != nullptr ? &angle : nullptr,
                                    scales != nullptr ? &scale : nullptr);
        return 0;
    },
    [](VQS_SPRITE_INTERFACE* self, const int32_t* durations, int32_t count, int32_t loopMode) -> int32_t {
        Self(self)->BeginActivationSteps(durations, count, loopMode);
        return 0;
    },
    [](VQS_SPRITE_INTERFACE* self) -> int32_t {
        Self(self)->FlushActivationState();
        return 0;
    },
    [](VQS_SPRITE_INTERFACE* self) -> int32_t {
        Self(self)->CancelActivationState();
        return 0;
    },
    [](VQS_SPRITE_INTERFACE* self) -> int32_t { return Self(self)->IsActivationPending() ? 1 : 0; },
};

}  // namespace

// The native table's name is matched without regard to case, the two internal names exactly. A
// null name skips all three tests and goes to the Resource part, as does an unknown one.
void* VQSSprite::GetInterface(const char16_t* name) {
    if (name != nullptr && CompareWideTextNoCase(name, u"VQS_SPRITE_INTERFACE") == 0) {
        // The structure is handed over as a flat array of entries, its count taken from the sizes.
        // That holds only while each member is one function pointer of Entry's size.
        return spriteNative_.Get(this, reinterpret_cast<const VQSNativeBlock::Entry*>(&kEntries),
                                 sizeof kEntries / sizeof(VQSNativeBlock::Entry));
    }
    // The cast must come before the conversion to void*: a base part can lie at another address
    // than the object, and the caller casts the bare pointer straight back to that base.
    if (name != nullptr && CompareWideText(name, kFormSpriteInterface) == 0)
        return static_cast<VQSFormSprite*>(this);
    if (name != nullptr && CompareWideText(name, kShownImageInterface) == 0)
        return static_cast<VQSShownImage*>(this);
    return VQSResource::GetInterface(name);
}
