// The records of the particle sprite: its parameters (216 bytes, as scripts and save files give
// them), one particle (152 bytes, saved raw) and the generator mask (40 bytes), each held as
// plain fields and written and read field by field, little-endian.
#pragma once
#include <cstdint>

struct ParticleFlickness {
    double rAmplitude = 0.0;
    double rAmplitudeRange = 0.0;
    double rFrequency = 0.0;
    double rFrequencyRange = 0.0;
};

struct ParticleParam {
    static constexpr std::uint32_t kRecordSize = 216;
    static constexpr std::int32_t kFlagLoop = 0x01;  // the particle's animation loops

    std::int32_t nFlags = 0;
    std::int32_t nDuration = 0;        // ms; 0: until the animation ends
    std::int32_t nAnimationSpeed = 0;  // animation ms per 256 ms of age
    std::int32_t nFadein = 0;
    std::int32_t nFadeout = 0;
    std::int32_t nFadeTransparency = 0;  // 0 … 256 at the faded ends
    double rFadeZoom = 0.0;
    double rGenWidth = 0.0;
    double rGenHeight = 0.0;
    double rGenAngle = 0.0;  // degrees
    double rGenAngleRange = 0.0;
    double rGenVelocity = 0.0;  // pixels per second
    double rGenVelocityRange = 0.0;
    double rShrink = 0.0;    // fraction of velocity lost per second
    double rRevSpeed = 0.0;  // degrees per second
    double rRevSpeedRange = 0.0;
    double rZoom = 0.0;
    double rZoomRange = 0.0;
    ParticleFlickness pfFlickness[2];
    float vGenSpeed[2] = {0.0f, 0.0f};
    double rGenSpeedRange = 0.0;
    float vStream[2] = {0.0f, 0.0f};
    float vGravity[2] = {0.0f, 0.0f};

    void Write(std::uint8_t* bytes) const;
    void Read(const std::uint8_t* bytes);
};

struct ParticleFlicker {
    double amplitude = 0.0;
    double period = 0.0;
};

struct Particle {
    static constexpr std::uint32_t kRecordSize = 152;

    std::int32_t layer = 0;
    std::int32_t age = 0;  // ms since birth
    std::int32_t animationTime = 0;
    float drawnX = 0.0f, drawnY = 0.0f;  // with the flicker
    float x = 0.0f, y = 0.0f;            // without it
    float velocityX = 0.0f, velocityY = 0.0f;
    float gravityX = 0.0f, gravityY = 0.0f;  // accumulated gravity velocity
    double angle = 0.0;                      // degrees
    double spin = 0.0;                       // degrees per second
    double zoom = 0.0;
    ParticleFlicker flicker[2];
    float flickerX = 0.0f, flickerY = 0.0f;  // unit vector across the start velocity
    double phase = 0.0;                      // radians

    void Write(std::uint8_t* bytes) const;
    void Read(const std::uint8_t* bytes);
};

struct ParticleMask {
    static constexpr std::uint32_t kRecordSize = 40;
    static constexpr std::int32_t kModeInvert = 0x01;
    static constexpr std::int32_t kModePrecompute = 0x02;
    static constexpr std::int32_t kModeEdge = 0x04;

    std::int32_t originX = 0, originY = 0;
    std::int32_t scaleW = 65536, scaleH = 65536;  // 16.16
    std::int32_t stepW = 65536, stepH = 65536;    // 16.16
    std::int32_t mode = 0;
    std::int32_t count = 0;
    float directionX = 1.0f, directionY = 0.0f;

    void Write(std::uint8_t* bytes) const;
    void Read(const std::uint8_t* bytes);
};
