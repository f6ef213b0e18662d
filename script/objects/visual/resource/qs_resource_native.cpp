// The native interface "VQS_RESOURCE_INTERFACE": entries for plug-in modules that forward to the
// Resource's own operations, the Resource found in the word before the table.
#include "foundation/core/text_compare.h"
#include "script/objects/visual/resource/qs_resource.h"
#include "script/objects/visual/resource/resource_interface.h"
#include "script/objects/visual/resource/sound_groups.h"
#include "script/runtime/plugin/plugin_tables.h"

namespace {

// Valid only for a table that GetInterface has handed out: kEntries itself has no Resource in the
// word before it, so it must not be passed here.
VQSResource* Self(VQS_RESOURCE_INTERFACE* table) {
    return VQSNativeBlock::OwnerOf<VQSResource>(table);
}

VQSContext* Context(VQS_CONTEXT_INTERFACE* handle) {
    // A plug-in may pass no context; the null then goes on to the loader as it is.
    return handle != nullptr ? GetTableContext(handle) : nullptr;
}

// Filled by position, so the entries must follow the member order of VQS_RESOURCE_INTERFACE.
// Plug-ins call through that layout, so moving an entry would make them call a different
// operation.
constexpr VQS_RESOURCE_INTERFACE kEntries = {
    [](VQS_RESOURCE_INTERFACE* self, const char16_t* path, VQS_CONTEXT_INTERFACE* context) {
        return Self(self)->LoadImageFile(path, Context(context));
    },
    [](VQS_RESOURCE_INTERFACE* self, const char16_t* path, int32_t threshold,
       VQS_CONTEXT_INTERFACE* context) {
        return Self(self)->LoadSoundFile(path, threshold, Context(context));
    },
    [](VQS_RESOURCE_INTERFACE* self, const char16_t* path, VQS_CONTEXT_INTERFACE* context) {
        return Self(self)->LoadMidiFile(path, Context(context));
    },
    [](VQS_RESOURCE_INTERFACE* self, VQS_RESOURCE_INTERFACE* other) {
        // Null is tested before Self, which would otherwise read the word before a null address.
        // The result 1 is the one AttachSound gives a script for a wrong object.
        return other != nullptr ? ResourceResultCode(Self(self)->AttachSoundSource(Self(other))) : 1;
    },
    [](VQS_RESOURCE_INTERFACE* self) { Self(self)->ReleaseResource(); },
    [](VQS_RESOURCE_INTERFACE* self, int32_t start, int32_t end, int32_t loop, int32_t loopPoint,
       int32_t group) {
        return ResourceResultCode(Self(self)->StartPlayingFrom(start, end, loop != 0, loopPoint, group));
    },
    [](VQS_RESOURCE_INTERFACE* self) { return Self(self)->StopPlaying(); },
    [](VQS_RESOURCE_INTERFACE* self) { return ResourceResultCode(Self(self)->PausePlaying()); },
    [](VQS_RESOURCE_INTERFACE* self) { return ResourceResultCode(Self(self)->RestartPlaying()); },
    [](VQS_RESOURCE_INTERFACE* self, float* left, float* right) {
        return Self(self)->GetChannelVolume(left, right);
    },
    [](VQS_RESOURCE_INTERFACE* self, float left, float right) {
        return Self(self)->SetChannelVolume(left, right);
    },
    [](VQS_RESOURCE_INTERFACE* self) -> int32_t { return Self(self)->IsSoundPlaying() ? 1 : 0; },
    [](VQS_RESOURCE_INTERFACE* self, const float* points, int32_t duration) {
        // No count comes with the points: the caller must supply eight floats, four pairs of x and
        // y.
        if (points == nullptr) return 1;
        const VFloatPoint curve[] = {
            {points[0], points[1]}, {points[2], points[3]}, {points[4], points[5]}, {points[6], points[7]}};
        // The curve lives only during this call, which is enough because StartVolumeEnvelope
        // copies it.
        return Self(self)->StartVolumeEnvelope(curve, 4, duration);
    },
    [](VQS_RESOURCE_INTERFACE* self) { Self(self)->StopVolumeEnvelope(); },
    [](VQS_RESOURCE_INTERFACE* self) -> int32_t { return Self(self)->IsEnvelopeRunning() ? 1 : 0; },
    [](VQS_RESOURCE_INTERFACE*, int32_t group) { return GetGroupVolume(group); },
    [](VQS_RESOURCE_INTERFACE*, int32_t group, float volume) { return SetGroupVolume(group, volume); },
    [](VQS_RESOURCE_INTERFACE* self, void* object, int32_t kind, const char16_t* name) {
        // The cast from void* checks nothing, so the caller must pass a pointer to a TZKObject.
        return Self(self)->AttachResource(static_cast<TZKObject*>(object), kind, name);
    },
    [](VQS_RESOURCE_INTERFACE* self) -> void* { return Self(self)->GetHeldObject(); },
};

}  // namespace

void* VQSResource::GetInterface(const char16_t* name) {
    // The name is matched without regard to case. Any other name, null included, goes to the base
    // class.
    if (name != nullptr && CompareWideTextNoCase(name, u"VQS_RESOURCE_INTERFACE") == 0) {
        // The structure is handed over as a flat array of entries, its size divided by one entry's
        // size. This holds as long as its members are all function pointers.
        return native_.Get(this, reinterpret_cast<const VQSNativeBlock::Entry*>(&kEntries),
                           sizeof kEntries / sizeof(VQSNativeBlock::Entry));
    }
    return VQSObject::GetInterface(name);
}
