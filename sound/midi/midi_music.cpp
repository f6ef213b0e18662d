/*
 * Turns loaded MIDI data into 16-bit stereo blocks and feeds them to the mixer. Play starts the
 * sequencer, renders one block and hands it over; from then on the mixer pulls through
 * RequestNextBuffer and returns blocks through OnBufferPlayed, which also notices the end. Control
 * calls take the mixer's lock and then the music's, and they nest, so both locks must be
 * recursive. The sequencer keeps pointers to the music and synthesiser, so playback is stopped
 * before either is replaced.
 */
#include "sound/midi/midi_music.h"

#include <algorithm>
#include <cassert>

#include "sound/midi/midi_messages.h"

namespace {

constexpr std::uint32_t kFrameBytes = 4;
constexpr std::uint32_t kStartChannelVolume = 100;
constexpr std::uint32_t kAllNotesOff = 123;

std::uint32_t ControllerMessage(std::uint32_t midiChannel, std::uint32_t controller, std::uint32_t value) {
    // The status byte is lowest: channel 2, controller 7, value 100 gives 0x6407B2.
    return (0xB0 | midiChannel) | (controller << 8) | (value << 16);
}

}  // namespace

VMidiMusic::VMidiMusic(VWaveMixingServer* mixer, const char* soundFont)
    : mixer_(mixer), soundFont_(platform::ChooseSoundFont(soundFont)) {
    assert(mixer != nullptr);
    std::fill(std::begin(channelVolume_), std::end(channelVolume_), kStartChannelVolume);
    // No scaled volume is -1, so the first one worked out for each channel is sent.
    std::fill(std::begin(sentVolume_), std::end(sentVolume_), -1);
}

VMidiMusic::~VMidiMusic() {
    Unload();
}

void VMidiMusic::Lock() {
    mixer_->Lock();
    lock_.Enter();
}

void VMidiMusic::Unlock() {
    lock_.Leave();
    mixer_->Unlock();
}

bool VMidiMusic::IsMidiStreamAvailable() const {
    return platform::IsSynthesizerAvailable(soundFont_);
}

TZKError VMidiMusic::LoadMidiFile(TZKFileObject* file) {
    MidiMusicLock lock(this);
    // Must come before the read: the sequencer still refers to the buffers that ReadMidiFile is
    // about to replace.
    CloseStream();
    if (!ReadMidiFile(file, &music_)) return kMessageMidiLoadFailed;
    return nullptr;
}

TZKError VMidiMusic::OpenStream() {
    // Kept from the first locked section to compare after loading, because a synthesiser made for
    // another rate would play at the wrong pitch and speed.
    std::uint32_t rate = 0;
    {
        MidiMusicLock lock(this);
        if (synth_) return nullptr;
        if (!mixer_->IsOpen()) return kMessageMidiOpenFailed;
        rate = mixer_->GetOutputFormat().samplesPerSec;
    }
    // Loading the soundfont takes a tenth of a second or more: the mixer goes on mixing meanwhile.
    std::unique_ptr<platform::Synthesizer> synth =
        platform::OpenSynthesizer(soundFont_, rate, platform::ChooseRenderThreads());
    if (!synth) return kMessageMidiOpenFailed;
    MidiMusicLock lock(this);
    // Another caller opened one meanwhile; ours goes once the lock is left.
    if (synth_) return nullptr;
    // The mixer was reopened at another rate meanwhile.
    if (!mixer_->IsOpen() || mixer_->GetOutputFormat().samplesPerSec != rate) return kMessageMidiOpenFailed;
    return OpenStreamOn(std::move(synth));
}

TZKError VMidiMusic::OpenStreamOn(std::unique_ptr<platform::Synthesizer> synth) {
    MidiMusicLock lock(this);
    if (!mixer_->IsOpen() || !synth) return kMessageMidiOpenFailed;
    // Stops playback while the old synthesiser still exists, since the sequencer holds a bare
    // pointer to it.
    CloseStream();
    const WaveFormat format = MakePcmFormat(mixer_->GetOutputFormat().samplesPerSec, 2, 16);
    const WaveFormat* current = GetFormat();
    if (current == nullptr || current->samplesPerSec != format.samplesPerSec) SetFormat(&format);
    synth_ = std::move(synth);
    return nullptr;
}

TZKError VMidiMusic::CloseStream() {
    MidiMusicLock lock(this);
    Stop();
    synth_.reset();
    return nullptr;
}

void VMidiMusic::Unload() {
    MidiMusicLock lock(this);
    CloseStream();
    music_.Clear();
}

TZKError VMidiMusic::Play(bool loop) {
    {
        MidiMusicLock lock(this);
        if (!IsLoaded()) return kMessageMidiNoData;
    }
    if (TZKError error = OpenStream()) return error;
    MidiMusicLock lock(this);
    // Unloaded or closed by another caller while the synthesiser opened.
    if (!IsLoaded()) return kMessageMidiNoData;
    if (!synth_) return kMessageMidiOpenFailed;
    // Brings every block back and silences held notes before the sequencer is set to the beginning
    // again.
    if (playing_) Stop();
    std::fill(std::begin(channelVolume_), std::end(channelVolume_), kStartChannelVolume);
    std::fill(std::begin(sentVolume_), std::end(sentVolume_), -1);
    sequencer_.Start(&music_, synth_.get(), mixer_->GetOutputFormat().samplesPerSec, loop, this);
    pausedMark = 0;
    paused_ = false;
    // Playing before the first block goes out: the mixer reads ahead through RequestNextBuffer.
    playing_ = true;
    endEvent_.Reset();
    SoundBufferHandle* first = RenderBlock(mixer_);
    if (first == nullptr && sequencer_.HasEnded()) {
        // Music that lasts no time ends at once.
        EndIfDrained();
        return nullptr;
    }
    if (first == nullptr || mixer_->PlayBuffer(this, first) != nullptr) {
        if (first != nullptr) {
            // The block is marked free first, because the handle's data pointer is what finds it.
            GiveBlockBack(first->data);
            mixer_->ReleaseBuffer(first);
        }
        playing_ = false;
        endEvent_.Set();
        return kMessageMidiOutputFailed;
    }
    return nullptr;
}

TZKError VMidiMusic::Stop() {
    MidiMusicLock lock(this);
    if (synth_ && playing_) {
        // Cleared before the stream is stopped, so that RenderBlock makes no further blocks and
        // EndIfDrained does nothing while the mixer returns the old ones.
        playing_ = false;
        // Every block comes back before this returns; the mixer reads none of them any more.
        mixer_->StopStream(this);
        for (std::uint32_t midiChannel = 0; midiChannel < kChannels; ++midiChannel)
            synth_->ShortMessage(ControllerMessage(midiChannel, kAllNotesOff, 0));
    }
    paused_ = false;
    pausedMark = 0;
    // Set even when nothing was playing, so a thread in WaitForEnd wakes in either case.
    endEvent_.Set();
    return nullptr;
}

TZKError VMidiMusic::Pause() {
    MidiMusicLock lock(this);
    if (!synth_ || !playing_) return kMessageMidiNotPlaying;
    if (!paused_) {
        // The flag changes only once the mixer has agreed, so a failed pause can be tried again.
        if (TZKError error = mixer_->PauseStream(this)) return error;
        paused_ = true;
    }
    return nullptr;
}

TZKError VMidiMusic::Restart() {
    MidiMusicLock lock(this);
    if (!synth_ || !playing_) return kMessageMidiNotPlaying;
    if (paused_) {
        if (TZKError error = mixer_->RestartStream(this)) return error;
        paused_ = false;
    }
    return nullptr;
}

TZKError VMidiMusic::SetMasterVolume(std::uint32_t level) {
    MidiMusicLock lock(this);
    // Kept even while no synthesiser is open; channel-volume events that arrive later are scaled
    // by it.
    masterVolume_ = std::min(level, kMaxVolume);
    if (synth_) {
        for (std::uint32_t midiChannel = 0; midiChannel < kChannels; ++midiChannel) {
            if (TZKError error = ApplyChannelVolume(midiChannel, masterVolume_)) return error;
        }
    }
    return nullptr;
}

TZKError VMidiMusic::ApplyChannelVolume(std::uint32_t midiChannel, std::uint32_t level) {
    MidiMusicLock lock(this);
    if (midiChannel >= kChannels) return kMessageMidiChannelVolumeFailed;
    if (!synth_) return nullptr;
    // With channel volume 100, level 0xFFFF gives 100 and level 32768 gives 3276800 / 65535, cut
    // to 50. The level is capped first, so with volumes up to 127 the product stays within 32
    // bits.
    const auto sent =
        static_cast<std::int32_t>(std::min(level, kMaxVolume) * channelVolume_[midiChannel] / kMaxVolume);
    // Nearby levels often round to the same controller value: 32768 and 33000 both give 50 for
    // volume 100, and the second sends nothing.
    if (sent != sentVolume_[midiChannel]) {
        synth_->ShortMessage(ControllerMessage(midiChannel, 7, static_cast<std::uint32_t>(sent)));
        sentVolume_[midiChannel] = sent;
    }
    return nullptr;
}

// Called from inside the sequencer's Render, so the scaled volume reaches the synthesiser at the
// event's own frame. The index needs no check here because the sequencer masks the channel to 0 to
// 15.
void VMidiMusic::OnChannelVolume(std::uint32_t midiChannel, std::uint32_t level) {
    channelVolume_[midiChannel] = level;
    ApplyChannelVolume(midiChannel, masterVolume_);
}

TZKError VMidiMusic::SendShortMessage(std::uint32_t message) {
    MidiMusicLock lock(this);
    if (!synth_) return nullptr;
    // A message begins with its status byte; there is no running status between messages.
    if ((message & 0x80) == 0) return kMessageMidiShortMessageFailed;
    synth_->ShortMessage(message);
    return nullptr;
}

TZKError VMidiMusic::SendLongMessage(const std::uint8_t* bytes, std::uint32_t length) {
    MidiMusicLock lock(this);
    if (!synth_) return nullptr;
    if (bytes == nullptr || length == 0) return kMessageMidiLongMessageFailed;
    synth_->LongMessage(bytes, length);
    return nullptr;
}

std::int32_t VMidiMusic::WaitForEnd(std::uint32_t milliseconds) {
    // Waits without holding a lock; otherwise the mixer could not fetch the blocks that bring the
    // music to its end.
    const int result = endEvent_.Wait(milliseconds);
    if (result == 0) return 0;
    return result == platform::kWaitTimeout ? 4 : 1;
}

std::int16_t* VMidiMusic::TakeBlock() {
    // Reuses returned blocks, so the pool grows only to the largest number that was out at one
    // time.
    for (Block& block : blocks_) {
        if (!block.handedOut) {
            block.handedOut = true;
            return reinterpret_cast<std::int16_t*>(block.frames.get());
        }
    }
    Block block{AllocateSoundMemory(kBlockFrames * kFrameBytes), true};
    if (!block.frames) return nullptr;
    // Read before the block is moved from. Pointers already handed out must survive the vector's
    // growth, which moves the Block entries but has to leave their frames in place.
    auto* frames = reinterpret_cast<std::int16_t*>(block.frames.get());
    blocks_.push_back(std::move(block));
    return frames;
}

void VMidiMusic::GiveBlockBack(const void* data) {
    for (Block& block : blocks_) {
        if (block.frames.get() == data) block.handedOut = false;
    }
}

SoundBufferHandle* VMidiMusic::RenderBlock(VWaveOutDevice* device) {
    if (!playing_ || sequencer_.HasEnded()) return nullptr;
    std::int16_t* frames = TakeBlock();
    if (frames == nullptr) return nullptr;
    // The last block may be short: 300 frames are handed over as 1200 bytes. Zero frames means
    // only events without time were left, and the block goes straight back.
    const std::uint32_t rendered = sequencer_.Render(frames, kBlockFrames);
    SoundBufferHandle* handle =
        rendered != 0 ? device->PrepareBuffer(this, frames, rendered * kFrameBytes) : nullptr;
    if (handle == nullptr) GiveBlockBack(frames);
    return handle;
}

SoundBufferHandle* VMidiMusic::RequestNextBuffer(VWaveOutDevice* device) {
    // Takes only the music's lock, as the mixer calls with its own already held.
    platform::CriticalSectionGuard guard(lock_);
    return RenderBlock(device);
}

void VMidiMusic::OnBufferPlayed(SoundBufferHandle* handle, const void* data, std::uint32_t length) {
    platform::CriticalSectionGuard guard(lock_);
    GiveBlockBack(data);
    EndIfDrained();
}

void VMidiMusic::EndIfDrained() {
    if (!playing_ || !sequencer_.HasEnded()) return;
    for (const Block& block : blocks_) {
        // A block still out has sound to be played, so the music counts as playing until the last
        // one returns.
        if (block.handedOut) return;
    }
    playing_ = false;
    endEvent_.Set();
}
