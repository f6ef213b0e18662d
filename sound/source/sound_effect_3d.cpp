/*
 * Turns a position relative to the listener and a step of motion into a left and a right volume.
 * The setters only store their values; the device hears of a change when UpdateVolume runs.
 */
#include "sound/source/sound_effect_3d.h"

#include <cmath>

namespace {

float Length(const SoundVector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

}  // namespace

void V3DSoundEffect::SetPosition(const SoundVector& position, bool updateMotion) {
    // The step needs the old position, so it is taken before position_ is overwritten.
    if (updateMotion)
        motion_ = {position.x - position_.x, position.y - position_.y, position.z - position_.z};
    position_ = position;
}

void V3DSoundEffect::ComputeVolumes(const SoundVector& position, const SoundVector& motion,
                                    double referenceDistance, float* left, float* right) {
    const float d = Length(position);
    // At the listener's position there is no distance to fade by and no direction to pan to.
    if (d == 0.0f) {
        *left = *right = 1.0f;
        return;
    }
    double gain = d > referenceDistance ? referenceDistance / d : 1.0;
    const float d2 = Length({position.x + motion.x, position.y + motion.y, position.z + motion.z});
    // With reference 5, d 10 and d2 12, gain goes from 0.5 to 0.5 * 10 / 12, about 0.42; with d2 4
    // it is capped at 1.
    gain = d * gain < d2 ? gain * d / d2 : 1.0;
    // x runs from -1 to 1, so a source straight to the right gets 0 on the left and twice the gain
    // on the right.
    const float x = position.x / d;
    *left = static_cast<float>((1.0f - x) * gain);
    *right = static_cast<float>((1.0f + x) * gain);
}

void V3DSoundEffect::UpdateVolume() {
    float volumes[2];
    ComputeVolumes(position_, motion_, referenceDistance_, &volumes[0], &volumes[1]);
    if (device_ != nullptr) device_->SetStreamVolume(this, volumes);
}
