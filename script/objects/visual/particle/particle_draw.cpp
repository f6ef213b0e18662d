// How particles look: their frame for their animation time, their fades at both ends of the
// lifetime, and their transfer placed by hot spot, zoom and angle.
#include <algorithm>
#include <cmath>

#include "graphics/animation/vzr_animation.h"
#include "render3d/context/render_context.h"
#include "render3d/math/sprite_matrix.h"
#include "script/objects/visual/particle/particle_system.h"

namespace {

// Draws each particle as an image transfer derived from the sprite's own. For each one Draw picks
// the image with FrameOf, gets transparency and zoom from FadedLook, builds a matrix and hands the
// transfer to the draw context. Transparency runs from 0, opaque, to 256, where the particle is
// skipped. Nothing here changes the particles.
constexpr float kIdentityTolerance = 0.00001f;

// 256 − (256 − a)(256 − t) / 256: the particle's own fade a over the sprite's transparency t.
std::int32_t Combine(std::int64_t fade, std::int32_t sprite) {
    // What stays opaque is multiplied: a fade of 128 over a sprite at 64 gives 256 − 128 · 192 /
    // 256 = 160. A fade of 0 leaves the sprite's value, and 256 on either side gives 256.
    const std::int64_t value = 256 - (256 - fade) * (256 - std::int64_t{sprite}) / 256;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, 256));
}

// Converts to 16.16 fixed point, rounding to the nearest step: 1.5 becomes 98304.
std::int32_t ToFixed(float value) {
    return static_cast<std::int32_t>(std::clamp(std::lrint(value * 65536.0), -0x7FFFFFFFL, 0x7FFFFFFFL));
}

}  // namespace

// Fade-in is tested first and wins where the two fades overlap. With nFadein 10 and
// nFadeTransparency 256, age 0 has the full fade and rFadeZoom, age 5 has fade 128 and a zoom
// halfway to p.zoom, and age 10 has the plain look. With nDuration 100 and nFadeout 20, age 90 is
// again halfway. Both divisors are nonzero in their branches for ages from 0 up.
VParticleSystem::Look VParticleSystem::FadedLook(const Particle& p, std::int32_t spriteTransparency) const {
    const ParticleParam& q = param_;
    Look look{spriteTransparency, p.zoom};
    if (p.age < q.nFadein) {
        const std::int64_t left = q.nFadein - p.age;
        look.transparency = Combine(left * q.nFadeTransparency / q.nFadein, spriteTransparency);
        look.zoom = p.zoom + (q.rFadeZoom - p.zoom) * static_cast<double>(left) / q.nFadein;
    } else if (q.nFadeout > 0 && q.nDuration > 0 && p.age > q.nDuration - q.nFadeout) {
        // Without a lifetime there is no end to fade out towards.
        const std::int64_t gone = std::int64_t{p.age} - q.nDuration + q.nFadeout;
        look.transparency = Combine(gone * q.nFadeTransparency / q.nFadeout, spriteTransparency);
        look.zoom = p.zoom + (q.rFadeZoom - p.zoom) * static_cast<double>(gone) / q.nFadeout;
    }
    return look;
}

const ImageBufferInfo* VParticleSystem::FrameOf(const Particle& p) const {
    // Draw indexes layers_ with p.layer unchecked after this call, relying on the null returned
    // here for a layer out of range.
    if (p.layer < 0 || p.layer >= GetLayerCount()) return nullptr;
    const VZRAnimation* animation = layers_[static_cast<std::size_t>(p.layer)].animation;
    if (animation == nullptr) return nullptr;
    const std::uint32_t step = animation->GetFrameAtTime(static_cast<std::uint32_t>(p.animationTime));
    const ImageBuffer* frame =
        animation->GetFrameImage(static_cast<std::int32_t>(animation->GetFrameImageIndex(step)));
    // An animation without an image for this step falls back to its general image; if that is null
    // too, Draw skips the particle.
    return frame != nullptr ? frame : animation->GetImage();
}

void VParticleSystem::Draw(VRenderContext* context, const ImageTransferParam& sprite) const {
    ImageDrawContext* draw = context->operations.getDrawContext(context);
    const std::int32_t spriteTransparency = static_cast<std::int32_t>(sprite.transparency);
    for (const Particle& p : particles_) {
        const ImageBufferInfo* image = FrameOf(p);
        if (image == nullptr) continue;
        const Look look = FadedLook(p, spriteTransparency);
        if (look.transparency >= 256) continue;
        const VParticleLayerView& layer = layers_[static_cast<std::size_t>(p.layer)];
        float matrix[4];
        std::int32_t position[2] = {ToFixed(p.drawnX), ToFixed(p.drawnY)};
        // The shift is done unsigned so that a negative hot spot is well defined: −3 becomes
        // −196608, which is −3 in 16.16.
        const std::int32_t centre[2] = {
            static_cast<std::int32_t>(static_cast<std::uint32_t>(layer.hotSpotX) << 16),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(layer.hotSpotY) << 16)};
        const float zoom = static_cast<float>(look.zoom);
        MakeSpriteMatrix(matrix, position, centre, zoom, zoom, static_cast<float>(p.angle), 90.0f, 0);
        // A fresh copy for each particle keeps the alpha flag set for one image from reaching the
        // next.
        ImageTransferParam transfer = sprite;
        transfer.flags |= kTransferFixed;
        if ((image->formatType & kImageFormatAlpha) != 0) transfer.flags |= kTransferAlpha;
        transfer.x = position[0];
        transfer.y = position[1];
        transfer.source = image;
        transfer.sourceRect = nullptr;
        // Replaces the sprite's transparency instead of adding to it, since Combine has already
        // counted it in.
        transfer.transparency = static_cast<std::uint32_t>(look.transparency);
        const bool identity = std::fabs(matrix[0] - 1.0f) <= kIdentityTolerance &&
                              std::fabs(matrix[3] - 1.0f) <= kIdentityTolerance &&
                              std::fabs(matrix[1]) <= kIdentityTolerance &&
                              std::fabs(matrix[2]) <= kIdentityTolerance;
        // The matrix lives only for this pass of the loop, so the transfer must be prepared and
        // run before it ends.
        transfer.matrix = identity ? nullptr : matrix;
        if (draw->operations.prepareTransfer(draw, &transfer) == kDrawDone) draw->operations.transfer(draw);
    }
}
