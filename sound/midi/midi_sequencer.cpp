/*
 * Renders music on demand by alternating between sending events and rendering the frames between
 * them. Start sets the position and must precede Render, which asks LoadNext for an event, renders
 * until its frame comes and lets Dispatch send it. An event that is not yet due stays pending
 * between Render calls, so block borders do not shift the timing.
 */
#include "sound/midi/midi_sequencer.h"

#include <algorithm>

void MidiSequencer::Start(MidiMusicData* music, platform::Synthesizer* synth, std::uint32_t samplesPerSec,
                          bool loop, Listener* listener) {
    buffers_.clear();
    for (std::int32_t i = 0; i < music->buffers.GetCount(); ++i) {
        // The stream events of a buffer in one piece; a buffer that cannot be had counts as empty.
        buffers_.push_back(music->buffers.GetAt(i)->GetReadBuffer(0));
    }
    loopBuffer_ = music->loopBuffer;
    std::uint64_t loopTicks = 0;
    // Adds up the ticks one pass of the loop takes. Looping over zero ticks would keep Render
    // sending events forever without producing a frame.
    for (std::size_t b = loopBuffer_; b < buffers_.size(); ++b) {
        MidiStreamEvent event;
        for (std::uint32_t at = 0; ReadMidiStreamEvent(buffers_[b].data, buffers_[b].length, at, &event);
             at += event.size) {
            loopTicks += event.delta;
        }
    }
    loop_ = loop && loopTicks != 0;
    synth_ = synth;
    listener_ = listener;
    rate_ = samplesPerSec;
    division_ = music->division;
    tempo_ = kMidiDefaultTempo;
    buffer_ = 0;
    offset_ = 0;
    hasEvent_ = false;
    framesToEvent_ = 0;
    fraction_ = 0;
    ended_ = false;
}

std::uint64_t MidiSequencer::TicksToFrames(std::uint32_t ticks) {
    // Up to 2^32 ticks × 2^24 µs × 2^32 frames per second: beyond 64 bits.
    const std::uint64_t unit = std::uint64_t{division_} * 1000000u;
    // At division 480, tempo 500000 and 44100 Hz a tick is 45.9375 frames: the first gives 45, and
    // the carried remainder makes the second 46.
    const unsigned __int128 total = static_cast<unsigned __int128>(ticks) * tempo_ * rate_ + fraction_;
    const unsigned __int128 frames = total / unit;
    fraction_ = static_cast<std::uint64_t>(total % unit);
    return frames > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(frames);
}

bool MidiSequencer::LoadNext() {
    for (;;) {
        if (buffer_ >= buffers_.size()) {
            if (!loop_) return false;
            // Only the position goes back; tempo and frame fraction carry on. Start's tick count
            // guarantees an event to find here.
            buffer_ = loopBuffer_;
            offset_ = 0;
        }
        const VByteBlock& buffer = buffers_[buffer_];
        if (ReadMidiStreamEvent(buffer.data, buffer.length, offset_, &event_)) {
            offset_ += event_.size;
            break;
        }
        ++buffer_;
        offset_ = 0;
    }
    // Uses the tempo now in force, so the preceding event must already have been dispatched.
    framesToEvent_ = TicksToFrames(event_.delta);
    hasEvent_ = true;
    return true;
}

void MidiSequencer::Dispatch() {
    hasEvent_ = false;
    if (event_.IsLong()) {
        synth_->LongMessage(event_.bytes, event_.Parameters());
        return;
    }
    switch (event_.Kind()) {
        case kMidiEventShort:
            synth_->ShortMessage(event_.Parameters());
            break;
        // A tempo of 0 would stop time: it counts as the default.
        case kMidiEventTempo:
            tempo_ = event_.Parameters() != 0 ? event_.Parameters() : kMidiDefaultTempo;
            break;
        case kMidiEventNop: {
            const std::uint32_t message = event_.Parameters();
            if ((message & 0xF0) == 0xB0 && ((message >> 8) & 0xFF) == 7 && listener_ != nullptr)
                listener_->OnChannelVolume(message & 0x0F, (message >> 16) & 0x7F);
            break;
        }
        default:
            break;
    }
}

std::uint32_t MidiSequencer::Render(std::int16_t* frames, std::uint32_t count) {
    std::uint32_t done = 0;
    while (done < count && !ended_) {
        if (!hasEvent_ && !LoadNext()) {
            ended_ = true;
            break;
        }
        if (framesToEvent_ == 0) {
            Dispatch();
            continue;
        }
        // With 1500 frames to the event and a block of 1024, 1024 are rendered now and 476 remain
        // for the next call.
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count - done, framesToEvent_));
        synth_->Render(frames + 2 * std::size_t{done}, n);
        done += n;
        framesToEvent_ -= n;
    }
    return done;
}
