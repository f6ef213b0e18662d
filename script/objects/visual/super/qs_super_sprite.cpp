/*
 * Runs a sprite's image effect from its installation through timed steps to drawing. Installing a
 * record fills the mesh, filter, shading levels or pieces that the chosen effect needs;
 * FollowDegree updates such state for a new degree, and DrawEffect picks it up by effect number.
 * effect_ also decides whether many calls are handled here or passed on to VQSSprite, so it must
 * change together with the state it names. When a running effect is replaced, DropEffectState
 * comes before InstallRecord.
 */
#include "script/objects/visual/super/qs_super_sprite.h"

#include <cstdlib>

#include "platform/clock.h"
#include "render3d/context/render_context.h"
#include "script/objects/visual/super/filter_effect.h"
#include "script/objects/visual/super/raster_scroll.h"
#include "script/objects/visual/super/smash_drawing.h"
#include "script/objects/visual/super/tile_effect.h"
#include "script/objects/visual/sprite/sprite_lock.h"
#include "script/objects/visual/tone/qs_tone_filter.h"

VQSSuperSprite::VQSSuperSprite() = default;

VQSSuperSprite::~VQSSuperSprite() {
    // The window thread may still draw this sprite until the Sprite detaches it: the effect goes
    // first, under the tree lock, so that it is never drawn half destroyed.
    VQSSpriteLockScope lock(VQSSpriteLockScope::kTree);
    DropEffectState();
    effect_ = kEffectNothing;
}

// --- the effect ---

void VQSSuperSprite::DropEffectState() {
    mesh_.Clear();
    filter_.reset();
    shading_.Release();
    resource_.DetachFromTarget();
    pieces_.clear();
}

// Also lets go of resource_, so a record whose image is borrowed from a Resource cannot come this
// way: MemberSetEffectParameter links the Resource between the two steps instead.
void VQSSuperSprite::ApplyEffect(const VSuperEffectParam& param) {
    DropEffectState();
    InstallRecord(param);
}

void VQSSuperSprite::InstallRecord(const VSuperEffectParam& param) {
    // Leaving "Nothing", the effect starts from the degree the Sprite showed.
    if (effect_ == kEffectNothing) degree_ = VQSSprite::GetBlendDegreeValue();
    param_ = param;
    effect_ = param.type;
    scroll_ = ImagePoint{0, 0};
    clock_.Reset(param.interval);
    drawFlags_ = MakeSuperDrawFlags(effect_, param.flags);
    const ImageBuffer* image = GetImage();
    // State that depends on the degree is built at once, because FollowDegree runs only when a
    // degree is set. MeshWarp has no branch: its key frames are not in the record, and SetMeshWarp
    // puts the mesh in place itself.
    if (IsFilterEffect(effect_)) {
        filter_ = std::make_unique<VQSToneFilter>();
        MakeFilterTables(filter_.get(), effect_, degree_);
    } else if (effect_ == kEffectWaveCircle || effect_ == kEffectShimmer) {
        if (image != nullptr) mesh_.BuildRegular(image->width, image->height, param_.meshSize);
        mesh_.ComputeRipple(degree_, param_.frequency, param_.shakingWidth);
    } else if (IsShadingEffect(effect_)) {
        shading_.MakeLevels(image, VSuperShading::kLevels - 1);
    } else if (IsSmashEffect(effect_)) {
        pieces_ = CutSmashPieces(image, param_, effect_ == kEffectSmashParticle3D, platform::GetTickCount());
    }
    InvalidateWhole();
}

bool VQSSuperSprite::SetMeshWarp(std::int32_t columns, std::int32_t rows, std::int32_t frames,
                                 std::span<const float> keyFrames, std::span<const float> sourcePoints) {
    const ImageBuffer* image = GetImage();
    VSuperMesh mesh;
    // Built in a local mesh, so that refused arrays leave the running effect untouched. Without an
    // image the size is given as 0 by 0.
    if (!mesh.SetKeyFrames(image != nullptr ? image->width : 0, image != nullptr ? image->height : 0, columns,
                           rows, frames, keyFrames, sourcePoints))
        return false;
    VSuperEffectParam param;
    param.type = kEffectMeshWarp;
    DropEffectState();
    // The mesh has to move in after DropEffectState, which clears mesh_, and before Interpolate,
    // which works on the new key frames at the degree InstallRecord settled.
    mesh_ = std::move(mesh);
    InstallRecord(param);
    mesh_.Interpolate(degree_);
    return true;
}

void VQSSuperSprite::FollowDegree(std::int32_t degree) {
    if (IsFilterEffect(effect_)) {
        MakeFilterTables(filter_.get(), effect_, degree);
    } else if (effect_ == kEffectWaveCircle) {
        mesh_.ComputeRipple(degree, param_.frequency, param_.shakingWidth);
    } else if (effect_ == kEffectMeshWarp) {
        mesh_.Interpolate(degree);
    } else if (IsSmashEffect(effect_)) {
        // The factor is spread over 256 degrees: 1000 at degree 128 gives t = 500. The product is
        // taken in 64 bits so that a large factor cannot overflow it.
        const auto t = static_cast<std::int32_t>(std::int64_t{param_.milliSecPerDegree} * degree / 256);
        for (const auto& piece : pieces_) {
            piece->Move(t, param_);
            piece->ComposeMask(degree, param_);
        }
    }
}

std::int32_t VQSSuperSprite::GetBlendDegreeValue() {
    return effect_ != kEffectNothing ? degree_ : VQSSprite::GetBlendDegreeValue();
}

// With an effect installed, the Sprite's own blend degree is left alone and shows again once the
// effect is gone. FollowDegree gets the new value as an argument, since degree_ is stored only
// afterwards; the redraw is reported last.
void VQSSuperSprite::SetBlendDegreeValue(std::int32_t degree) {
    if (effect_ == kEffectNothing) {
        VQSSprite::SetBlendDegreeValue(degree);
        return;
    }
    FollowDegree(degree);
    degree_ = degree;
    InvalidateWhole();
}

std::int32_t VQSSuperSprite::AdvanceTime(std::int32_t milliseconds) {
    if (const std::int32_t passed = clock_.Advance(milliseconds); passed > 0) {
        const bool animate = (GetGlobalAnimationFlags() & kEffectAnimationFlag) != 0;
        // A tiled image moves its offset and leaves the degree alone; the other effects step the
        // degree.
        if (effect_ == kEffectTileImage) {
            const ImageBuffer* image = GetImage();
            if (animate && image != nullptr) {
                const auto move = [passed](std::int32_t offset, std::int32_t speed, std::int32_t size) {
                    // Whole image sizes drop out first, so no step count can overflow the offset.
                    const std::int64_t moved = offset + std::int64_t{passed} * speed % size;
                    return WrapTileOffset(static_cast<std::int32_t>(moved % size), size);
                };
                scroll_ = ImagePoint{move(scroll_.x, param_.speed.x, image->width),
                                     move(scroll_.y, param_.speed.y, image->height)};
                InvalidateWhole();
            }
        } else if (effect_ != kEffectNothing) {
            // With animation off no steps are passed in, and a result other than 0 sends the
            // effect to degree 0 instead of leaving it halfway. SetBlendDegreeValue is used for
            // both so that the tables, mesh or pieces follow.
            const std::int32_t next = NextEffectDegree(degree_, animate ? passed : 0, param_.degreeStep);
            if (animate)
                SetBlendDegreeValue(next);
            else if (next != 0)
                SetBlendDegreeValue(0);
        }
    }
    return VQSSprite::AdvanceTime(milliseconds);
}

// The default record also resets the scroll offset, the step clock and the draw flags.
void VQSSuperSprite::ReleaseResource() {
    VQSSprite::ReleaseResource();
    ApplyEffect(VSuperEffectParam{});
}

// --- the engine sprite ---

ImageRect VQSSuperSprite::PlacedImageRect() const {
    VSpriteParam param;
    GetParameter(&param);
    // Fixed coordinates carry 16 fraction bits. Each one is cut to whole pixels before the
    // subtraction: destination 2.5 and centre 0.75 give 2 - 0 = 2, where subtracting first would
    // give 1.
    const bool fixed = (param.nFlags & kTransferFixed) != 0;
    const std::int32_t x = fixed ? (param.ptDstPos.x >> 16) - (param.ptRevCenter.x >> 16)
                                 : param.ptDstPos.x - param.ptRevCenter.x;
    const std::int32_t y = fixed ? (param.ptDstPos.y >> 16) - (param.ptRevCenter.y >> 16)
                                 : param.ptDstPos.y - param.ptRevCenter.y;
    const ImageBuffer* image = GetImage();
    // Right and bottom lie one past the last pixel, unlike the inclusive clip in
    // DrawFilteredImage. Without an image the rectangle is empty but keeps its position.
    return ImageRect{x, y, x + (image != nullptr ? image->width : 0),
                     y + (image != nullptr ? image->height : 0)};
}

VSuperDrawSource VQSSuperSprite::MakeDrawSource() const {
    const ImageRect placed = PlacedImageRect();
    return VSuperDrawSource{GetImage(), ImagePoint{placed.left, placed.top}, &GetTransfer()};
}

void VQSSuperSprite::GetRect(ImageRect* rect) const {
    if (effect_ == kEffectNothing || GetImage() == nullptr || effect_ == kEffectWaveCircle ||
        effect_ == kEffectShimmer || IsShadingEffect(effect_)) {
        VQSSprite::GetRect(rect);
        return;
    }
    *rect = PlacedImageRect();
    if (effect_ == kEffectTileImage) {
        rect->right = rect->left + param_.view.width;
        rect->bottom = rect->top + param_.view.height;
    } else if (effect_ == kEffectRasterScroll) {
        // The shaking width may be negative, so its size is what widens both sides: -8 turns 100
        // to 164 into 92 to 172.
        const std::int32_t width = std::abs(param_.shakingWidth);
        rect->left -= width;
        rect->right += width;
    } else if (effect_ == kEffectMeshWarp) {
        TransformSpriteRect(rect, mesh_.GetBounds(), GetTransfer());
    }
}

bool VQSSuperSprite::GetOpaqueRect(ImageRect* rect) const {
    if (effect_ == kEffectNothing) return VQSSprite::GetOpaqueRect(rect);
    // A filter at degree 0 or below takes the answer of VAnimationSprite, passing over the
    // Sprite's version. Any other effect state claims no opaque area.
    if (IsFilterEffect(effect_) && degree_ <= 0) return VAnimationSprite::GetOpaqueRect(rect);
    return false;
}

// GetRect reads effect_ and param_, so these must be set before the call.
void VQSSuperSprite::InvalidateWhole() {
    if (!IsAttachedAndVisible()) return;
    ImageRect rect;
    GetRect(&rect);
    ReportToOwner(rect);
}

bool VQSSuperSprite::Invalidate(ImageRect* rect) {
    const bool reported = VQSSprite::Invalidate(rect);
    if (rect != nullptr) {
        // The shading levels are made from the image, so a changed part of it makes them outdated.
        // A null rect skips this and the whole redraw.
        shading_.MarkStale();
        if ((drawFlags_ & kSuperInvalidateWhole) != 0) InvalidateWhole();
    }
    return reported;
}

void VQSSuperSprite::Draw(VRenderContext* context) {
    if (effect_ == kEffectNothing) {
        VQSSprite::Draw(context);
        return;
    }
    DrawInGuard([&] {
        // Refresh must come first, because the effect reads the sprite's own image after the
        // children are in it.
        Refresh();
        DrawEffect(context);
    });
}

void VQSSuperSprite::DrawEffect(VRenderContext* context) {
    const VSuperDrawSource source = MakeDrawSource();
    if (source.image == nullptr) return;
    ImageDrawContext* draw = context->operations.getDrawContext(context);
    switch (effect_) {
        case kEffectTileImage:
            DrawTileImage(draw, source, param_.view, scroll_);
            break;
        case kEffectFilterWhite:
        case kEffectFilterLight:
        case kEffectFilterBlack:
        case kEffectFilterDark:
            // filter_ is set here because InstallRecord creates it for the same four effects that
            // reach this case.
            DrawFilteredImage(draw, source, *filter_);
            break;
        case kEffectRasterScroll:
            DrawRasterScroll(draw, source,
                             VRasterWave{param_.shakingWidth, param_.meshSize, param_.frequency}, degree_,
                             (drawFlags_ & kSuperFadeOut) != 0);
            break;
        case kEffectWaveCircle:
        case kEffectShimmer:
        case kEffectMeshWarp:
            mesh_.Draw(draw, source);
            break;
        case kEffectShadingOff:
        case kEffectShadingLight:
            DrawShading(draw, source, &shading_, degree_, effect_ == kEffectShadingLight,
                        (drawFlags_ & kSuperFadeOut) != 0);
            break;
        case kEffectSmashParticle2D:
            DrawSmashPieces2D(draw, source, pieces_, degree_);
            break;
        case kEffectSmashParticle3D:
            // The 3D pieces take the render context itself, while the other effects draw through
            // the 2D context obtained from it.
            DrawSmashPieces3D(context, source, pieces_, degree_);
            break;
        default:
            break;
    }
}
