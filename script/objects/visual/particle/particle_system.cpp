/*
 * Moves the cloud through time. Tick works out how many particles are due, lets CreateParticles
 * append them, advances the older ones with UpdateParticle, gathers the bounds and finally removes
 * those that Expire reports as finished. Births draw from the shared random_ in a fixed order, so
 * adding, dropping or moving a draw changes all that follows for the same seed. Layers are
 * referred to by index, and a particle may outlast its layer.
 */
#include "script/objects/visual/particle/particle_system.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>

#include "graphics/animation/vzr_animation.h"

namespace {

// Below this squared length a direction counts as none.
constexpr double kTinySquare = 0.00001;

}  // namespace

void VParticleSystem::SetLayerCount(std::int32_t count) {
    layers_.resize(static_cast<std::size_t>(std::max(count, 0)));
}

const VParticleLayerView& VParticleSystem::GetLayer(std::int32_t index) const {
    // The assert is gone in builds with NDEBUG, so the caller must keep the index in range.
    assert(index >= 0 && index < GetLayerCount());
    return layers_[static_cast<std::size_t>(index)];
}

void VParticleSystem::SetLayer(std::int32_t index, const VParticleLayerView& layer) {
    assert(index >= 0 && index < GetLayerCount());
    layers_[static_cast<std::size_t>(index)] = layer;
}

void VParticleSystem::CreateParticles(std::int64_t count, float originX, float originY) {
    // A cloud stays within what memory can hold, whatever a script asks for.
    count = std::min<std::int64_t>(count, kMaxParticles - static_cast<std::int64_t>(particles_.size()));
    for (std::int64_t i = 0; i < count; ++i) {
        Particle p;
        // Without layers NextIndex gives 0, an index that Tick and Expire then find out of range.
        p.layer = random_.NextIndex(GetLayerCount());
        float pointX = 0.0f, pointY = 0.0f;
        if (!points_.empty()) {
            // points_ is a flat list of pairs: six floats are three points, and the choice starts
            // at 0, 2 or 4.
            const std::size_t chosen = 2 * static_cast<std::size_t>(random_.NextIndex(points_.size() / 2));
            pointX = points_[chosen];
            pointY = points_[chosen + 1];
        } else if (!PickGenerationPoint(&pointX, &pointY)) {
            // The birth is lost, though its draws for layer and point are already spent.
            continue;
        }
        p.x = p.drawnX = originX + pointX;
        p.y = p.drawnY = originY + pointY;
        const double speed = random_.NextInRange(param_.rGenVelocity, param_.rGenVelocityRange);
        const double direction =
            random_.NextInRange(param_.rGenAngle, param_.rGenAngleRange) * std::numbers::pi / 180.0;
        double vx = std::cos(direction) * speed;
        double vy = std::sin(direction) * speed;
        // One factor scales both components, so the added velocity varies in size but keeps its
        // direction. With rGenSpeedRange 0.5 and a draw of 2048 it is 1.25.
        const double k = 1.0 + param_.rGenSpeedRange * random_.NextFraction() / 4096.0;
        vx += param_.vGenSpeed[0] * k;
        vy += param_.vGenSpeed[1] * k;
        p.velocityX = static_cast<float>(vx);
        p.velocityY = static_cast<float>(vy);
        p.spin = random_.NextInRange(param_.rRevSpeed, param_.rRevSpeedRange);
        p.zoom = random_.NextInRange(param_.rZoom, param_.rZoomRange);
        for (int f = 0; f < 2; ++f) {
            const ParticleFlickness& source = param_.pfFlickness[f];
            p.flicker[f].amplitude = random_.NextInRange(source.rAmplitude, source.rAmplitudeRange);
            p.flicker[f].period = random_.NextInRange(source.rFrequency, source.rFrequencyRange);
        }
        // Flicker runs across the start velocity: (3, 4) gives (0.8, -0.6). A particle almost at
        // rest has no usable direction and flickers along x.
        const double square = double{p.velocityX} * p.velocityX + double{p.velocityY} * p.velocityY;
        if (square < kTinySquare) {
            p.flickerX = 1.0f;
            p.flickerY = 0.0f;
        } else {
            const double length = std::sqrt(square);
            p.flickerX = static_cast<float>(p.velocityY / length);
            p.flickerY = static_cast<float>(-p.velocityX / length);
        }
        p.phase = random_.NextFraction() / 4096.0 * 2.0 * std::numbers::pi;
        particles_.push_back(p);
    }
}

void VParticleSystem::UpdateParticle(Particle* p, std::int32_t milliseconds) const {
    const double s = milliseconds * 0.001;
    p->age += milliseconds;
    // A speed of 256 runs the animation in real time. The product is taken in 64 bits, and the
    // fraction is dropped at each call: speed 100 over 16 ms adds 6, not 6.25.
    p->animationTime += static_cast<std::int32_t>(std::int64_t{param_.nAnimationSpeed} * milliseconds / 256);
    if (param_.rShrink != 0.0) {
        // The power makes the loss independent of tick length: with rShrink 0.5, two ticks of 500
        // ms halve the velocity just as one of 1000 ms does.
        const double factor = std::pow(1.0 - param_.rShrink, s);
        p->velocityX = static_cast<float>(p->velocityX * factor);
        p->velocityY = static_cast<float>(p->velocityY * factor);
    }
    // Gravity builds up apart from the velocity, so rShrink does not slow it.
    p->gravityX = static_cast<float>(p->gravityX + param_.vGravity[0] * s);
    p->gravityY = static_cast<float>(p->gravityY + param_.vGravity[1] * s);
    p->x = static_cast<float>(p->x + (p->velocityX * s + p->gravityX) + param_.vStream[0] * s);
    p->y = static_cast<float>(p->y + (p->velocityY * s + p->gravityY) + param_.vStream[1] * s);
    p->angle += p->spin * s;
    double f = 0.0;
    for (const ParticleFlicker& flicker : p->flicker) {
        // Skipping a zero period avoids a division by zero. Periods are in seconds: with period 2,
        // an age of 500 ms is a quarter turn past the phase.
        if (flicker.amplitude == 0.0 || flicker.period == 0.0) continue;
        f += flicker.amplitude *
             std::sin(p->age * 2.0 * std::numbers::pi / 1000.0 / flicker.period + p->phase);
    }
    // The offset goes only into the drawn position, so flicker does not add up in x and y.
    p->drawnX = static_cast<float>(p->x + p->flickerX * f);
    p->drawnY = static_cast<float>(p->y + p->flickerY * f);
}

bool VParticleSystem::Expire(Particle* p) const {
    if (param_.nDuration > 0 && p->age >= param_.nDuration) return true;
    if (p->layer < 0 || p->layer >= GetLayerCount()) return false;
    const VZRAnimation* animation = layers_[static_cast<std::size_t>(p->layer)].animation;
    const std::int32_t total =
        animation != nullptr ? static_cast<std::int32_t>(animation->GetTotalTime()) : 0;
    // Covers a layer without animation too, and keeps the modulo below from dividing by zero.
    if (total <= 0) return false;
    if ((param_.nFlags & ParticleParam::kFlagLoop) == 0) return p->animationTime >= total;
    // With a total of 1000, 2300 becomes 300. A negative speed can leave a negative remainder, so
    // -100 becomes 900.
    p->animationTime %= total;
    if (p->animationTime < 0) p->animationTime += total;
    return false;
}

void VParticleSystem::Tick(std::int32_t milliseconds, float originX, float originY) {
    // As unsigned, a negative time is a huge number, so this one test catches both cases.
    if (static_cast<std::uint32_t>(milliseconds) > kMaxTick) milliseconds = kMaxTick;
    const std::int64_t due = std::int64_t{rate_} * milliseconds;
    std::int64_t births = due / kRatePeriod;
    // The remainder becomes a chance: rate 2500 over 100 ms makes 250000 due, which is two births
    // and a third half the time. The number is drawn on each tick, even at rate 0.
    if (static_cast<std::int64_t>(random_.Next() % kRatePeriod) < due % kRatePeriod) ++births;
    // Newborns are appended behind this index, so they stay at their birth point and enter the
    // bounds only at their next tick.
    const std::size_t lived = particles_.size();
    CreateParticles(births, originX, originY);

    // Each layer's image diagonal, once per tick instead of once per particle; negative without an image.
    diagonals_.assign(layers_.size(), -1.0);
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const VZRAnimation* animation = layers_[i].animation;
        if (const ImageBuffer* image = animation != nullptr ? animation->GetImage() : nullptr)
            diagonals_[i] = std::hypot(static_cast<double>(image->width), static_cast<double>(image->height));
    }
    double left = std::numeric_limits<double>::max(), top = left;
    double right = std::numeric_limits<double>::lowest(), bottom = right;
    for (std::size_t i = 0; i < lived; ++i) {
        Particle& p = particles_[i];
        UpdateParticle(&p, milliseconds);
        double extent = 0.0;
        if (p.layer >= 0 && p.layer < GetLayerCount()) {
            const double diagonal = diagonals_[static_cast<std::size_t>(p.layer)];
            if (diagonal >= 0.0) extent = diagonal * std::fabs(p.zoom);
        }
        // The full diagonal is allowed on each side, which covers any rotation about a hot spot
        // inside the image.
        left = std::min(left, std::nearbyint(p.drawnX - extent));
        top = std::min(top, std::nearbyint(p.drawnY - extent));
        right = std::max(right, std::nearbyint(p.drawnX + extent));
        bottom = std::max(bottom, std::nearbyint(p.drawnY + extent));
    }
    // Runs after the bounds are gathered, so they still include particles that die in this tick.
    std::erase_if(particles_, [this](Particle& p) { return Expire(&p); });
    if (lived == 0) {
        bounds_ = ImageRect{0, 0, -1, -1};
        return;
    }
    // Positions far outside any image are kept inside the coordinate range.
    const auto edge = [](double value) {
        // Clamping first keeps the conversion to 32 bits defined and leaves room for the two-pixel
        // margin.
        return static_cast<std::int32_t>(std::clamp(value, -1.0e9, 1.0e9));
    };
    bounds_ = ImageRect{edge(left) - 2, edge(top) - 2, edge(right) + 2, edge(bottom) + 2};
}
