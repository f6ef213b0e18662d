// The frame-by-frame reader of animation files: decodes key frames and difference frames
// (forward and bidirectional) into a small set of image slots, keeps a bounded queue of coded
// frame records read ahead (by a prefetch thread or on demand), applies palette records, and
// seeks by frame index through key points collected while reading.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "codec/animation/owned_image.h"
#include "codec/context/decode_context.h"
#include "codec/file/jvk_file.h"
#include "codec/image/decoder.h"
#include "foundation/core/error.h"
#include "foundation/object/heap_block.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "sound/codec/zub_decoder.h"

// A decoded sound block: interleaved PCM.
using SoundData = std::unique_ptr<std::uint8_t[]>;

// A slot that holds no frame.
constexpr std::uint32_t kNoFrameIndex = 0xFFFFFFFF;

class JVKAnimation : public TZKObject {
    TZK_DECLARE_CLASS(JVKAnimation, TZKObject)
public:
    JVKAnimation();
    // Closes.
    ~JVKAnimation() override;

    // The image of a slot (24 bits are made 32).
    virtual OwnedImage CreateImageBuffer(std::uint32_t formatType, std::int32_t width, std::int32_t height,
                                         std::uint32_t bitsPerPixel);
    virtual std::unique_ptr<JVKOPDecoder> CreateImageDecoder();
    virtual std::unique_ptr<ZUBDecoder> CreateSoundDecoder();
    // Offered the format of the file's sound: true to be handed its decoded blocks.
    virtual bool OpenSoundOutput(std::uint32_t channels, std::uint32_t samplesPerSecond,
                                 std::uint32_t bitsPerSample);
    virtual void CloseSoundOutput() {}
    // Takes a decoded block. Called on the prefetch thread while one runs.
    virtual void OutputSoundData(SoundData buffer, std::uint32_t bytes);
    // Null when the memory cannot be had.
    virtual SoundData AllocateSoundBuffer(std::uint32_t bytes);
    // Turns delivery on and hands over the sound from the current frame on.
    virtual void SeekSoundToCurrentFrame();
    // Delivery has stopped or starts again: blocks handed over and not played are stale.
    virtual void FlushSoundOutput() {}
    // No more blocks are handed over until the next SeekSoundToCurrentFrame.
    void StopSoundOutput() { soundDelivery_.store(false); }

    // Opens the file (not owned) and shows its first frame. Prefetch count: 0 reads up to 30
    // records ahead on demand, n > 0 up to n on a prefetch thread, n < 0 up to -n on demand. The
    // open flags go to every decode (bit 0: rows bottom-up). Null, a message, or 1.
    TZKError Open(TZKFileObject* file, std::int32_t prefetch, std::uint32_t openFlags);
    void Close();

    // 0, or 1 when the stream cannot be repositioned.
    std::int32_t SeekToBegin();
    // Shows the frame after skipping `skip` frames: 0.
    std::int32_t SeekToNextFrame(std::uint32_t skip);
    // 0, or 1 when the stream cannot be repositioned.
    std::int32_t SeekToFrame(std::uint32_t index);
    // How many frames may be skipped to catch up with the time (ms).
    std::uint32_t GetSkipFrameCount(std::uint32_t time);

    JVKFile& GetJVKFile() { return file_; }
    std::uint32_t GetCurrentFrameIndex() const { return current_; }
    // The image of the current frame, or null.
    const ImageBufferInfo* GetCurrentFrameImage() const;
    // The palette of the newest reference image, or null.
    const std::uint32_t* GetCurrentPalette() const;
    std::uint32_t GetKeyFrameInterval() const { return file_.fileHeader.keyFrameInterval; }
    bool IsKeyFrameIndex(std::uint32_t index) const;
    std::uint32_t GetFrameCount() const { return file_.fileHeader.frameCount; }
    std::uint32_t GetTotalTime() const { return file_.fileHeader.totalTime; }
    std::uint32_t FrameIndexToTime(std::uint32_t index) const;
    std::uint32_t TimeToFrameIndex(std::uint32_t time) const;
    bool IsPrefetching() const { return thread_ != nullptr; }
    // The output accepted the sound.
    bool IsSoundOpened() const { return soundOpened_; }
    // With delivery on, delivers the sound again from the time of the frame up to what has been
    // read; the blocks read next follow on.
    void SeekSoundToFrame(std::uint32_t index);
    // The last SeekToNextFrame found no frame left in the stream.
    bool IsAtEnd() const { return atEnd_; }

    void Lock() { lock_.Enter(); }
    void Unlock() { lock_.Leave(); }

private:
    // One coded record read from the stream.
    struct FrameRecord {
        VHeapBlock<std::uint8_t> data;
        std::uint32_t length = 0;
        std::uint8_t tag[8] = {};
        std::uint32_t frameIndex = 0;
        std::int32_t kind = -1;  // 0 key, 1 forward, 2 bidirectional, -1 palette
    };
    using Record = std::unique_ptr<FrameRecord>;
    struct KeyPoint {
        std::uint32_t frameIndex;
        std::uint32_t soundPosition;
        std::uint64_t filePosition;
    };

    struct SoundKeyPoint {
        std::uint32_t soundPosition;
        std::uint32_t frameIndex;
        std::uint64_t filePosition;
    };

    bool IsLossless() const { return file_.imageInfo.transformation == kJVKLossless; }
    // The next frame or palette record of the stream, or null at its end.
    Record ReadNextFrameRecord();
    void AddKeyPoint(std::uint32_t frameIndex);
    const KeyPoint* FindKeyPoint(std::uint32_t frameIndex) const;
    // The "SoundStm" record just entered (at recordPosition, `length` bytes): its key point, its
    // samples counted, and with delivery on its samples from `from` on handed to the output.
    void ReadSoundBlock(std::uint64_t recordPosition, std::uint64_t length, std::uint32_t from);
    void DeliverSoundBlock(const ZUBBlockHeader& header, std::uint64_t length, std::uint32_t from);
    // The last sound key point at or before the sample, or null.
    const SoundKeyPoint* FindSoundKeyPoint(std::uint32_t sample) const;
    // Delivery on and the sound put to the frame (on the thread that owns the file).
    void StartSoundAt(std::uint32_t index);
    // Delivery off and the output flushed (on the thread that owns the file).
    void StopSoundDelivery();
    // Reads records into the queue up to its limit (synchronous mode).
    void FillQueue();
    void UpdateQueueEvents();
    // The next record for display (see pending_), or null at the end of the stream.
    Record TakeNextRecord();
    // The next frame record, palettes met on the way applied.
    Record TakeNextFrame();
    void DecodeRecord(const FrameRecord& record, std::uint32_t callFlags);
    // Puts the file to key frame k (on the prefetch thread while one runs).
    void RepositionFile(std::uint32_t key);
    std::int32_t Reposition(std::uint32_t key);
    // Has the prefetch thread handle the message for the frame index; false when it has ended.
    bool AskThread(std::uint32_t code, std::uint32_t index);
    std::uint32_t NewerSlot() const { return reference_; }
    std::uint32_t OlderSlot() const { return reference_ ^ 1; }

    static std::uint32_t ThreadProc(void* animation);
    std::uint32_t RunThread();
    bool IsThreadRunning() const;

    bool bottomUp_ = false;
    JVKFile file_;
    std::uint32_t openFlags_ = 0;
    JVKOPDecodeContext imageContext_{0x10000};
    std::unique_ptr<JVKOPDecoder> decoder_;
    bool soundOpened_ = false;
    // Read by the prefetch thread, which alone sets it.
    std::atomic<bool> soundDelivery_{false};
    // A block failed to decode: the blocks after it depend on it up to the next key block.
    bool soundBroken_ = false;
    JVKOPDecodeContext soundContext_{0x10000};
    std::unique_ptr<ZUBDecoder> soundDecoder_;
    std::uint32_t current_ = 0;
    bool atEnd_ = false;
    std::uint32_t reference_ = 0;
    std::int32_t pending_ = 0;  // bidirectional frames to take before the next reference; -1 lossless
    OwnedImage slots_[5];
    std::uint32_t slotFrames_[5] = {kNoFrameIndex, kNoFrameIndex, kNoFrameIndex, kNoFrameIndex,
                                    kNoFrameIndex};
    std::uint32_t slotCount_ = 0;

    std::unique_ptr<platform::Thread> thread_;
    std::uint32_t nextIndex_ = 0;
    std::uint32_t soundPosition_ = 0;
    std::uint32_t limit_ = 0;
    std::deque<Record> queue_;
    bool streamEnded_ = false;  // the prefetch thread has read the last record
    platform::Event notEmpty_{true, false};
    platform::Event notFull_{true, false};
    platform::Event threadStarted_{true, false};
    std::vector<KeyPoint> frameKeys_;
    std::vector<SoundKeyPoint> soundKeys_;
    // Guards the queue and the key points.
    mutable platform::CriticalSection lock_;
};

extern const char* const kJVKMessageNoStream;
extern const char* const kJVKMessageDecoderFailed;
