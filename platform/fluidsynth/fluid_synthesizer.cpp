// The synthesiser on FluidSynth with a soundfont.
#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <thread>

#include "platform/fluidsynth/fluidsynth_library.h"
#include "platform/synth.h"

namespace platform {
namespace {

// The General MIDI soundfont of the system's packages.
constexpr char kSystemSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class FluidSynthesizer : public Synthesizer {
public:
    FluidSynthesizer(const FluidSynthLibrary& library, fluid_settings_t* settings, fluid_synth_t* synth)
        : fluid_(library), settings_(settings), synth_(synth) {}
    ~FluidSynthesizer() override {
        fluid_.delete_fluid_synth(synth_);
        fluid_.delete_fluid_settings(settings_);
    }

    void ShortMessage(std::uint32_t message) override {
        const int channel = static_cast<int>(message & 0x0F);
        const int first = static_cast<int>((message >> 8) & 0x7F);
        const int second = static_cast<int>((message >> 16) & 0x7F);
        switch (message & 0xF0) {
            case 0x80:
                fluid_.fluid_synth_noteoff(synth_, channel, first);
                break;
            case 0x90:
                fluid_.fluid_synth_noteon(synth_, channel, first, second);
                break;
            case 0xA0:
                fluid_.fluid_synth_key_pressure(synth_, channel, first, second);
                break;
            case 0xB0:
                fluid_.fluid_synth_cc(synth_, channel, first, second);
                break;
            case 0xC0:
                fluid_.fluid_synth_program_change(synth_, channel, first);
                break;
            case 0xD0:
                fluid_.fluid_synth_channel_pressure(synth_, channel, first);
                break;
            case 0xE0:
                fluid_.fluid_synth_pitch_bend(synth_, channel, first | (second << 7));
                break;
            default:
                break;
        }
    }

    void LongMessage(const std::uint8_t* bytes, std::uint32_t length) override {
        // FluidSynth takes the bytes between 0xF0 and 0xF7; an escaped sequence without 0xF0 is
        // nothing it interprets.
        if (length < 2 || bytes[0] != 0xF0) return;
        std::uint32_t end = length;
        if (bytes[end - 1] == 0xF7) --end;
        fluid_.fluid_synth_sysex(synth_, reinterpret_cast<const char*>(bytes + 1), static_cast<int>(end - 1),
                                 nullptr, nullptr, nullptr, 0);
    }

    void Render(std::int16_t* frames, std::uint32_t count) override {
        fluid_.fluid_synth_write_s16(synth_, static_cast<int>(count), frames, 0, 2, frames, 1, 2);
    }

private:
    const FluidSynthLibrary& fluid_;
    fluid_settings_t* settings_;
    fluid_synth_t* synth_;
};

}  // namespace

std::string ChooseSoundFont(const char* configured) {
    if (configured != nullptr && configured[0] != '\0') return configured;
    const char* variable = std::getenv("QURELLO_SOUNDFONT");
    if (variable != nullptr && variable[0] != '\0') return variable;
    return kSystemSoundFont;
}

std::uint32_t ChooseRenderThreads() {
    const char* variable = std::getenv("QURELLO_MIDI_THREADS");
    if (variable != nullptr) {
        char* end = nullptr;
        const unsigned long threads = std::strtoul(variable, &end, 10);
        if (end != variable && *end == '\0' && threads >= 1 && threads <= kMaxRenderThreads)
            return static_cast<std::uint32_t>(threads);
    }
    return std::clamp<std::uint32_t>(std::thread::hardware_concurrency(), 1, kDefaultRenderThreads);
}

bool IsSynthesizerAvailable(const std::string& soundFont) {
    const FluidSynthLibrary* fluid = LoadFluidSynthLibrary();
    return fluid != nullptr && fluid->fluid_is_soundfont(soundFont.c_str()) != 0;
}

std::unique_ptr<Synthesizer> OpenSynthesizer(const std::string& soundFont, std::uint32_t samplesPerSec,
                                             std::uint32_t threads) {
    assert(threads >= 1 && threads <= kMaxRenderThreads);
    if (!IsSynthesizerAvailable(soundFont)) return nullptr;
    const FluidSynthLibrary& fluid = *LoadFluidSynthLibrary();
    fluid_settings_t* settings = fluid.new_fluid_settings();
    if (settings == nullptr) return nullptr;
    fluid.fluid_settings_setnum(settings, "synth.sample-rate", samplesPerSec);
    // Calls are serialised by the owner; FluidSynth need not lock each one.
    fluid.fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    // Voices are shared out among the threads; each thread sums its own in doubles and the sums
    // are added at the end, so the order of the additions may move the last bit of a double, which
    // is far below a step of the 16-bit frames. The threads wait for the next Render between calls
    // and are scheduled like the engine's own, not raised to real-time priority as FluidSynth
    // would where it may.
    fluid.fluid_settings_setint(settings, "synth.cpu-cores", static_cast<int>(threads));
    fluid.fluid_settings_setint(settings, "audio.realtime-prio", 0);
    fluid_synth_t* synth = fluid.new_fluid_synth(settings);
    if (synth == nullptr) {
        fluid.delete_fluid_settings(settings);
        return nullptr;
    }
    auto synthesizer = std::make_unique<FluidSynthesizer>(fluid, settings, synth);
    if (fluid.fluid_synth_sfload(synth, soundFont.c_str(), 1) == FLUID_FAILED) return nullptr;
    return synthesizer;
}

}  // namespace platform
