// A MIDI synthesiser: it takes MIDI messages and renders 16-bit stereo frames at the rate it was
// opened with. Messages take effect at the frame where the next Render begins, so a caller that
// wants an event at a given frame renders up to it first. Not locked: one caller at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class Synthesizer {
public:
    virtual ~Synthesizer() = default;
    // A channel message packed as the status byte in the low byte, then the first and second data
    // bytes: note off and on, key and channel pressure, controller, program and pitch bend. Others
    // (system messages) are ignored.
    virtual void ShortMessage(std::uint32_t message) = 0;
    // A system-exclusive message, with its leading 0xF0 when the file gave one and its closing 0xF7.
    virtual void LongMessage(const std::uint8_t* bytes, std::uint32_t length) = 0;
    // Writes `frames` frames of interleaved left and right samples.
    virtual void Render(std::int16_t* frames, std::uint32_t count) = 0;
};

// The soundfont to use: the configured path when one is given, else the QURELLO_SOUNDFONT
// environment variable, else the system's General MIDI soundfont.
std::string ChooseSoundFont(const char* configured);
// True when the synthesiser library loads and the soundfont is one it can read.
bool IsSynthesizerAvailable(const std::string& soundFont);
// The threads that render a synthesiser's voices: QURELLO_MIDI_THREADS when it names 1 to
// kMaxRenderThreads, else as many as the processor has, at most kDefaultRenderThreads.
constexpr std::uint32_t kDefaultRenderThreads = 4;
constexpr std::uint32_t kMaxRenderThreads = 16;
std::uint32_t ChooseRenderThreads();
// A synthesiser with the soundfont at the rate; null when it is unavailable. Its voices render on
// `threads` threads (the caller's and the rest of its own) during Render: the frames are the same
// for any count, only the time they take changes.
std::unique_ptr<Synthesizer> OpenSynthesizer(const std::string& soundFont, std::uint32_t samplesPerSec,
                                             std::uint32_t threads);

}  // namespace platform
