// A wave sound whose sound comes from an image/animation file in the system's own coding. It
// streams from the file (mode 0), streams from a private memory copy of the file (mode 1), or
// decodes the whole sound into memory once and then plays it as an ordinary wave sound (mode 2).
// Its loop start defaults to the file's "rewind-point" tag.
//
// While streaming, every block handed to the device is a private copy recorded by its address
// until the device gives it back; the end is reported when the last one has come back.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/file/memory_file.h"
#include "sound/source/wave_sound.h"
#include "sound/stream/zub_dynamic_player.h"

inline constexpr const char kMessageStreamOpen[] = "ZUB ファイルを開けませんでした。";
inline constexpr const char kMessageStreamNoData[] = "音声データを取得できませんでした。";

class ZUBSoundStream : public VWaveSound {
    TZK_DECLARE_CLASS(ZUBSoundStream, VWaveSound)
public:
    enum Mode : std::uint32_t { kStreamFile = 0, kStreamMemory = 1, kNotStreaming = 2 };
    // The longest wait of Stop for the blocks still with the device.
    static constexpr std::uint32_t kStopWaitMs = 1000;

    explicit ZUBSoundStream(VWaveOutDevice* device = nullptr) : VWaveSound(device) {}
    ~ZUBSoundStream() override;

    // Mode 0 reads the file itself, which must outlive the stream's use of it; modes 1 and 2 read
    // a copy. Null, or an error.
    TZKError Open(TZKFileObject* file, Mode mode);
    // Ends streaming and unloads.
    void Close() override;

    SoundBufferHandle* RequestNextBuffer(VWaveOutDevice* device) override;
    void OnBufferPlayed(SoundBufferHandle* handle, const void* data, std::uint32_t length) override;
    void ShareSound(VWaveSound* other) override;
    TZKError PlayEx(std::int32_t loopStart, bool loop, platform::Event* endEvent, std::uint32_t leadMs,
                    std::uint32_t startSample) override;
    TZKError PlayRange(std::uint32_t startSample, std::int32_t endSample, bool loop,
                       std::int32_t loopStart) override;
    TZKError Stop() override;
    // While streaming, an end of -1 is the sound's total length.
    std::int32_t SetLoopRange(std::int32_t loopStart, std::int32_t endSample, bool loop) override;

    Mode GetMode() const { return mode_; }
    std::uint32_t GetRewindPoint() const { return rewindPoint_; }
    // Blocks handed to the device and not yet given back.
    std::size_t GetSubmittedCount();

private:
    // A decoded block with the device: the address handed over (inside the block) and the block.
    struct Submitted {
        const std::uint8_t* data;
        std::uint8_t* block;
    };

    // Stops streaming, closes the player and drops the file copy.
    void EndStreaming();
    // Opens the player on the file (not owned) for the mode, then takes the format and the loop
    // start from it; mode 2 decodes the whole sound.
    TZKError OpenPlayer(TZKFileObject* file, Mode mode);
    TZKError DecodeWhole();
    // Hands the device a decoded block (taken over) from the offset, at most `samples` of it, and
    // records it: a handle, or null (the block is then freed). *taken receives the samples.
    SoundBufferHandle* Submit(std::uint8_t* block, std::uint32_t length, std::uint32_t offset,
                              std::uint32_t samples, std::uint32_t* taken);
    // Frees the record of the data; sets the all-returned event when none is left. False when the
    // data is not recorded.
    bool Forget(const std::uint8_t* data);

    ZUBDynamicPlayer player_;
    // The memory file of mode 1 (or the duplicated file of a shared stream).
    std::unique_ptr<TZKFileObject> fileCopy_;
    // The file that the player reads and where the image/animation file starts in it.
    TZKFileObject* source_ = nullptr;
    std::uint64_t sourceStart_ = 0;
    std::uint32_t rewindPoint_ = 0;
    platform::Event allReturned_{true, true};
    // Ordered by data address.
    std::vector<Submitted> submitted_;
    Mode mode_ = kNotStreaming;
};
