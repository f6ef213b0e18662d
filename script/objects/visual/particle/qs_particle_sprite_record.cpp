// The ParticleSprite's save record after the Sprite's: its layers, mask, generator, parameters,
// rectangles and every particle; and the references it holds across a save and load.
#include <algorithm>
#include <array>
#include <vector>

#include "script/objects/visual/particle/qs_particle_sprite.h"
#include "script/objects/visual/sprite/sprite_lock.h"
#include "script/runtime/values/qs_record_io.h"

namespace {

// The cloud is written and read back in one fixed field order, so Save and Load must change
// together. Load restores numbers and particles only; the images return in CommitAllReference,
// once the layer and mask references have their Resources again. ReleaseReference is the opposite
// step and clears the borrowed pointers while keeping hot spots, mask settings and particles. Each
// of these runs the Sprite's own part as well and touches the cloud under the sprite lock, since
// the window's thread uses the same state.
constexpr const char* kSaveFailed = "オブジェクトの保存に失敗しました。";
// The least a layer takes in the record: its hot spot, beside its reference's record.
constexpr std::uint64_t kLeastLayerBytes = 8;

// Writing stops at the first failure, so false can leave part of the rectangle in the file.
// ReadRect relies on this field order.
bool WriteRect(TZKFileObject* file, const ImageRect& r) {
    return WriteRecordInt32(file, r.left) && WriteRecordInt32(file, r.top) &&
           WriteRecordInt32(file, r.right) && WriteRecordInt32(file, r.bottom);
}

bool ReadRect(TZKFileObject* file, ImageRect* r) {
    return ReadRecordInt32(file, &r->left) && ReadRecordInt32(file, &r->top) &&
           ReadRecordInt32(file, &r->right) && ReadRecordInt32(file, &r->bottom);
}

// The size comes from the array's type, so a record and its buffer cannot disagree. A short write
// counts as failure.
template <std::size_t N>
bool WriteBytes(TZKFileObject* file, const std::array<std::uint8_t, N>& bytes) {
    return file->Write(bytes.data(), N) == N;
}

// A short read gives false and may leave the array partly filled, so its bytes are of use only
// after true.
template <std::size_t N>
bool ReadBytes(TZKFileObject* file, std::array<std::uint8_t, N>* bytes) {
    return file->Read(bytes->data(), N) == N;
}

}  // namespace

// Each reference this class holds is passed on here. A new one needs its place here and in the
// release, commit, save and load below.
std::int32_t VQSParticleSprite::LinkElements() {
    VQSSprite::LinkElements();
    for (const std::unique_ptr<ParticleLayer>& layer : layers_) layer->reference.LinkElements();
    maskReference_.LinkElements();
    return 0;
}

void VQSParticleSprite::ReleaseReference(VQSValueServices* context) {
    {
        VQSSpriteLockScope lock;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(layers_.size()); ++i) {
            ParticleLayer& layer = *layers_[static_cast<std::size_t>(i)];
            layer.reference.ReleaseReference(context);
            layer.resource = nullptr;
            // The cloud is given a null image before the layer's animation is freed, so it never
            // keeps a pointer to a deleted one. The hot spot stays.
            system_.SetLayer(i, {nullptr, layer.hotSpotX, layer.hotSpotY});
            layer.animation.reset();
        }
        maskReference_.ReleaseReference(context);
        // The mask's settings are handed back unchanged, so they outlive its image. This comes
        // before the mask animation that the cloud borrows from is freed.
        system_.SetMaskRecord(system_.GetMask());
        maskAnimation_.reset();
    }
    // The Sprite lets go last and commits first, and its release runs after this lock scope has
    // ended.
    VQSSprite::ReleaseReference(context);
}

TZKError VQSParticleSprite::CommitAllReference(VQSValueServices* context) {
    if (TZKError error = VQSSprite::CommitAllReference(context)) return error;
    VQSSpriteLockScope lock;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(layers_.size()); ++i) {
        if (TZKError error = layers_[static_cast<std::size_t>(i)]->reference.CommitAllReference(context))
            return error;
        // The Resource is taken only after its reference is committed, because the reference
        // supplies it. An error at one layer leaves the earlier ones committed and the later ones
        // untouched.
        TakeLayerResource(i);
    }
    if (TZKError error = maskReference_.CommitAllReference(context)) return error;
    TakeMaskResource();
    return nullptr;
}

TZKError VQSParticleSprite::Save(TZKFileObject* file, VQSValueServices* context) {
    if (TZKError error = VQSSprite::Save(file, context)) return error;
    // Held until the last particle is written: a tick in between could change the number of
    // particles, and the count in the record would no longer match what follows it.
    VQSSpriteLockScope lock;
    // The count comes first because Load has to make the layers before it can read into them.
    if (!WriteRecordInt32(file, static_cast<std::int32_t>(layers_.size()))) return kSaveFailed;
    for (const std::unique_ptr<ParticleLayer>& layer : layers_) {
        if (TZKError error = layer->reference.Save(file, context)) return error;
        if (!WriteRecordInt32(file, layer->hotSpotX) || !WriteRecordInt32(file, layer->hotSpotY))
            return kSaveFailed;
    }
    if (TZKError error = maskReference_.Save(file, context)) return error;
    std::array<std::uint8_t, ParticleMask::kRecordSize> mask;
    system_.GetMask().Write(mask.data());
    std::array<std::uint8_t, ParticleParam::kRecordSize> param;
    system_.GetParameter().Write(param.data());
    const std::vector<Particle>& particles = system_.GetParticles();
    if (!WriteBytes(file, mask) || !WriteRecordInt32(file, system_.GetRate()) || !WriteBytes(file, param) ||
        !WriteRect(file, particleRect_) || !WriteRect(file, system_.GetBounds()) ||
        !WriteRecordInt32(file, static_cast<std::int32_t>(particles.size()))) {
        return kSaveFailed;
    }
    std::array<std::uint8_t, Particle::kRecordSize> record;
    for (const Particle& p : particles) {
        p.Write(record.data());
        if (!WriteBytes(file, record)) return kSaveFailed;
    }
    return nullptr;
}

TZKError VQSParticleSprite::Load(TZKFileObject* file, VQSValueServices* context) {
    if (TZKError error = VQSSprite::Load(file, context)) return error;
    std::int32_t layerCount = 0;
    if (!ReadRecordInt32(file, &layerCount)) return MakeErrorCode(1);
    // A negative count is none; a count the rest of the record cannot hold is damage.
    layerCount = std::max(layerCount, 0);
    // The product is taken in 64 bits and checked before any layer is made: a count of 1000 needs
    // at least 8000 bytes, so with 4000 left the record is refused.
    if (static_cast<std::uint64_t>(layerCount) * kLeastLayerBytes > GetRecordBytesLeft(file))
        return MakeErrorCode(1);
    VQSSpriteLockScope lock;
    // The layers must exist before the loop, which reads one reference and hot spot into each. A
    // later failure does not bring the former layers back.
    SetParticleImageLimit(layerCount);
    for (const std::unique_ptr<ParticleLayer>& layer : layers_) {
        if (TZKError error = layer->reference.Load(file, context)) return error;
        if (!ReadRecordInt32(file, &layer->hotSpotX) || !ReadRecordInt32(file, &layer->hotSpotY))
            return MakeErrorCode(1);
    }
    if (TZKError error = maskReference_.Load(file, context)) return error;
    std::array<std::uint8_t, ParticleMask::kRecordSize> maskBytes;
    std::array<std::uint8_t, ParticleParam::kRecordSize> paramBytes;
    std::int32_t rate = 0;
    ImageRect rect{}, bounds{};
    std::int32_t particleCount = 0;
    if (!ReadBytes(file, &maskBytes) || !ReadRecordInt32(file, &rate) || !ReadBytes(file, &paramBytes) ||
        !ReadRect(file, &rect) || !ReadRect(file, &bounds) || !ReadRecordInt32(file, &particleCount)) {
        return MakeErrorCode(1);
    }
    // Unlike the layer count, a negative number is refused here: -1 becomes 4294967295, which is
    // above the particle limit.
    const auto count = static_cast<std::uint32_t>(particleCount);
    if (std::uint64_t{count} * Particle::kRecordSize > GetRecordBytesLeft(file) ||
        count > VParticleSystem::kMaxParticles) {
        return MakeErrorCode(1);
    }
    // Particles are read into a local list, so a record that ends early leaves the running cloud's
    // particles alone.
    std::vector<Particle> particles(count);
    std::array<std::uint8_t, Particle::kRecordSize> record;
    for (Particle& p : particles) {
        if (!ReadBytes(file, &record)) return MakeErrorCode(1);
        p.Read(record.data());
    }
    // Reading is over at this point and no error return follows, so mask, parameters, rate, bounds
    // and particles are replaced together.
    ParticleMask mask;
    mask.Read(maskBytes.data());
    ParticleParam param;
    param.Read(paramBytes.data());
    // The mask image comes back with its Resource at the commit.
    system_.SetMaskRecord(mask);
    system_.SetParameter(param);
    system_.SetRate(rate);
    system_.SetBounds(bounds);
    system_.ReplaceParticles(std::move(particles));
    particleRect_ = rect;
    return nullptr;
}
