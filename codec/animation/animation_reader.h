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

    bool IsLossless() const { return file_.imageInfo.transformation == kJVKLossless; }
    // The next frame or palette record of the stream, or null at its end.
    Record ReadNextFrameRecord();
    void AddKeyPoint(std::uint32_t frameIndex);
    const KeyPoint* FindKeyPoint(std::uint32_t frameIndex) const;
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
    // Guards the queue and the key points.
    mutable platform::CriticalSection lock_;
};

extern const char* const kJVKMessageNoStream;
extern const char* const kJVKMessageDecoderFailed;
