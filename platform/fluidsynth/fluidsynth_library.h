// FluidSynth is loaded when MIDI music first asks for it, not with the program: a script that
// plays no MIDI starts without mapping the synthesiser and the libraries it brings with it.
#pragma once
#include <fluidsynth.h>

namespace platform {

// Every FluidSynth function the synthesiser calls.
#define QURELLO_FLUIDSYNTH_FUNCTIONS(X) \
    X(delete_fluid_settings)            \
    X(delete_fluid_synth)               \
    X(fluid_is_soundfont)               \
    X(fluid_set_log_function)           \
    X(fluid_settings_setint)            \
    X(fluid_settings_setnum)            \
    X(fluid_synth_cc)                   \
    X(fluid_synth_channel_pressure)     \
    X(fluid_synth_key_pressure)         \
    X(fluid_synth_noteoff)              \
    X(fluid_synth_noteon)               \
    X(fluid_synth_pitch_bend)           \
    X(fluid_synth_program_change)       \
    X(fluid_synth_sfload)               \
    X(fluid_synth_sysex)                \
    X(fluid_synth_write_s16)            \
    X(new_fluid_settings)               \
    X(new_fluid_synth)

struct FluidSynthLibrary {
#define QURELLO_FLUIDSYNTH_POINTER(name) decltype(&::name) name;
    QURELLO_FLUIDSYNTH_FUNCTIONS(QURELLO_FLUIDSYNTH_POINTER)
#undef QURELLO_FLUIDSYNTH_POINTER
};

// Loads FluidSynth and its functions once; null when it cannot be loaded here.
const FluidSynthLibrary* LoadFluidSynthLibrary();

}  // namespace platform
