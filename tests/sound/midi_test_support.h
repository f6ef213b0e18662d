// Standard MIDI files written byte by byte for the MIDI tests, and music playing in a memory-mode
// mixer into a recording synthesiser.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"
#include "platform/headless/recording_synthesizer.h"
#include "sound/midi/midi_music.h"
#include "sound/mixer/wave_mixing_server.h"

using MidiBytes = std::vector<std::uint8_t>;

// A variable-length quantity.
inline MidiBytes Quantity(std::uint32_t value) {
    MidiBytes bytes = {static_cast<std::uint8_t>(value & 0x7F)};
    while ((value >>= 7) != 0) bytes.insert(bytes.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    return bytes;
}

// A track's data: events with their deltas, ended with an end-of-track event unless told not to.
class MidiTrack {
public:
    MidiTrack& Event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
        Append(Quantity(delta));
        data_.insert(data_.end(), bytes);
        return *this;
    }
    MidiTrack& Tempo(std::uint32_t delta, std::uint32_t microseconds) {
        return Event(delta,
                     {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microseconds >> 16),
                      static_cast<std::uint8_t>(microseconds >> 8), static_cast<std::uint8_t>(microseconds)});
    }
    // A system-exclusive event with its length; an empty one marks the loop.
    MidiTrack& Exclusive(std::uint32_t delta, std::uint8_t status, const MidiBytes& bytes) {
        Append(Quantity(delta));
        data_.push_back(status);
        Append(Quantity(static_cast<std::uint32_t>(bytes.size())));
        Append(bytes);
        return *this;
    }
    MidiTrack& Raw(const MidiBytes& bytes) {
        Append(bytes);
        return *this;
    }
    MidiTrack& End(std::uint32_t delta = 0) { return Event(delta, {0xFF, 0x2F, 0x00}); }
    const MidiBytes& Data() const { return data_; }

private:
    void Append(const MidiBytes& bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }
    MidiBytes data_;
};

inline void PutBigEndian(MidiBytes& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The file: header (format, the track count unless given, division) and the tracks' chunks.
inline MidiBytes MidiFile(std::uint16_t format, std::uint16_t division, const std::vector<MidiTrack>& tracks,
                          int trackCount = -1) {
    MidiBytes file = {'M', 'T', 'h', 'd'};
    PutBigEndian(file, 6, 4);
    PutBigEndian(file, format, 2);
    PutBigEndian(file, trackCount >= 0 ? static_cast<std::uint32_t>(trackCount) : tracks.size(), 2);
    PutBigEndian(file, division, 2);
    for (const MidiTrack& track : tracks) {
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        PutBigEndian(file, static_cast<std::uint32_t>(track.Data().size()), 4);
        file.insert(file.end(), track.Data().begin(), track.Data().end());
    }
    return file;
}

inline TZKError LoadMidiBytes(VMidiMusic& music, const MidiBytes& bytes) {
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return music.LoadMidiFile(&file);
}

constexpr std::uint32_t kMidiTestRate = 44100;

// A memory-mode mixer with music that plays into a recording synthesiser.
class RecordedMidi : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(mixer.OpenMemoryStream(&sink, 50, 33, kMidiTestRate, 2, 16), nullptr); }
    void TearDown() override { music.reset(); }

    // Loads the file and opens the music on a new recording synthesiser.
    void Load(const MidiBytes& file) {
        ASSERT_EQ(LoadMidiBytes(*music, file), nullptr);
        auto recording = std::make_unique<platform::RecordingSynthesizer>();
        synth = recording.get();
        ASSERT_EQ(music->OpenStreamOn(std::move(recording)), nullptr);
    }
    // The messages that arrived, without the frame.
    std::vector<MidiBytes> Messages() const {
        std::vector<MidiBytes> out;
        for (const auto& message : synth->messages) out.push_back(message.bytes);
        return out;
    }
    void Advance(std::uint32_t frames) {
        mixer.AdvanceMemoryStream(frames);
        sink.RemoveAll();
    }

    VStreamBuffer sink;
    VWaveMixingServer mixer;
    std::unique_ptr<VMidiMusic> music = std::make_unique<VMidiMusic>(&mixer);
    platform::RecordingSynthesizer* synth = nullptr;
};
