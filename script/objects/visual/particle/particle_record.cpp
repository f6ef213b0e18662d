/*
 * Converts parameters, particles and masks to and from fixed-size little-endian byte records. Each
 * record type has one Walk function that names its fields in order, and Write and Read run it with
 * a RecordWriter or a RecordReader. The walker keeps only a moving byte pointer, so the order of
 * the calls is the layout. Neither walker knows the buffer's length: the caller must supply at
 * least kRecordSize bytes.
 */
#include "script/objects/visual/particle/particle_record.h"

#include <bit>

#include "foundation/core/little_endian.h"

namespace {

// Walks a record field by field in either direction with one list of fields, so that the layout
// is written down once.
class RecordWriter {
public:
    explicit RecordWriter(std::uint8_t* bytes) : at_(bytes) {}
    // The overload, and with it the width of 4 or 8 bytes, follows from the field's declared type.
    // Changing a type in the struct therefore changes the record.
    void Field(std::int32_t value) { Put32(static_cast<std::uint32_t>(value)); }
    void Field(float value) { Put32(std::bit_cast<std::uint32_t>(value)); }
    void Field(double value) {
        WriteLittleEndian64(at_, std::bit_cast<std::uint64_t>(value));
        at_ += 8;
    }
    // Gaps are written as zeros, so equal records give equal bytes whatever the buffer held
    // before.
    void Skip(int bytes) {
        for (int i = 0; i < bytes; ++i) *at_++ = 0;
    }

private:
    void Put32(std::uint32_t value) {
        WriteLittleEndian32(at_, value);
        at_ += 4;
    }
    std::uint8_t* at_;
};

class RecordReader {
public:
    explicit RecordReader(const std::uint8_t* bytes) : at_(bytes) {}
    void Field(std::int32_t& value) { value = static_cast<std::int32_t>(Take32()); }
    void Field(float& value) { value = std::bit_cast<float>(Take32()); }
    void Field(double& value) {
        value = std::bit_cast<double>(ReadLittleEndian64(at_));
        at_ += 8;
    }
    void Skip(int bytes) { at_ += bytes; }

private:
    std::uint32_t Take32() {
        const std::uint32_t value = ReadLittleEndian32(at_);
        at_ += 4;
        return value;
    }
    const std::uint8_t* at_;
};

// Param is deduced as const when writing and as mutable when reading, which lets one body serve
// both. The sizes add up to kRecordSize: 24 bytes of integers, 96 of doubles, 64 of flicker
// settings and 32 for the rest, 216 in all.
template <class Walker, class Param>
void WalkParam(Walker& w, Param& p) {
    w.Field(p.nFlags);
    w.Field(p.nDuration);
    w.Field(p.nAnimationSpeed);
    w.Field(p.nFadein);
    w.Field(p.nFadeout);
    w.Field(p.nFadeTransparency);
    w.Field(p.rFadeZoom);
    w.Field(p.rGenWidth);
    w.Field(p.rGenHeight);
    w.Field(p.rGenAngle);
    w.Field(p.rGenAngleRange);
    w.Field(p.rGenVelocity);
    w.Field(p.rGenVelocityRange);
    w.Field(p.rShrink);
    w.Field(p.rRevSpeed);
    w.Field(p.rRevSpeedRange);
    w.Field(p.rZoom);
    w.Field(p.rZoomRange);
    for (auto& f : p.pfFlickness) {
        w.Field(f.rAmplitude);
        w.Field(f.rAmplitudeRange);
        w.Field(f.rFrequency);
        w.Field(f.rFrequencyRange);
    }
    w.Field(p.vGenSpeed[0]);
    w.Field(p.vGenSpeed[1]);
    w.Field(p.rGenSpeedRange);
    w.Field(p.vStream[0]);
    w.Field(p.vStream[1]);
    w.Field(p.vGravity[0]);
    w.Field(p.vGravity[1]);
}

template <class Walker, class Record>
void WalkParticle(Walker& w, Record& p) {
    w.Field(p.layer);
    w.Field(p.age);
    w.Field(p.animationTime);
    w.Field(p.drawnX);
    w.Field(p.drawnY);
    w.Field(p.x);
    w.Field(p.y);
    w.Field(p.velocityX);
    w.Field(p.velocityY);
    w.Field(p.gravityX);
    w.Field(p.gravityY);
    // Three integers and eight floats end at byte 44; the gap moves angle to byte 48, a multiple
    // of eight.
    w.Skip(4);
    w.Field(p.angle);
    w.Field(p.spin);
    w.Field(p.zoom);
    // Each entry takes 32 bytes, of which the two gaps are half, so the pair fills bytes 72 to
    // 135.
    for (auto& f : p.flicker) {
        w.Field(f.amplitude);
        w.Skip(8);
        w.Field(f.period);
        w.Skip(8);
    }
    w.Field(p.flickerX);
    w.Field(p.flickerY);
    w.Field(p.phase);
}

template <class Walker, class Record>
void WalkMask(Walker& w, Record& m) {
    w.Field(m.originX);
    w.Field(m.originY);
    w.Field(m.scaleW);
    w.Field(m.scaleH);
    w.Field(m.stepW);
    w.Field(m.stepH);
    w.Field(m.mode);
    w.Field(m.count);
    w.Field(m.directionX);
    w.Field(m.directionY);
}

}  // namespace

void ParticleParam::Write(std::uint8_t* bytes) const {
    RecordWriter writer(bytes);
    WalkParam(writer, *this);
}

void ParticleParam::Read(const std::uint8_t* bytes) {
    RecordReader reader(bytes);
    WalkParam(reader, *this);
}

void Particle::Write(std::uint8_t* bytes) const {
    RecordWriter writer(bytes);
    WalkParticle(writer, *this);
}

// The layer index is taken as stored. Tick and Expire test its range themselves, since the layer
// count may differ.
void Particle::Read(const std::uint8_t* bytes) {
    RecordReader reader(bytes);
    WalkParticle(reader, *this);
}

void ParticleMask::Write(std::uint8_t* bytes) const {
    RecordWriter writer(bytes);
    WalkMask(writer, *this);
}

void ParticleMask::Read(const std::uint8_t* bytes) {
    RecordReader reader(bytes);
    WalkMask(reader, *this);
}
