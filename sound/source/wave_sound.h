// A sound whose whole data is in memory (read from a WAVE file, copied, borrowed or shared with
// another sound). It plays all of it, a range of it, or loops from a loop start; when the last
// piece of a pass that does not loop has been played it sets its end event and posts its end
// message. The first pass goes to the device as one handle; loop passes go in pieces.
//
// Locks: the device calls RequestNextBuffer and OnBufferPlayed with its own lock held, and they
// take the sound's. Every operation that calls into the device therefore takes the device's lock
// before the sound's, so the order is always device, then sound.
#pragma once
#include <cstdint>

#include "foundation/core/error.h"
#include "foundation/stream/file_object.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "sound/device/wave_out_device.h"
#include "sound/device/wave_stream_buffer.h"
#include "sound/mix/sound_memory.h"

class VWaveSound : public VWaveStreamBuffer {
    TZK_DECLARE_CLASS(VWaveSound, VWaveStreamBuffer)
public:
    // Samples per handle of a loop pass of PCM data started by PlayEx.
    static constexpr std::uint32_t kLoopPieceSamples = 4096;
    // The lead of Play and PlayLoop ahead of the play position.
    static constexpr std::uint32_t kDefaultLeadMs = 33;

    explicit VWaveSound(VWaveOutDevice* device = nullptr) : device_(device) {}
    // Stops and unloads.
    ~VWaveSound() override;

    SoundBufferHandle* RequestNextBuffer(VWaveOutDevice* device) override;
    void OnBufferPlayed(SoundBufferHandle* handle, const void* data, std::uint32_t length) override;

    // Stops a playing sound and unloads format and data.
    virtual void Close();
    // Unloads, then plays the other sound's format and data without a copy (the other keeps
    // them and must outlive this sound's use of them).
    virtual void ShareSound(VWaveSound* other);
    virtual TZKError Play(bool loop, platform::Event* endEvent);
    virtual TZKError PlayLoop(std::int32_t loopStart, bool loop, platform::Event* endEvent);
    // Plays from the start sample (0 when beyond the data) as one handle; with loop, later passes
    // start at the loop start (a negative one is 0). The sound starts leadMs after the mixer's
    // play position. 1 without device, data or format; else the device's result.
    virtual TZKError PlayEx(std::int32_t loopStart, bool loop, platform::Event* endEvent,
                            std::uint32_t leadMs, std::uint32_t startSample);
    // Plays samples start to end (-1: the data's end) in pieces of an eighth of a second.
    virtual TZKError PlayRange(std::uint32_t startSample, std::int32_t endSample, bool loop,
                               std::int32_t loopStart);
    virtual TZKError Stop();
    virtual TZKError Pause();
    virtual TZKError Restart();
    // The loop start, the pass end (-1: the data's end) and the loop flag for the passes to come. 0.
    virtual std::int32_t SetLoopRange(std::int32_t loopStart, std::int32_t endSample, bool loop);
    virtual std::int32_t GetVolume(float* left, float* right);
    virtual std::int32_t SetVolume(float left, float right);

    // Loads a RIFF/WAVE file: null or the file's message (what was read before a failure stays,
    // without data).
    TZKError ReadWaveFile(TZKFileObject* file);
    // 0, or 1 when the file took fewer bytes or nothing is loaded.
    std::int32_t WriteWaveFile(TZKFileObject* file);
    // Unloads, then keeps a private copy of the data (`extra`: the format's extra bytes or null).
    TZKError SetSoundData(const WaveFormat* format, const std::uint8_t* extra, const void* data,
                          std::uint32_t length);
    // Unloads, then borrows the data, which the caller keeps alive while the sound uses it.
    TZKError AttachSoundData(const WaveFormat* format, const std::uint8_t* extra, const void* data,
                             std::uint32_t length);
    // A new device makes the old one's channel record go.
    void SetOutputDevice(VWaveOutDevice* device);
    VWaveOutDevice* GetOutputDevice() const { return device_; }
    // The end message goes to the window (0: none) with wParam = the sound and lParam = the value.
    void SetEndMessage(platform::WindowHandle window, std::uint32_t message, std::uint32_t value);
    // The sample of the data that plays now; 0 without a device.
    std::uint64_t GetPosition();
    bool IsPlaying();

    const std::uint8_t* GetData() const { return data_; }
    std::uint32_t GetDataLength() const { return dataLength_; }
    std::uint32_t MillisecondsToSamples(std::uint32_t milliseconds) const;
    std::uint32_t SamplesToMilliseconds(std::uint32_t samples) const;
    std::uint32_t SamplesToBytes(std::uint32_t samples) const;
    std::uint32_t BytesToSamples(std::uint32_t bytes) const;

    void Lock() { lock_.Enter(); }
    void Unlock() { lock_.Leave(); }

protected:
    // Holds the device's lock (when there is a device) and then the sound's for a scope.
    class PlayLock {
    public:
        explicit PlayLock(VWaveSound* sound);
        ~PlayLock();
        PlayLock(const PlayLock&) = delete;
        PlayLock& operator=(const PlayLock&) = delete;

    private:
        VWaveSound* sound_;
        VWaveOutDevice* device_;
    };

    // The data's whole samples (data length / frame bytes).
    std::uint32_t DataSampleCount() const;
    // Hands the first handle to the device: queued with a lead on the mixer, else played.
    TZKError SubmitFirst(SoundBufferHandle* handle, std::uint32_t leadMs);
    // The end of play: flags cleared, the end event set and the end message posted.
    void SignalEnd();
    // Stops on the device when playing; the caller holds the locks.
    TZKError StopPlaying();
    void ReleaseData();

    platform::CriticalSection lock_;
    VWaveOutDevice* device_ = nullptr;
    platform::Event* endEvent_ = nullptr;
    platform::WindowHandle window_ = 0;
    std::uint32_t message_ = 0;
    std::uint32_t messageValue_ = 0;
    bool playing_ = false;
    bool exhausted_ = false;
    bool loop_ = false;
    // Set when data_ is ownedData_'s.
    SoundMemory ownedData_;
    const std::uint8_t* data_ = nullptr;
    std::uint32_t dataLength_ = 0;
    std::uint32_t loopStart_ = 0;
    std::uint32_t end_ = 0;
    std::uint32_t next_ = 0;
    std::uint32_t block_ = 0;
    std::uint32_t passStart_ = 0;
    SoundBufferHandle* lastHandle_ = nullptr;
    std::uint64_t loopOffset_ = 0;
};
