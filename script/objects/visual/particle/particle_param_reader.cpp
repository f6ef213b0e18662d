/*
 * Builds a ParticleParam from a script structure by looking up its members by name. Plain numbers
 * are read directly with a default of 0, while the vectors and the flicker settings go through
 * helpers that first follow references and check the type. The helpers write into a record whose
 * fields already start at zero, so they can simply return when a member is absent or of another
 * kind. Nothing is reported to the caller in that case.
 */
#include "script/objects/visual/particle/particle_param_reader.h"

#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_hash.h"

namespace {

// The member as a structure (following references), or null.
const VQSHash* StructureMember(const VQSHash& structure, const char16_t* name) {
    VQSObject* value = VQSObject::GetRealObject(structure.FindValue(name));
    return TZKDynamicCast<VQSHash>(value, "VQSHash");
}

// Leaves out untouched when the member is no structure. The script's reals are narrowed to float,
// the type the record stores.
void ReadVector(const VQSHash& structure, const char16_t* name, float* out) {
    const VQSHash* vector = StructureMember(structure, name);
    if (vector == nullptr) return;
    out[0] = static_cast<float>(vector->GetReal(u"x", 0.0));
    out[1] = static_cast<float>(vector->GetReal(u"y", 0.0));
}

void ReadFlickness(const VQSHash& structure, ParticleFlickness* out) {
    auto* array =
        TZKDynamicCast<VQSArray>(VQSObject::GetRealObject(structure.FindValue(u"pfFlickness")), "VQSArray");
    if (array == nullptr) return;
    const VQSElementArray& entries = array->GetElements();
    // The limit of 2 matches the size of pfFlickness, and further entries are ignored. An entry
    // that is no structure is skipped but keeps its place: if only entry 1 is valid, it still
    // fills slot 1 and slot 0 stays zero.
    for (std::int32_t i = 0; i < 2 && i < entries.GetCount(); ++i) {
        auto* entry = TZKDynamicCast<VQSHash>(VQSObject::GetRealObject(entries.GetAt(i)), "VQSHash");
        if (entry == nullptr) continue;
        out[i].rAmplitude = entry->GetReal(u"rAmplitude", 0.0);
        out[i].rAmplitudeRange = entry->GetReal(u"rAmplitudeRange", 0.0);
        out[i].rFrequency = entry->GetReal(u"rFrequency", 0.0);
        out[i].rFrequencyRange = entry->GetReal(u"rFrequencyRange", 0.0);
    }
}

}  // namespace

ParticleParam ReadParticleParam(const VQSHash& s) {
    ParticleParam p;
    p.nFlags = s.GetInteger(u"nFlags", 0);
    p.nDuration = s.GetInteger(u"nDuration", 0);
    p.nAnimationSpeed = s.GetInteger(u"nAnimationSpeed", 0);
    p.nFadein = s.GetInteger(u"nFadein", 0);
    p.nFadeout = s.GetInteger(u"nFadeout", 0);
    p.nFadeTransparency = s.GetInteger(u"nFadeTransparency", 0);
    p.rFadeZoom = s.GetReal(u"rFadeZoom", 0.0);
    p.rGenWidth = s.GetReal(u"rGenWidth", 0.0);
    p.rGenHeight = s.GetReal(u"rGenHeight", 0.0);
    p.rGenAngle = s.GetReal(u"rGenAngle", 0.0);
    p.rGenAngleRange = s.GetReal(u"rGenAngleRange", 0.0);
    p.rGenVelocity = s.GetReal(u"rGenVelocity", 0.0);
    p.rGenVelocityRange = s.GetReal(u"rGenVelocityRange", 0.0);
    p.rShrink = s.GetReal(u"rShrink", 0.0);
    p.rRevSpeed = s.GetReal(u"rRevSpeed", 0.0);
    p.rRevSpeedRange = s.GetReal(u"rRevSpeedRange", 0.0);
    p.rZoom = s.GetReal(u"rZoom", 0.0);
    p.rZoomRange = s.GetReal(u"rZoomRange", 0.0);
    ReadFlickness(s, p.pfFlickness);
    ReadVector(s, u"vGenSpeed", p.vGenSpeed);
    p.rGenSpeedRange = s.GetReal(u"rGenSpeedRange", 0.0);
    ReadVector(s, u"vStream", p.vStream);
    ReadVector(s, u"vGravity", p.vGravity);
    return p;
}
