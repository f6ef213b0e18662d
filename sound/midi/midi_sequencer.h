// Plays loaded music into a synthesiser: it walks the stream events buffer by buffer, turns their
// tick deltas into output frames from the division and the current tempo (exactly: the fraction of
// a frame is carried on), sends each message at its frame and renders the synthesiser between
// them. At the end it continues from the loop buffer when looping, else it stops. A loop that
// would take no time (no buffer after the loop marker, or no ticks from it to the end) ends the
// music instead of looping.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/stream/stream_buffer_chunk.h"
#include "platform/synth.h"
#include "sound/midi/midi_file_reader.h"
#include "sound/midi/midi_stream_event.h"

class MidiSequencer {
public:
    // Told of each channel-volume callback event when its frame is reached.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnChannelVolume(std::uint32_t channel, std::uint32_t volume) = 0;
    };

    // Starts at the first event with the default tempo. The music, synthesiser and listener stay
    // the caller's and must not change until the next Start.
    void Start(MidiMusicData* music, platform::Synthesizer* synth, std::uint32_t samplesPerSec, bool loop,
               Listener* listener);
    // Renders up to `count` stereo frames; the frames rendered, fewer only when the music ends.
    std::uint32_t Render(std::int16_t* frames, std::uint32_t count);
    bool HasEnded() const { return ended_; }

private:
    // The next event and the frames until it; false at the end of the music.
    bool LoadNext();
    void Dispatch();
    std::uint64_t TicksToFrames(std::uint32_t ticks);

    std::vector<VByteBlock> buffers_;
    std::uint32_t loopBuffer_ = 0;
    bool loop_ = false;
    platform::Synthesizer* synth_ = nullptr;
    Listener* listener_ = nullptr;
    std::uint32_t rate_ = 0;
    std::uint32_t division_ = 1;
    std::uint32_t tempo_ = kMidiDefaultTempo;
    std::size_t buffer_ = 0;
    std::uint32_t offset_ = 0;
    MidiStreamEvent event_;
    bool hasEvent_ = false;
    std::uint64_t framesToEvent_ = 0;
    // The part of a frame that the deltas so far came to beyond whole frames, in units of
    // 1 / (division × 1,000,000) frame (so less than 2^36).
    std::uint64_t fraction_ = 0;
    bool ended_ = true;
};
