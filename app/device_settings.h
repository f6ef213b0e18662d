// The display and sound device settings: the "config" element of the device-settings file, read
// with the defaults that an absent element or attribute gives, and the devices that the script run
// time creates from them.
#pragma once
#include <cstdint>

#include "sound/mixer/mixer_defaults.h"

class VDescription;
class VQSEnvironment;
class VWaveMixingServer;

struct VDeviceSettings {
    std::int32_t displayDepth = 0;
    std::int32_t displayFrequency = 0;
    bool keepDisplayMode = false;
    bool createDrawDevice = true;
    bool directSound = true;  // DirectSound first; else waveOut only
    std::int32_t bufferingMs = kDefaultMixerBufferMs;
    std::int32_t quantumMs = kDefaultMixerQuantumMs;
    std::int32_t samplesPerSecond = kDefaultMixerSamplesPerSec;
    std::int32_t channels = kDefaultMixerChannels;
    std::int32_t bitsPerSample = kDefaultMixerBitsPerSample;
};

// Read from a document whose first "config" element holds the settings (an absent one counts as
// empty); the display's defaults are the environment's display request.
VDeviceSettings ReadDeviceSettings(const VDescription& document, const VQSEnvironment& environment);
// The same from a file read whole as a description (its encoding declaration honoured); a file
// that does not open gives the defaults.
VDeviceSettings ReadDeviceSettingsFile(const char* path, const VQSEnvironment& environment);
// The display request of the settings replaces the environment's.
void ApplyDisplaySettings(const VDeviceSettings& settings, VQSEnvironment* environment);

// The device creation calls; the script run time's by default, others in tests.
struct VDeviceCreators {
    void (*createDrawDevice)();
    VWaveMixingServer* (*createDirectSoundMixer)(std::int32_t bufferingMs, std::int32_t quantumMs,
                                                 std::int32_t samplesPerSecond, std::int32_t channels,
                                                 std::int32_t bitsPerSample);
    void (*createWaveOutMixer)(std::int32_t bufferingMs, std::int32_t quantumMs,
                               std::int32_t samplesPerSecond, std::int32_t channels,
                               std::int32_t bitsPerSample);
};
extern const VDeviceCreators kRunTimeDeviceCreators;

// Creates the display device when asked and the sound mixer: on DirectSound, falling back to
// waveOut when that gives none, or on waveOut alone. Failures are silent: the script then runs
// without that device.
void CreateDevices(const VDeviceSettings& settings, const VDeviceCreators& creators = kRunTimeDeviceCreators);
