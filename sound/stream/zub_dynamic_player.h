// Delivers the sound of an image/animation file as decoded PCM, block by block. A read-ahead
// thread reads the "SoundStm" records into a bounded queue; the consumer decodes the queued blocks
// on its own thread. The player remembers the key blocks it has seen, so that a seek starts
// decoding at the nearest key block before the target. The stream never ends: after the last
// record it starts again at the first, so looping consumers simply keep reading.
//
// Threads: the read-ahead thread alone uses the file while it runs; the consumer alone uses the
// decoder and its context, except during a seek, which the thread performs while the consumer
// waits for it. The lock guards the queue, its events and the key points.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "codec/context/decode_context.h"
#include "codec/file/jvk_file.h"
#include "foundation/core/error.h"
#include "foundation/object/object.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "sound/codec/zub_decoder.h"
#include "sound/stream/zub_stream_block.h"

inline constexpr const char kMessagePlayerFileOpen[] = "JVK ファイルを開けませんでした。";
inline constexpr const char kMessagePlayerNoSound[] = "ファイルに音声情報が含まれていません。";
inline constexpr const char kMessagePlayerDecoder[] = "ZUB デコーダの初期化に失敗しました。";

class ZUBDynamicPlayer : public TZKObject {
    TZK_DECLARE_CLASS(ZUBDynamicPlayer, TZKObject)
public:
    // Queue lengths of Open: 0 the default (8 blocks and a thread), -1 no thread (2 blocks).
    static constexpr std::int32_t kDefaultQueue = 0;
    static constexpr std::int32_t kNoThread = -1;
    // Thread messages: a seek (wParam the sample, lParam the event to set) and the end.
    static constexpr std::uint32_t kMessageSeek = 0x400;
    static constexpr std::uint32_t kMessageQuit = 0x401;

    ZUBDynamicPlayer() = default;
    ~ZUBDynamicPlayer() override;

    // Opens the file (not owned; it must outlive the player's use of it): null, a message, or 1
    // when the thread cannot start or the file holds no sound blocks.
    TZKError Open(TZKFileObject* file, std::int32_t queueLength);
    // Ends the thread and frees everything but the file.
    void Close();
    bool IsOpen() const { return decoder_ != nullptr; }

    // The decoded block that contains the sample (freed by the caller with DeleteBlock): its
    // length and the sample's byte offset in it; null when the sample lies beyond the sound or
    // the block does not decode.
    virtual std::uint8_t* SeekToSample(std::uint32_t sample, std::uint32_t* length, std::uint32_t* offset);
    // Waits for a queued block: true when it is the sound's first, that is, when the block
    // taken before was the sound's last. False when the thread has ended.
    virtual bool WaitForBlock();
    // The next block decoded (freed with DeleteBlock), or null.
    virtual std::uint8_t* GetNextBlock(std::uint32_t* length);
    virtual std::uint8_t* AllocateBlock(std::uint32_t bytes);
    virtual void DeleteBlock(std::uint8_t* block);
    virtual ZUBDecoder* CreateDecoder();

    JVKFile* GetJVKFile() { return &file_; }
    std::uint32_t GetChannelCount() const { return file_.soundInfo.channelCount; }
    std::uint32_t GetSamplesPerSec() const { return file_.soundInfo.samplesPerSecond; }
    std::uint32_t GetBitsPerSample() const { return file_.soundInfo.bitsPerSample; }
    std::uint32_t GetTotalSampleCount() const { return file_.soundInfo.sampleCount; }
    std::uint32_t GetFrameBytes() const { return GetChannelCount() * GetBitsPerSample() / 8; }

private:
    static std::uint32_t ThreadEntry(void* player);
    void ReadAhead();
    // Reads the next "SoundStm" record as the block at the position; at the end of the records
    // the stream starts again (position 0). Null when there is no block.
    std::unique_ptr<ZUBStreamBlock> ReadStreamBlock(std::uint32_t* position);
    // Moves the file to the record and enters it.
    bool EnterRecordAt(std::uint64_t recordPosition);
    // Appends a key point beyond every known one.
    void AddKeyPoint(std::uint32_t sample, std::uint64_t recordPosition);
    // The key point at the sample, else the last one below it when one above is known.
    bool FindKeyPoint(std::uint32_t sample, ZUBKeyPoint* point);
    // Positions the stream so that the block containing the sample is queued first, with the
    // decoder primed up to it (nothing queued when the sample lies beyond the sound).
    void SeekStream(std::uint32_t sample);
    // Decodes a block whose output is not wanted.
    void DiscardDecoded(ZUBStreamBlock* block);
    // Appends the block when the queue has room for it (the block is then taken): false when full.
    bool QueueBlock(std::unique_ptr<ZUBStreamBlock>* block);
    std::unique_ptr<ZUBStreamBlock> TakeQueuedBlock();
    // Decodes the block into a new buffer of its samples: null on failure.
    std::uint8_t* Decode(ZUBStreamBlock* block, std::uint32_t* length);
    void UpdateEvents();

    JVKFile file_;
    std::unique_ptr<JVKOPDecodeContext> context_;
    std::unique_ptr<ZUBDecoder> decoder_;
    std::unique_ptr<platform::Thread> thread_;
    platform::CriticalSection lock_;
    std::deque<std::unique_ptr<ZUBStreamBlock>> queue_;
    std::uint32_t queueLimit_ = 0;
    platform::Event full_{true, false};
    platform::Event notEmpty_{true, false};
    platform::Event notFull_{true, true};
    // The sample of the next block to read, and the block read but not yet queued.
    std::uint32_t position_ = 0;
    std::unique_ptr<ZUBStreamBlock> held_;
    std::vector<ZUBKeyPoint> keyPoints_;
};
