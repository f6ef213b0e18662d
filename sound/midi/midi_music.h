// MIDI music: a standard MIDI file converted into stream buffers and played by the sequencer into a
// synthesiser whose frames the mixer pulls like any other source's, so MIDI mixes with the other
// sounds. Channel-volume events reach the synthesiser scaled by a master volume.
//
// Locks: the mixer's lock first, then the music's own; the mixer asks for frames with its lock
// held, so everything that touches the synthesiser or the play state takes both. Stopping takes the
// music out of the mixer under the mixer's lock; once that returns no rendered block is read any
// more, and blocks are reused or freed only after the mixer has given them back.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/error.h"
#include "foundation/stream/file_object.h"
#include "platform/sync.h"
#include "platform/synth.h"
#include "sound/device/wave_stream_buffer.h"
#include "sound/midi/midi_file_reader.h"
#include "sound/midi/midi_sequencer.h"
#include "sound/mix/sound_memory.h"
#include "sound/mixer/wave_mixing_server.h"

class VMidiMusic : public VWaveStreamBuffer, private MidiSequencer::Listener {
    TZK_DECLARE_CLASS(VMidiMusic, VWaveStreamBuffer)
public:
    static constexpr std::uint32_t kChannels = 16;
    static constexpr std::uint32_t kMaxVolume = 0xFFFF;
    // Frames rendered per block handed to the mixer.
    static constexpr std::uint32_t kBlockFrames = 1024;

    // Plays through the mixer, which must outlive the music, with the soundfont chosen from the
    // configured one (null: none configured).
    explicit VMidiMusic(VWaveMixingServer* mixer, const char* soundFont = nullptr);
    ~VMidiMusic() override;

    // Replaces the loaded music; stops and closes the synthesiser first.
    TZKError LoadMidiFile(TZKFileObject* file);
    TZKError Play(bool loop);
    TZKError Stop();
    TZKError Pause();
    TZKError Restart();
    TZKError SetMasterVolume(std::uint32_t level);
    // Sends channel volume × volume / 0xFFFF as the channel's controller 7 when it changed.
    TZKError ApplyChannelVolume(std::uint32_t midiChannel, std::uint32_t level);
    // Opens the synthesiser at the mixer's rate (nothing when open), loading the soundfont without
    // holding the locks; CloseStream stops first.
    TZKError OpenStream();
    // Opens on the given synthesiser, which renders at the mixer's rate.
    TZKError OpenStreamOn(std::unique_ptr<platform::Synthesizer> synth);
    TZKError CloseStream();
    // Stops, closes the synthesiser and forgets the music.
    void Unload();
    // Messages straight to the synthesiser, heard from the next block it renders; nothing is done
    // while it is closed.
    TZKError SendShortMessage(std::uint32_t message);
    TZKError SendLongMessage(const std::uint8_t* bytes, std::uint32_t length);
    // 0 when the music has ended or was stopped, 4 when the time ran out first.
    std::int32_t WaitForEnd(std::uint32_t milliseconds);
    void Lock();
    void Unlock();
    // True when a synthesiser with the soundfont can be opened here.
    bool IsMidiStreamAvailable() const;

    bool IsPlaying() const { return playing_.load(); }
    bool IsLoaded() const { return music_.buffers.GetCount() > 0; }
    std::uint32_t GetMasterVolume() const { return masterVolume_; }

    SoundBufferHandle* RequestNextBuffer(VWaveOutDevice* device) override;
    void OnBufferPlayed(SoundBufferHandle* handle, const void* data, std::uint32_t length) override;

private:
    void OnChannelVolume(std::uint32_t midiChannel, std::uint32_t level) override;
    // The next block of the music prepared as a handle of the device; null at the end.
    SoundBufferHandle* RenderBlock(VWaveOutDevice* device);
    // A block not handed out, or null when memory runs out.
    std::int16_t* TakeBlock();
    void GiveBlockBack(const void* data);
    // The music has ended and every block has come back.
    void EndIfDrained();

    VWaveMixingServer* mixer_;
    std::string soundFont_;
    platform::CriticalSection lock_;
    std::unique_ptr<platform::Synthesizer> synth_;
    MidiMusicData music_;
    MidiSequencer sequencer_;
    // Read without the lock by those who only look.
    std::atomic<bool> playing_{false};
    bool paused_ = false;
    std::uint32_t masterVolume_ = kMaxVolume;
    // The last channel volume (0 to 127) the music set per channel.
    std::uint32_t channelVolume_[kChannels];
    // The last controller-7 value sent per channel; -1 when none since the play began.
    std::int32_t sentVolume_[kChannels];
    platform::Event endEvent_{true, true};
    struct Block {
        SoundMemory frames;
        bool handedOut = false;
    };
    std::vector<Block> blocks_;
};

// Locks the music as Lock does for the scope.
class MidiMusicLock {
public:
    explicit MidiMusicLock(VMidiMusic* music) : music_(music) { music_->Lock(); }
    ~MidiMusicLock() { music_->Unlock(); }
    MidiMusicLock(const MidiMusicLock&) = delete;
    MidiMusicLock& operator=(const MidiMusicLock&) = delete;

private:
    VMidiMusic* music_;
};
