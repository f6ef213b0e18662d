// A wave sound whose left and right volume follow its position relative to the listener at the
// origin: farther than the reference distance it fades as reference / distance, moving away it
// fades further, and it pans by the position's x over its distance.
#pragma once
#include "sound/source/wave_sound.h"

struct SoundVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class V3DSoundEffect : public VWaveSound {
    TZK_DECLARE_CLASS(V3DSoundEffect, VWaveSound)
public:
    explicit V3DSoundEffect(VWaveOutDevice* device = nullptr) : VWaveSound(device) {}

    void SetReferenceDistance(double distance) { referenceDistance_ = distance; }
    // With updateMotion, the motion becomes the step from the old position.
    void SetPosition(const SoundVector& position, bool updateMotion);
    void SetMotion(const SoundVector& motion) { motion_ = motion; }
    // Computes the two volumes from position and motion and applies them.
    void UpdateVolume();

    // The (left, right) volumes for a position, motion and reference distance. A source at the
    // listener's position plays at full gain, centred.
    static void ComputeVolumes(const SoundVector& position, const SoundVector& motion,
                               double referenceDistance, float* left, float* right);

private:
    double referenceDistance_ = 1.0;
    SoundVector position_;
    SoundVector motion_;
};
