// The cloud of particles of a particle sprite: births at a steady rate (or on request) from a
// generation area or a mask image, flight under velocity, shrink, gravity and a constant stream,
// spin and sideways flicker, fades at both ends of the lifetime, death by age or by the end of a
// non-looping animation, the bounds of the cloud, and its drawing through a render context.
//
// Every random decision comes from one sequence in a fixed order, so a seed gives one cloud.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/image/image_buffer.h"
#include "graphics/draw/image_transfer.h"
#include "script/objects/visual/particle/particle_random.h"
#include "script/objects/visual/particle/particle_record.h"

class VZRAnimation;
struct VRenderContext;

// What one layer shows: its animation (not owned; null: the layer has no image) and the image
// point placed at the particle position.
struct VParticleLayerView {
    const VZRAnimation* animation = nullptr;
    std::int32_t hotSpotX = 0;
    std::int32_t hotSpotY = 0;
};

class VParticleSystem {
public:
    // Ticks longer than this (or negative) count as this long.
    static constexpr std::int32_t kMaxTick = 1000;
    // The generator rate counts particles per this many ms.
    static constexpr std::int64_t kRatePeriod = 100000;
    // Tries of the area mask before a birth fails.
    static constexpr int kMaskTries = 256;
    // The most particles a cloud holds (and points a mask precomputes): a script's count beyond it
    // would only exhaust memory.
    static constexpr std::int64_t kMaxParticles = 1 << 20;

    explicit VParticleSystem(std::uint32_t seed) : random_(seed), layers_(1) {}

    // --- layers, parameters, generator and mask ---
    std::int32_t GetLayerCount() const { return static_cast<std::int32_t>(layers_.size()); }
    // Layers past the count go, missing ones come empty; a negative count is 0.
    void SetLayerCount(std::int32_t count);
    const VParticleLayerView& GetLayer(std::int32_t index) const;
    void SetLayer(std::int32_t index, const VParticleLayerView& layer);
    const ParticleParam& GetParameter() const { return param_; }
    void SetParameter(const ParticleParam& param) { param_ = param; }
    std::int32_t GetRate() const { return rate_; }
    void SetRate(std::int32_t rate) { rate_ = rate; }
    // The mask image is not owned (null: none). The precomputed points are made again.
    void SetMask(const ImageBufferInfo* image, const ParticleMask& mask);
    const ParticleMask& GetMask() const { return mask_; }
    // The record alone, without an image or points (until SetMask gives the image again).
    void SetMaskRecord(const ParticleMask& mask) {
        maskImage_ = nullptr;
        mask_ = mask;
        points_.clear();
    }
    const std::vector<float>& GetGenerationPoints() const { return points_; }

    // --- life ---
    // A point of the generation area relative to the origin; false when none is found.
    bool PickGenerationPoint(float* x, float* y);
    // Creates that many particles around the origin; births whose point fails are skipped.
    void CreateParticles(std::int64_t count, float originX, float originY);
    void UpdateParticle(Particle* particle, std::int32_t milliseconds) const;
    // Births from the rate, the update of the particles that lived before, deaths, and the new
    // bounds.
    void Tick(std::int32_t milliseconds, float originX, float originY);

    // The transparency and zoom of a particle drawn on a sprite of transparency t.
    struct Look {
        std::int32_t transparency;
        double zoom;
    };
    Look FadedLook(const Particle& particle, std::int32_t spriteTransparency) const;
    // Draws every particle whose layer has an animation with the sprite's prepared transfer as the
    // pattern: its flags with 16.16 positions (and alpha for frames that have it), its colours, and
    // its transparency faded.
    void Draw(VRenderContext* context, const ImageTransferParam& sprite) const;

    // --- state as it is saved ---
    // {left, top, right, bottom}; empty (right < left) without particles.
    const ImageRect& GetBounds() const { return bounds_; }
    void SetBounds(const ImageRect& bounds) { bounds_ = bounds; }
    const std::vector<Particle>& GetParticles() const { return particles_; }
    void ReplaceParticles(std::vector<Particle> particles) { particles_ = std::move(particles); }
    VParticleRandom& GetRandom() { return random_; }

private:
    // The image a particle shows now, or null.
    const ImageBufferInfo* FrameOf(const Particle& particle) const;
    bool PickEdgePoint(float* x, float* y);
    bool PickAreaPoint(float* x, float* y);
    // Whether the particle is past its lifetime or its non-looping animation; wraps a looping one.
    bool Expire(Particle* particle) const;

    VParticleRandom random_;
    std::int32_t rate_ = 0;
    std::vector<VParticleLayerView> layers_;
    ParticleParam param_;
    const ImageBufferInfo* maskImage_ = nullptr;
    ParticleMask mask_;
    std::vector<float> points_;  // (x, y) pairs
    ImageRect bounds_{0, 0, -1, -1};
    std::vector<Particle> particles_;
    std::vector<double> diagonals_;  // per layer, the tick's working space
};
