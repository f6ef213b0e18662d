/*
 * Turns the XML settings into devices in separate steps. A file is read into a description, the
 * description into a plain settings struct, and that struct then sets the environment's display
 * request and drives device creation. Creation goes through a table of function pointers, so the
 * choice of devices does not depend on who makes them.
 */
#include "app/device_settings.h"

#include "foundation/description/description.h"
#include "foundation/file/raw_file.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/text/text_encoding.h"
#include "script/runtime/environment/environment.h"
#include "script/runtime/values/qurello_script.h"

const VDeviceCreators kRunTimeDeviceCreators = {
    &VQurelloScript::CreateDrawDevice,
    &VQurelloScript::CreateDirectSoundMixer,
    &VQurelloScript::CreateWaveOutMixer,
};

VDeviceSettings ReadDeviceSettings(const VDescription& document, const VQSEnvironment& environment) {
    const VDescription empty;
    const VDescription* config = document.GetChildByTag(0, u"config");
    if (config == nullptr) config = &empty;
    // Gives the empty description for a missing element, so the reads below need no null checks
    // and fall to their defaults.
    const auto element = [&](const char16_t* tag) -> const VDescription& {
        const VDescription* found = config->GetChildByTag(0, tag);
        return found != nullptr ? *found : empty;
    };

    VDeviceSettings settings;
    const VDescription& display = element(u"display");
    settings.displayDepth = display.GetInteger(u"depth", environment.GetDisplayDepth());
    settings.displayFrequency = display.GetInteger(u"frequency", environment.GetDisplayFrequency());
    VWideString changeMode;
    // The file says whether to change the mode, the field whether to keep it, hence the two
    // inversions. With a keep flag of true and no attribute, the default is "false", which differs
    // from "true", so the flag stays true; a text such as "yes" keeps the mode as well.
    display.GetString(changeMode, u"change_mode", environment.GetKeepDisplayMode() ? u"false" : u"true");
    settings.keepDisplayMode = changeMode.Compare(u"true") != 0;

    settings.createDrawDevice = element(u"direct_draw").GetInteger(u"create", 1) >= 1;

    const VDescription& mixer = element(u"sound_mixer");
    settings.quantumMs = mixer.GetInteger(u"quantum_time", kDefaultMixerQuantumMs);
    settings.samplesPerSecond = mixer.GetInteger(u"frequency", kDefaultMixerSamplesPerSec);
    settings.channels = mixer.GetInteger(u"channels", kDefaultMixerChannels);
    settings.bitsPerSample = mixer.GetInteger(u"bits_per_sample", kDefaultMixerBitsPerSample);
    settings.directSound = mixer.GetInteger(u"direct_sound", 1) >= 1;
    // Read after direct_sound because the default length depends on which output was chosen.
    settings.bufferingMs = mixer.GetInteger(
        u"buffering_time", settings.directSound ? kDefaultMixerBufferMs : kDefaultWaveOutBufferMs);
    return settings;
}

VDeviceSettings ReadDeviceSettingsFile(const char* path, const VQSEnvironment& environment) {
    VDescription document;
    VRawFile file;
    if (file.Open(path, kFileRead | kFileShareRead) == 0) {
        VStreamBuffer bytes;
        bytes.AppendFromFile(&file);
        // A document with errors still gives what was read before them.
        document.ReadDescription(bytes, kDescriptionModeDeclaration, kTextEncodingShiftJIS);
    }
    return ReadDeviceSettings(document, environment);
}

void ApplyDisplaySettings(const VDeviceSettings& settings, VQSEnvironment* environment) {
    environment->SetDisplayDepth(settings.displayDepth);
    environment->SetDisplayFrequency(settings.displayFrequency);
    environment->SetKeepDisplayMode(settings.keepDisplayMode);
}

void CreateDevices(const VDeviceSettings& settings, const VDeviceCreators& creators) {
    // Gives no result to test, so the mixer is tried whether or not a display device was made.
    if (settings.createDrawDevice) creators.createDrawDevice();
    if (!settings.directSound) {
        creators.createWaveOutMixer(settings.bufferingMs, settings.quantumMs, settings.samplesPerSecond,
                                    settings.channels, settings.bitsPerSample);
        return;
    }
    if (creators.createDirectSoundMixer(settings.bufferingMs, settings.quantumMs, settings.samplesPerSecond,
                                        settings.channels, settings.bitsPerSample) == nullptr) {
        // Uses the waveOut default length, not the configured one, which was read for DirectSound:
        // a buffering_time of 200 is dropped here, while the other four values carry over.
        creators.createWaveOutMixer(kDefaultWaveOutBufferMs, settings.quantumMs, settings.samplesPerSecond,
                                    settings.channels, settings.bitsPerSample);
    }
}
