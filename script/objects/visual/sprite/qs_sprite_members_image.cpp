// Sprite members 21-53: what the sprite shows, where and how it is placed, its children, and
// drawing into its own image.
#include <cstdlib>
#include <memory>
#include <optional>

#include "graphics/animation/vzr_animation.h"
#include "graphics/draw/draw_context.h"
#include "graphics/font/font_object.h"
#include "render3d/context/render_context.h"
#include "render3d/renderer/render_context_create.h"
#include "script/objects/frame/member_arguments.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/objects/visual/sprite/sprite_children.h"
#include "script/objects/visual/sprite/sprite_lock.h"
#include "script/objects/visual/sprite/sprite_structures.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qs_structure.h"
#include "sprite/font/real_font_image.h"

namespace {

// A member that fails hands one of these texts back as its TZKError instead of pushing a result. A
// null TZKError means success, which is why the helpers' results are tested with a plain if.
constexpr const char* kNoResource = "引数に Resource オブジェクトが指定されていません。";
constexpr const char* kWrongArgumentType = "引数の型が不正です。";
constexpr const char* kNoImageResource = "引数に画像リソースが指定されていません";
constexpr const char* kNoSpriteParam = "引数に SpriteParam 構造体が指定されていません";
constexpr const char* kNoRect = "引数に Rect 構造体が指定されていません。";
constexpr const char* kNoDrawTextParam = "引数に DrawTextParam 構造体が指定されていません。";
constexpr const char* kSpriteCycle = "スプライトを自分自身または親のスプライトに追加することはできません。";

// DrawText's layout flags and alignment.
constexpr std::int32_t kTextVertical = 0x01;
constexpr std::int32_t kTextMono = 0x02;
// The alignment is one two-bit field, so it is masked and compared as a whole. Flags of 0x21 leave
// 0x20, which is neither centred nor justified and so pushes the text to the right edge; 0 leaves
// it at the left. Testing the 0x10 bit alone would also match justified text, 0x30.
constexpr std::int32_t kTextAlignMask = 0x30;
constexpr std::int32_t kTextCentre = 0x10;
constexpr std::int32_t kTextJustified = 0x30;

// Gives null when the object is not a VQSHash. Members with an optional Rect take null as "no
// rectangle given", so an argument of another type counts as a missing one there; members that
// need the structure turn null into an error text.
VQSHash* StructureArgument(VQSElementArray* arguments, std::int32_t index, const char16_t* type) {
    return TZKDynamicCast<VQSHash>(VQSContext::GetArgObject(arguments, index, type), "VQSHash");
}

// A structure argument that also names the type itself (FillRect and DrawText compare the name).
VQSHash* NamedStructureArgument(VQSElementArray* arguments, std::int32_t index, const char16_t* type) {
    VQSHash* structure = StructureArgument(arguments, index, type);
    // The null test has to come first because the type name is read from the structure. A missing
    // structure and one of another type both give null, so the caller reports the same error for
    // both.
    if (structure == nullptr || CompareWideText(structure->GetTypeName(), type) != 0) return nullptr;
    return structure;
}

// The ID path argument: empty when it is missing.
TZKError PathArgument(VQSElementArray* arguments, std::int32_t index, VWideString* path) {
    return VQSContext::GetArgString(path, arguments, index, u"");
}

// True when the sprite is the tree node or lies above it.
bool IsSelfOrAncestor(const VSprite* sprite, const VSprite* node) {
    // The walk starts at the node itself and ends at the sprite without an owner. With A owning B
    // and B owning C, asking whether A is above C visits C, B and A and gives true; asking whether
    // C is above A visits only A and gives false. It ends only if the owner chain has no loop,
    // which MemberAddSprite keeps so by asking here before it adds.
    for (const VSprite* level = node; level != nullptr; level = level->GetOwner())
        if (level == sprite) return true;
    return false;
}

}  // namespace

// --- helpers of the drawing members ---

VRenderContext* VQSSprite::PrepareImageDrawing() {
    // Returns null when the sprite has no image or no render context can be made; the drawing
    // members must test for that. They call this with the sprite lock held, draw through the
    // returned context, then call ShowOwnDrawing.
    ImageBuffer* image = GetImage();
    if (image == nullptr) return nullptr;
    // The context is made at the first drawing and kept for later ones. What it points at is set
    // anew on each call below, because the image and the Z buffer may have been replaced in
    // between.
    if (!drawingContext_) drawingContext_.reset(CreateRenderContext());
    VRenderContext* context = drawingContext_.get();
    if (context == nullptr) return nullptr;
    // Areas still waiting for the background and the children are composed first, so that they
    // are not filled over what is drawn now.
    if (GetDirtyState() != 0) Refresh();
    // Rectangle edges are inclusive, so a 640 by 480 image gives 0, 0, 639, 479.
    const ImageRect whole{0, 0, image->width - 1, image->height - 1};
    context->operations.setTarget(context, image, &whole, GetZBuffer().GetImage(), GetScreenPosition());
    return context;
}

// When the sprite shows its own animation, that object is attached directly. For another resource
// the sprite attaches an object from ShareFrames and owns it through sharedAnimation_, so its
// lifetime is tied to this sprite and not to the resource's animation.
void VQSSprite::ShowAnimation(VZRAnimation* animation, bool own) {
    if (own) {
        // The new animation is attached before the shared one is destroyed. In the other order the
        // sprite would for a moment still refer to a deleted animation.
        AttachAnimation(animation);
        sharedAnimation_.reset();
        return;
    }
    std::unique_ptr<VZRAnimation> shared = animation->ShareFrames();
    AttachAnimation(shared.get());
    // The assignment deletes the previously shared animation, so it too may only come after the
    // new one is attached.
    sharedAnimation_ = std::move(shared);
}

// Call this after the pixels are written, with the lock still held. The qualified call runs the
// base version directly and bypasses virtual dispatch.
void VQSSprite::ShowOwnDrawing() {
    // The owner shows the image again; marking the image itself dirty would compose the
    // background and the children over the drawing.
    VSprite::Invalidate(nullptr);
}

// Frame 0 of a sprite is its present image, including whatever was drawn into it. If that sprite
// has no image the result is null, without falling back to its animation. Other frames, and
// resources that are not sprites, are looked up in the held animation. MemberDrawImage answers 1
// when this gives null.
ImageBuffer* VQSSprite::FindDrawingSource(VQSResource* source, std::int32_t frame) {
    auto* sprite = TZKDynamicCast<VQSSprite>(static_cast<VQSObject*>(source), "VQSSprite");
    if (sprite != nullptr && frame == 0) return sprite->GetImage();
    VZRAnimation* animation = HeldAnimationOf(source);
    return animation != nullptr ? animation->GetFrameImage(frame) : nullptr;
}

// childAttributes_ maps an ID path to a hash of attributes, and the inner hash is made when the
// first attribute of that path is recorded. Setting transparency 128 for a path therefore stores
// 128 under "transparency" in that path's hash. Nothing is recorded while childAttributes_ is not
// set.
void VQSSprite::RecordChildAttribute(const VWideString& path, const char16_t* name, std::int32_t value) {
    if (!childAttributes_) return;
    auto* entry = TZKDynamicCast<VQSHash>(childAttributes_->FindValue(path.GetText()), "VQSHash");
    if (entry == nullptr) {
        entry = new VQSHash;
        // A negative index means the entry did not get into the table, so it still belongs to this
        // function and is deleted. After a successful insertion the table holds the pointer and it
        // must not be deleted here. A failure is not reported; the attribute just goes unrecorded.
        if (entry == nullptr || childAttributes_->GetEntries().InsertSorted(path.GetText(), entry) < 0) {
            delete entry;
            return;
        }
    }
    entry->SetInteger(name, value);
}

// Finds or makes the path's hash just as the integer form does, so attributes of both kinds for
// one path share a single entry.
void VQSSprite::RecordChildAttribute(const VWideString& path, const char16_t* name, const VWideString& text) {
    if (!childAttributes_) return;
    auto* entry = TZKDynamicCast<VQSHash>(childAttributes_->FindValue(path.GetText()), "VQSHash");
    if (entry == nullptr) {
        entry = new VQSHash;
        if (entry == nullptr || childAttributes_->GetEntries().InsertSorted(path.GetText(), entry) < 0) {
            delete entry;
            return;
        }
    }
    entry->SetString(name, text.GetText());
}

// --- 21-36: the image, the server's settings and visibility ---

TZKError VQSSprite::MemberGetInfo(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // A held animation that has an image describes itself through MakeInfo. Otherwise the
    // structure is built below from the sprite's own image, with zero frames and a hot spot of 0,
    // 0. A sprite with no image at all gets a structure full of zeros, not an error.
    VZRAnimation* animation = HeldAnimationOf(this);
    if (animation != nullptr && animation->GetImage() != nullptr) return PushMemberValue(context, MakeInfo());
    const ImageBuffer* image = GetImage();
    // The size can be negative, and its magnitude is reported. The widening comes before the minus
    // sign, so a 32-bit size of -2147483648 would become 2147483648 instead of overflowing.
    const std::int64_t bytes =
        image == nullptr
            ? 0
            : (image->imageSize < 0 ? -static_cast<std::int64_t>(image->imageSize) : image->imageSize);
    auto* info = new VQSStructure(u"ImageInfo");
    if (info == nullptr) return kNoMemoryText;
    const std::pair<const char16_t*, std::int64_t> members[] = {
        {u"nBitsPerPixel", image != nullptr ? image->bitsPerPixel : 0},
        {u"nFormatType", image != nullptr ? image->formatType : 0},
        {u"nFrameCount", 0},
        {u"nImageHeight", image != nullptr ? image->height : 0},
        {u"nImageWidth", image != nullptr ? image->width : 0},
        {u"nResourceBytes", bytes},
        {u"xHotSpot", 0},
        {u"yHotSpot", 0},
    };
    for (const auto& [name, value] : members) {
        auto* integer = new VQSInteger(value);
        // A non-null answer from SetMember is an error, and the integer then still belongs to this
        // loop. Both it and the partly filled structure are deleted before leaving; after a
        // success the integer is left to the structure.
        if (integer == nullptr || info->SetMember(name, integer) != nullptr) {
            delete integer;
            delete info;
            return kNoMemoryText;
        }
    }
    return PushMemberValue(context, info);
}

// Without a frame number, or with a negative one, the sprite shows the whole animation; with 0 or
// more it shows that single frame, cut to the optional Rect. Once the arguments are accepted the
// result is 0, even when the resource holds no animation or the frame has no image.
TZKError VQSSprite::MemberAttachImage(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 3)) return error;
    auto* resource =
        TZKDynamicCast<VQSResource>(VQSContext::GetArgObject(arguments, 1, u"Resource"), "VQSResource");
    if (resource == nullptr) return kNoResource;
    std::int32_t frame = -1;
    if (TZKError error = VQSContext::GetArgInteger(&frame, arguments, 2, -1)) return error;
    VQSHash* rectArgument = StructureArgument(arguments, 3, u"Rect");
    VQSSpriteLockScope lock;
    // Done while the old picture is still in place, before the release below can change what the
    // sprite covers.
    Invalidate(nullptr);
    // A sprite may be given itself as the resource. Releasing then would throw away the very
    // animation that the next line looks up.
    if (resource != this) ReleaseResource();
    VZRAnimation* animation = HeldAnimationOf(resource);
    if (animation == nullptr) return PushIntegerMemberResult(context, 0);
    imageResource_.LinkTarget(resource, nullptr);
    if (frame < 0) {
        frameIndex_ = -1;
        ShowAnimation(animation, resource == this);
        return PushIntegerMemberResult(context, 0);
    }
    frameIndex_ = frame;
    ImageBuffer* image = animation->GetFrameImage(frame);
    if (image == nullptr) return PushIntegerMemberResult(context, 0);
    sourceRect_ = rectArgument != nullptr ? ReadRectStructure(*rectArgument, 0)
                                          : ImageRect{0, 0, image->width - 1, image->height - 1};
    CreateClipImage(image, &sourceRect_);
    // With no Rect the whole frame is shown, so the animation's hot spot becomes ptRevCenter: a
    // hot spot of 16, 8 gives {16, 8}. The parameters are read first so that the others survive
    // the SetParameter. With a Rect the present ptRevCenter stays as it is.
    if (rectArgument == nullptr) {
        VSpriteParam param;
        GetParameter(&param);
        param.ptRevCenter = {animation->GetHotSpotX(), animation->GetHotSpotY()};
        SetParameter(param);
    }
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberCreateSprite(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 3, 3)) return error;
    std::int32_t format = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (TZKError error = VQSContext::GetArgInteger(&format, arguments, 1, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&width, arguments, 2, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&height, arguments, 3, 0)) return error;
    // The lock is taken only after all the arguments are read, so an argument error returns with
    // the sprite unchanged. It is held until the member returns.
    VQSSpriteLockScope lock;
    // The old resource goes before the new image is attempted, so when the result is 1 the sprite
    // has lost its former picture as well.
    ReleaseResource();
    // A size beyond what any image may have makes nothing rather than exhausting memory.
    return PushIntegerMemberResult(context, CreateOwnImage(format, width, height) ? 0 : 1);
}

TZKError VQSSprite::MemberSetBackColor(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    std::int32_t colour = 0;
    std::int32_t fill = 0;
    if (TZKError error = VQSContext::GetArgInteger(&colour, arguments, 1, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&fill, arguments, 2, 0)) return error;
    VQSSpriteLockScope lock;
    // Script integers arrive signed; the cast keeps all 32 bits, so -1 becomes 0xFFFFFFFF.
    SetBackColor(static_cast<std::uint32_t>(colour), fill != 0);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberEnableDynamicMode(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    std::int32_t flag = 0;
    if (TZKError error = VQSContext::GetArgInteger(&flag, arguments, 1, 0)) return error;
    VQSSpriteLockScope lock;
    // The script receives what EnableDynamicMode answers, which is not necessarily the flag it
    // passed in.
    return PushIntegerMemberResult(context, EnableDynamicMode(flag != 0) ? kQSTrue : kQSFalse);
}

TZKError VQSSprite::MemberCreateZBuffer(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    VQSSpriteLockScope lock;
    // A sprite without an image gets no Z buffer, and the result is 0 either way. Once made, the
    // buffer is handed to the render context by PrepareImageDrawing.
    if (GetImage() != nullptr) CreateZBuffer();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberDeleteZBuffer(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    VQSSpriteLockScope lock;
    DeleteZBuffer();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberGetScreenPosition(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushMemberValue(context, NewVectorStructure(GetScreenPosition()));
}

TZKError VQSSprite::MemberSetScreenPosition(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 3, 3)) return error;
    double xyz[3] = {};
    // Arguments are counted from 1, so xyz[0] takes argument 1. All three are read before the
    // position is set, so an error in the third does not leave a half-changed position.
    for (std::int32_t i = 0; i < 3; ++i) {
        if (TZKError error = VQSContext::GetArgReal(&xyz[i], arguments, i + 1, 0.0)) return error;
    }
    SetScreenPosition(static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2]));
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberGetDrawFunctionFlags(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // The flags travel as a signed integer with the same bits: 0x80000000 reaches the script as
    // -2147483648, and the setter's cast turns it back into 0x80000000. The render function flags
    // are passed the same way.
    return PushIntegerMemberResult(context, static_cast<std::int32_t>(GetDrawFunctionFlags()));
}

TZKError VQSSprite::MemberSetDrawFunctionFlags(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    std::int32_t flags = 0;
    if (TZKError error = VQSContext::GetArgInteger(&flags, arguments, 1, 0)) return error;
    SetDrawFunctionFlags(static_cast<std::uint32_t>(flags));
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberGetRenderFunctionFlags(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, static_cast<std::int32_t>(GetRenderFunctionFlags()));
}

TZKError VQSSprite::MemberSetRenderFunctionFlags(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    std::int32_t flags = 0;
    if (TZKError error = VQSContext::GetArgInteger(&flags, arguments, 1, 0)) return error;
    SetRenderFunctionFlags(static_cast<std::uint32_t>(flags));
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberGetParent(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    VSprite* owner = GetOwner();
    // A sprite at the top of its tree, and one whose owner is not a VQSSprite, both give a null
    // parent here. The script is pushed a reference to the existing parent, not a copy of it.
    VQSSprite* parent = owner != nullptr ? VQSSpriteCast(owner) : nullptr;
    return PushMemberValue(context, context->NewReferenceTo(parent));
}

TZKError VQSSprite::MemberIsVisible(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, IsVisible() ? kQSTrue : kQSFalse);
}

TZKError VQSSprite::MemberSetVisible(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    std::int32_t flag = 0;
    if (TZKError error = VQSContext::GetArgInteger(&flag, arguments, 1, 0)) return error;
    VQSSpriteLockScope lock;
    SetVisible(flag != 0);
    return PushIntegerMemberResult(context, 0);
}

// --- 37-50: geometry, parameters and children ---

TZKError VQSSprite::MemberGetRectangle(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    VWideString path;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    // With inclusive edges this is an empty rectangle, as its width is -1 - 0 + 1 = 0. It is what
    // the script gets when the path leads to no sprite.
    ImageRect rect{0, 0, -1, -1};
    {
        // The lock covers the lookup and the whole walk, since both depend on the owner links
        // staying as they are. It ends with the block, before the result structure is built.
        VQSSpriteLockScope lock(VQSSpriteLockScope::kTree);
        if (VSpriteInterface* control = FindChildByPath(path, true)) {
            control->GetRect(&rect);
            // Up through each owner's transform, this sprite's last.
            const VSprite* node = static_cast<VAnimationSprite*>(this);
            for (const VSprite* level = control; level != node;) {
                const VSpriteServer* owner = GetOwnerServer(*level);
                // A chain that runs out before reaching this sprite ends the walk, and the
                // rectangle keeps the mappings applied so far.
                if (owner == nullptr) break;
                // A separate output keeps the input whole while it is being transformed. For a
                // control C in a child B of this sprite, C's rectangle goes through B's transform
                // and then this sprite's. If the control is this sprite itself the loop does not
                // run and no transform is applied here.
                ImageRect mapped;
                TransformSpriteRect(&mapped, rect, owner->GetTransfer());
                rect = mapped;
                level = owner;
            }
        }
    }
    return PushMemberValue(context, NewRectStructure(rect));
}

TZKError VQSSprite::MemberMovePosition(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (TZKError error = VQSContext::GetArgInteger(&x, arguments, 1, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&y, arguments, 2, 0)) return error;
    VQSSpriteLockScope lock;
    SetPosition(x, y);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberGetPosition(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    VSpriteParam param;
    GetParameter(&param);
    return PushMemberValue(context, NewPointStructure(param.ptDstPos));
}

TZKError VQSSprite::MemberGetTransparency(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    VWideString path;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    // Stays 0 when no sprite is found, which the script cannot tell from a sprite whose
    // transparency is 0.
    std::int32_t transparency = 0;
    {
        VQSSpriteLockScope lock(VQSSpriteLockScope::kTree);
        if (VSpriteInterface* control = FindChildByPath(path, true))
            transparency = control->GetTransparency();
    }
    return PushIntegerMemberResult(context, transparency);
}

TZKError VQSSprite::MemberSetTransparency(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 2)) return error;
    std::int32_t value = 0;
    VWideString path;
    if (TZKError error = VQSContext::GetArgInteger(&value, arguments, 1, 0)) return error;
    if (TZKError error = PathArgument(arguments, 2, &path)) return error;
    VQSSpriteLockScope lock;
    if (VSpriteInterface* control = FindChildByPath(path, true)) {
        control->SetTransparency(value);
        // Only a value set on a child through a path is recorded, and only once the child was
        // found. The number recorded is the one the script passed, not one read back from the
        // control.
        if (!path.IsEmpty()) RecordChildAttribute(path, u"transparency", value);
    }
    return PushNothingResult(context);
}

TZKError VQSSprite::MemberGetParameter(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VQSHash* structure = StructureArgument(arguments, 1, u"SpriteParam");
    if (structure == nullptr) return kWrongArgumentType;
    VSpriteParam param;
    GetParameter(&param);
    // The script's own structure is filled in place and a reference to it is pushed, so the
    // variable passed in and the result are the same object.
    WriteSpriteParamStructure(param, structure);
    return PushMemberValue(context, context->NewReferenceTo(structure));
}

TZKError VQSSprite::MemberSetParameter(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VQSHash* structure = StructureArgument(arguments, 1, u"SpriteParam");
    if (structure == nullptr) return kWrongArgumentType;
    VQSSpriteLockScope lock;
    VSpriteParam param;
    // The structure is read over the present parameters, so whatever it leaves alone keeps its
    // value. The lock is taken before this read so that nothing holding the same lock can change
    // the parameters between reading and setting them.
    GetParameter(&param);
    ReadSpriteParamStructure(*structure, true, &param);
    SetParameter(param);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberUpdateRect(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    VQSHash* rectArgument = StructureArgument(arguments, 1, u"Rect");
    VQSSpriteLockScope lock;
    bool result = false;
    if (rectArgument != nullptr) {
        ImageRect rect = ReadRectStructure(*rectArgument, 0);
        result = Invalidate(&rect);
    } else {
        // No Rect, or an argument that is not a structure, marks the whole sprite. Either way the
        // script receives Invalidate's answer as 1 or 0.
        result = Invalidate(nullptr);
    }
    return PushIntegerMemberResult(context, result ? 1 : 0);
}

TZKError VQSSprite::MemberRefresh(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // Only a sprite in a tree shares its image with the window thread.
    std::optional<VQSSpriteLockScope> lock;
    // The optional is declared outside the if so that a lock taken here lasts through Refresh
    // until the member returns. A scope object inside the if would be released again before
    // Refresh ran.
    if (GetOwner() != nullptr) lock.emplace();
    Refresh();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberGetPriority(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    VWideString path;
    if (TZKError error = PathArgument(arguments, 1, &path)) return error;
    VQSSpriteLockScope lock;
    VSpriteInterface* control = FindChildByPath(path, true);
    // A path that leads nowhere gives 0, the same as a sprite whose priority is 0.
    return PushIntegerMemberResult(context, control != nullptr ? control->GetPriority() : 0);
}

TZKError VQSSprite::MemberChangePriority(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 2)) return error;
    std::int32_t priority = 0;
    VWideString path;
    if (TZKError error = VQSContext::GetArgInteger(&priority, arguments, 1, 0)) return error;
    if (TZKError error = PathArgument(arguments, 2, &path)) return error;
    VQSSpriteLockScope lock;
    // An unknown path is passed over and the result is still 0. Unlike a child's transparency, the
    // new priority is not recorded in childAttributes_ here.
    if (VSpriteInterface* control = FindChildByPath(path, true)) control->SetPriority(priority);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberAddSprite(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    std::int32_t priority = 0;
    if (TZKError error = VQSContext::GetArgInteger(&priority, arguments, 1, 0)) return error;
    VQSSprite* child = VQSSpriteCast(VQSContext::GetArgObject(arguments, 2, u"Sprite"));
    if (child == nullptr) return kWrongArgumentType;
    VSprite* node = static_cast<VAnimationSprite*>(this);
    // A sprite inside itself would be drawn and advanced without end.
    if (IsSelfOrAncestor(static_cast<VAnimationSprite*>(child), node)) return kSpriteCycle;
    VQSSpriteLockScope lock;
    // A child that already belongs to this sprite is not detached first; it goes straight to
    // AddSprite with the new priority.
    if (VSpriteServer* owner = GetOwnerServer(*child); owner != nullptr && owner != node) {
        // A sprite has one owner: it moves here from the one it had.
        child->Invalidate(nullptr);
        owner->DetachSprite(child);
    }
    AddSprite(priority, child);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberDetachSprite(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VQSSprite* child = VQSSpriteCast(VQSContext::GetArgObject(arguments, 1, u"Sprite"));
    if (child == nullptr) return kWrongArgumentType;
    VQSSpriteLockScope lock;
    DetachSprite(child);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberDetachAllSprite(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    VQSSpriteLockScope lock;
    // The form controls are deleted first, while they are still attached; DetachAllSprites then
    // parts with the children that remain.
    DeleteFormControls(*this);
    // Clears the tab stop bit and keeps the other attribute flags. Together with freeing the page
    // name this removes what the sprite itself carries for the form.
    VAnimationSprite::SetAttributeFlags(GetAttributeFlags() & ~kAttributeTabStop);
    formPageName_.FreeBuffer();
    DetachAllSprites();
    return PushIntegerMemberResult(context, 0);
}

// --- 51-53: drawing into the own image ---

TZKError VQSSprite::MemberDrawImage(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 4)) return error;
    auto* source =
        TZKDynamicCast<VQSResource>(VQSContext::GetArgObject(arguments, 1, u"Resource"), "VQSResource");
    if (source == nullptr) return kNoImageResource;
    VQSHash* structure = StructureArgument(arguments, 2, u"SpriteParam");
    if (structure == nullptr) return kNoSpriteParam;
    std::int32_t frame = 0;
    if (TZKError error = VQSContext::GetArgInteger(&frame, arguments, 3, 0)) return error;
    VQSHash* rectArgument = StructureArgument(arguments, 4, u"Rect");
    // The parameters start from zeros, not from the engine's defaults.
    VSpriteParam param{0, {0, 0}, {0, 0}, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0.0f, 0};
    ReadSpriteParamStructure(*structure, false, &param);
    // Edges missing from the structure become 0 for left and top and -1 for right and bottom, and
    // -1 is replaced further down once the source's size is known. A Rect with only left set to
    // 10, on a source 64 wide, covers columns 10 to 63.
    ImageRect rect =
        rectArgument != nullptr
            ? ImageRect{rectArgument->GetInteger(u"left", 0), rectArgument->GetInteger(u"top", 0),
                        rectArgument->GetInteger(u"right", -1), rectArgument->GetInteger(u"bottom", -1)}
            : ImageRect{0, 0, -1, -1};
    VQSSpriteLockScope lock;
    ImageBuffer* image = FindDrawingSource(source, frame);
    // The result 1 means that nothing was drawn: this sprite has no created image, the source has
    // no such frame, or, just below, there is no render context.
    if (!HasCreatedImage() || image == nullptr) return PushIntegerMemberResult(context, 1);
    VRenderContext* render = PrepareImageDrawing();
    if (render == nullptr) return PushIntegerMemberResult(context, 1);
    // A negative right or bottom edge reaches the source's own edge.
    if (rect.right < 0) rect.right = image->width - 1;
    // The sign of the height is dropped first, so a source with height -480 gives a bottom edge of
    // 479.
    if (rect.bottom < 0) rect.bottom = std::abs(image->height) - 1;
    // A temporary sprite, in no tree, carries the clip and the script's parameters for this one
    // drawing. The source's own parameters are therefore neither used nor changed.
    VImageSprite stamp;
    stamp.CreateClipImage(image, &rect);
    stamp.SetParameter(param);
    stamp.VImageSprite::Draw(render);
    ShowOwnDrawing();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberFillRect(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 4)) return error;
    VQSHash* rectArgument = NamedStructureArgument(arguments, 1, u"Rect");
    if (rectArgument == nullptr) return kNoRect;
    std::int32_t colour = 0;
    std::int32_t transparency = 0;
    std::int32_t flags = 0;
    if (TZKError error = VQSContext::GetArgInteger(&colour, arguments, 2, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&transparency, arguments, 3, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&flags, arguments, 4, 0)) return error;
    const ImageRect rect = ReadRectStructure(*rectArgument, -1);
    VQSSpriteLockScope lock;
    if (!HasCreatedImage()) return PushIntegerMemberResult(context, 1);
    VRenderContext* render = PrepareImageDrawing();
    if (render == nullptr) return PushIntegerMemberResult(context, 1);
    ImageDrawContext* draw = render->operations.getDrawContext(render);
    // The rectangle call only sets up the shape, and it is filled only when that reports
    // kDrawDone. If it does not, nothing is filled, yet the owner is still notified and the result
    // is 0; 1 is kept for a missing image or render context.
    if (draw->operations.rectangle(draw, &rect, static_cast<std::uint32_t>(colour), transparency,
                                   static_cast<std::uint32_t>(flags)) == kDrawDone) {
        draw->operations.fillShape(draw);
    }
    ShowOwnDrawing();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSSprite::MemberDrawText(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    VQSHash* structure = NamedStructureArgument(arguments, 1, u"DrawTextParam");
    if (structure == nullptr) return kNoDrawTextParam;
    VWideString text;
    if (TZKError error = VQSContext::GetArgString(&text, arguments, 2, u"")) return error;
    // The result is otherwise a character count, so a missing image is marked with -1, as 0 can be
    // a real count. Testing here also avoids making a font and laying out text that has nowhere to
    // go.
    if (!HasCreatedImage()) return PushIntegerMemberResult(context, -1);

    const std::int32_t flags = structure->GetInteger(u"nFlags", 0);
    VWideString face;
    structure->GetString(face, u"pwszFontFace", u"");
    // The font takes a narrow face name. The converted string is a named variable so that the
    // pointer from GetText stays valid throughout the font's creation.
    const VString narrowFace = VString::VStringFromWideText(face.GetText(), -1);
    std::unique_ptr<VFontObject> font(
        VFontObject::VFontObjectFromParams(structure->GetInteger(u"nFontSize", 0), 0, 0, 0, 0, 0, 0, 0,
                                           kDefaultCharSet, 0, 0, 0, 0, narrowFace.GetText()));
    VRealFontImage glyphs;
    if (font) glyphs.m_pFont = font->CreateFont();
    VQSHash* area = FindMemberStructure(*structure, u"rcArea");
    glyphs.m_rArea = area != nullptr ? ReadRectStructure(*area, 0) : ImageRect{0, 0, 0, 0};
    VQSHash* position = FindMemberStructure(*structure, u"ptCurPos");
    glyphs.m_ptPosition = position != nullptr
                              ? ImagePoint{position->GetInteger(u"x", 0), position->GetInteger(u"y", 0)}
                              : ImagePoint{0, 0};
    glyphs.m_rgbColor = static_cast<std::uint32_t>(structure->GetInteger(u"rgbColor", 0));
    glyphs.m_nTransparency = structure->GetInteger(u"nTransparency", 0);
    glyphs.m_nLineHeight = structure->GetInteger(u"nLineHeight", 0);
    glyphs.m_nIndentWidth = structure->GetInteger(u"nIndentWidth", 0);
    glyphs.m_bVertical = (flags & kTextVertical) != 0;
    // The flag works in reverse: setting kTextMono turns smoothing off, so flags of 0 give smooth
    // horizontal text.
    glyphs.m_bSmooth = (flags & kTextMono) == 0;

    std::int32_t count = 0;
    const std::int32_t alignment = flags & kTextAlignMask;
    // The right edge is inclusive, hence the 1: an area ending at 199 with the text starting at 20
    // has a line width of 180.
    const std::int32_t lineWidth = glyphs.m_rArea.right - glyphs.m_ptPosition.x + 1;
    if (alignment == kTextJustified) {
        glyphs.OutputJustifiedText(text.GetText(), glyphs.m_ptPosition.x, glyphs.m_ptPosition.y, lineWidth);
        // The justified layout's own outcome is not used, so the whole text length is reported as
        // the count.
        count = text.GetLength();
    } else {
        if (alignment != 0) {
            const std::int32_t textWidth = glyphs.GetTextWidth(text.GetText());
            // Text wider than the line is left at its start; shifting it would move it left by a
            // negative amount. In a line of 180 starting at 20, text 100 wide moves by 40 to x =
            // 60 when centred, and by 80 to x = 100 at the right, where it ends at 199.
            if (lineWidth >= textWidth)
                glyphs.m_ptPosition.x +=
                    alignment == kTextCentre ? (lineWidth - textWidth) / 2 : lineWidth - textWidth;
        }
        count = glyphs.OutputText(text.GetText());
    }
    // The position left by the layout goes back into the script's own ptCurPos, so passing the
    // same structure again starts from there. This happens before drawing and does not depend on
    // it.
    if (position != nullptr) {
        position->SetInteger(u"x", glyphs.m_ptPosition.x);
        position->SetInteger(u"y", glyphs.m_ptPosition.y);
    }
    // The layout above works on local objects, so the lock is needed only from here on, for the
    // image itself.
    VQSSpriteLockScope lock;
    // The image is tested again because the first test was made without the lock, and another
    // thread may have released the image since. The count is pushed even if nothing can be drawn
    // by now.
    if (VRenderContext* render = HasCreatedImage() ? PrepareImageDrawing() : nullptr) {
        glyphs.DrawCharImages(render, 0, -1);
        ShowOwnDrawing();
    }
    return PushIntegerMemberResult(context, count);
}
