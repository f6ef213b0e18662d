/*
 * Supplies the script run time with the functions that make and delete its mixer and its draw
 * device. Each maker returns a device only once it has opened or initialised; on failure it
 * deletes the object and returns null, so the caller has nothing to free.
 */
#include "app/device_services.h"

#include "graphics/display/draw_image.h"
#include "script/runtime/values/qurello_script.h"
#include "sound/mixer/wave_mixing_server.h"

namespace {

VWaveMixingServer* OpenMixer(bool directSound, std::int32_t bufferMs, std::int32_t quantumMs,
                             std::int32_t frequency, std::int32_t channels, std::int32_t bitsPerSample) {
    // The settings file gives signed numbers: a negative one opens nothing.
    if (bufferMs < 0 || quantumMs < 0 || frequency < 0 || channels < 0 || bitsPerSample < 0) return nullptr;
    auto* mixer = new VWaveMixingServer;
    if (mixer == nullptr) return nullptr;
    // Both open methods take the same five values, so one call and one failure path serve either
    // kind of output.
    const auto open = directSound ? &VWaveMixingServer::OpenDirectSound : &VWaveMixingServer::OpenWaveOut;
    if ((mixer->*open)(static_cast<std::uint32_t>(bufferMs), static_cast<std::uint32_t>(quantumMs),
                       static_cast<std::uint32_t>(frequency), static_cast<std::uint32_t>(channels),
                       static_cast<std::uint32_t>(bitsPerSample)) != nullptr) {
        delete mixer;
        return nullptr;
    }
    return mixer;
}

// Both devices close themselves when deleted.
template <typename Device>
void DeleteDevice(Device* device) {
    delete device;
}

VZRDrawImage* CreateDrawDevice() {
    auto* device = new VZRDrawImage;
    if (device == nullptr) return nullptr;
    if (device->Initialize() != 0) {
        delete device;
        return nullptr;
    }
    return device;
}

// Registered by address, so the table must outlive the install call; entries follow the field
// order, each maker before its deleter.
constexpr VQSDeviceServices kDeviceServices = {&OpenMixer, &DeleteDevice<VWaveMixingServer>,
                                               &CreateDrawDevice, &DeleteDevice<VZRDrawImage>};

}  // namespace

void InstallDeviceServices() {
    VQurelloScript::InstallDeviceServices(&kDeviceServices);
}
