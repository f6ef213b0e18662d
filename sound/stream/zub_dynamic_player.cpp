/*
 * Turns a file's sound records into decoded PCM blocks: a reader thread fills a bounded queue with
 * coded blocks, and the consumer's calls take them from the front and decode them. Without a
 * thread the same reading runs inside the consumer's calls. The decoder carries state from block
 * to block, so a seek goes back to a key block and decodes and drops what lies between it and the
 * target. Reader and consumer meet at the queue, its three events and the thread's messages, and
 * Close ends the thread before it frees what they share.
 */
#include "sound/stream/zub_dynamic_player.h"

#include "foundation/system/task_record.h"
#include "platform/message_queue.h"

namespace {

constexpr std::uint32_t kInputBufferSize = 64 * 1024;
constexpr std::int32_t kThreadQueue = 8;
// TakeQueuedBlock also refills up to this count, so it must not exceed the limit that Open sets
// for a player without a thread.
constexpr std::int32_t kThreadlessQueue = 2;
// No coded block is larger than this: a larger record is corrupt.
constexpr std::uint64_t kMaxRecordBytes = 64u << 20;

}  // namespace

ZUBDynamicPlayer::~ZUBDynamicPlayer() {
    Close();
}

ZUBDecoder* ZUBDynamicPlayer::CreateDecoder() {
    return new ZUBDecoder;
}

// Ownership passes to the caller as a raw pointer, which DeleteBlock wraps again to free it. A
// subclass that replaces one of the two must replace the other to match.
std::uint8_t* ZUBDynamicPlayer::AllocateBlock(std::uint32_t bytes) {
    return AllocateSoundMemory(bytes).release();
}

// Must accept null, because DiscardDecoded passes on whatever Decode returned, including the null
// of a block that failed.
void ZUBDynamicPlayer::DeleteBlock(std::uint8_t* block) {
    SoundMemory release(block);
}

// Sets up the file, the decoder, the context and the events before the thread, because the reader
// uses the file and the events as soon as it starts. The early failures undo by hand what is open
// so far; from the thread's start on, Close does it.
TZKError ZUBDynamicPlayer::Open(TZKFileObject* file, std::int32_t queueLength) {
    Close();
    if (file_.Open(file, kJVKOpenStream) != nullptr) {
        TraceMessage("[ZUBDynamicPlayer::Open] ファイルを開けませんでした。\n");
        return kMessagePlayerFileOpen;
    }
    if ((file_.flags & kJVKHasSoundInfo) == 0) {
        TraceMessage("[ZUBDynamicPlayer::Open] 音声情報がありません。\n");
        file_.Close();
        return kMessagePlayerNoSound;
    }
    decoder_.reset(CreateDecoder());
    if (!decoder_ || decoder_->Initialize(file_.soundInfo) != 0) {
        TraceMessage("[ZUBDynamicPlayer::Open] ZUB デコーダの初期化に失敗しました。\n");
        decoder_.reset();
        file_.Close();
        return kMessagePlayerDecoder;
    }
    context_ = std::make_unique<JVKOPDecodeContext>(kInputBufferSize);
    queueLimit_ = queueLength == kDefaultQueue ? kThreadQueue
                  : queueLength < 0            ? kThreadlessQueue
                                               : static_cast<std::uint32_t>(queueLength);
    // Close empties the queue without touching the events, so a reopened player may still have
    // full_ set from its last use. The wait below would then end before a block was queued.
    full_.Reset();
    notEmpty_.Reset();
    notFull_.Set();
    position_ = 0;
    // With no thread one block is read here, so that the first seek finds the queue filled. A
    // missing block is no error on this path.
    if (queueLength == kNoThread) {
        if (std::unique_ptr<ZUBStreamBlock> block = ReadStreamBlock(&position_)) {
            position_ = block->firstSample + block->header.sampleCount;
            QueueBlock(&block);
        }
        return nullptr;
    }
    thread_.reset(platform::Thread::Start(&ZUBDynamicPlayer::ThreadEntry, this, 0));
    if (!thread_) {
        Close();
        return MakeErrorCode(kErrorCodeGeneral);
    }
    // Open returns once the queue is full, so playing starts with a reserve. A short sound fills
    // it too, because the stream wraps: three blocks and a limit of 8 give 0 1 2 0 1 2 0 1. If the
    // thread ends first, there was no readable block to go on with.
    platform::Event* events[] = {&full_, thread_->Ended()};
    if (platform::WaitForAnyEvent(events, 2, platform::kInfinite) != 0) {
        Close();
        return MakeErrorCode(kErrorCodeGeneral);
    }
    return nullptr;
}

// Also serves a player that is closed or half opened, so Open and the destructor call it without a
// check.
void ZUBDynamicPlayer::Close() {
    if (thread_) {
        // The thread wakes for its messages in every wait, so it ends at once; when it has no
        // queue any more it has ended already.
        platform::PostThreadMessage(thread_->Id(), 0, kMessageQuit, 0, 0);
        thread_->Ended()->Wait(platform::kInfinite);
        thread_.reset();
    }
    // Taken after the thread has ended: the reader needs the same lock to queue a block, and
    // waiting for it with the lock held could hang both.
    platform::CriticalSectionGuard guard(lock_);
    queue_.clear();
    held_.reset();
    keyPoints_.clear();
    if (decoder_) decoder_->Release();
    decoder_.reset();
    context_.reset();
    file_.Close();
}

std::uint32_t ZUBDynamicPlayer::ThreadEntry(void* player) {
    // The message queue must exist before a message is posted to this thread. Open returns after
    // blocks were queued, so it is there by the time SeekToSample posts.
    platform::CreateMessageQueue();
    zrmInitializeTask();
    static_cast<ZUBDynamicPlayer*>(player)->ReadAhead();
    zrmCloseTask();
    return 0;
}

// Keeps one block in hand beyond the queue and waits for room or a message. The loop ends on a
// quit message or when no block can be read; the thread's end then wakes a consumer that is
// waiting for a block.
void ZUBDynamicPlayer::ReadAhead() {
    position_ = 0;
    held_ = ReadStreamBlock(&position_);
    while (held_) {
        platform::Event* events[] = {&notFull_};
        const int woken = platform::WaitForEventsOrMessage(events, 1, platform::kInfinite);
        if (woken == 0 && held_) {
            // Worked out first, because QueueBlock empties held_ when it takes the block. A block
            // at 4800 with 1200 samples moves position_ to 6000; if the queue refuses it, both
            // held_ and position_ stay for the next round.
            const std::uint32_t next = held_->firstSample + held_->header.sampleCount;
            if (QueueBlock(&held_)) position_ = next;
        }
        platform::Message message;
        // Messages are handled after either kind of wake-up and before the next record is read, so
        // a seek decides where that read starts.
        while (platform::PeekMessage(&message, {}, true)) {
            if (message.code == kMessageQuit || message.code == platform::kMessageQuit) {
                held_.reset();
                return;
            }
            if (message.code != kMessageSeek) continue;
            if (held_) {
                // The block read ahead is given back: it is read again when it comes.
                file_.SeekLarge(static_cast<std::int64_t>(held_->recordPosition), kSeekBegin);
                position_ = held_->firstSample;
                held_.reset();
            }
            SeekStream(static_cast<std::uint32_t>(message.wParam));
            // The event lives on the stack of SeekToSample, which may return as soon as it is set,
            // so it must not be touched after this.
            reinterpret_cast<platform::Event*>(message.lParam)->Set();
        }
        if (!held_) held_ = ReadStreamBlock(&position_);
    }
}

bool ZUBDynamicPlayer::EnterRecordAt(std::uint64_t recordPosition) {
    file_.SeekLarge(static_cast<std::int64_t>(recordPosition), kSeekBegin);
    return file_.DescendRecord("SoundStm") == 0;
}

// Leaves *position at the block's first sample; the caller adds the sample count once it has
// accepted the block.
std::unique_ptr<ZUBStreamBlock> ZUBDynamicPlayer::ReadStreamBlock(std::uint32_t* position) {
    // Noted before the record is entered, so that a later seek to this place can enter the same
    // record again.
    std::uint64_t recordPosition = file_.GetLargePosition();
    if (file_.DescendRecord("SoundStm") != 0) {
        // At position 0 no samples have been counted, so there is no length to record and no
        // earlier block to return to.
        if (*position == 0) return nullptr;
        // The end of the sound: its length closes the key points, and the stream starts again.
        AddKeyPoint(*position, recordPosition);
        *position = 0;
        recordPosition = 0;
        if (!EnterRecordAt(0)) return nullptr;
    }
    const std::uint64_t length = file_.GetLargeLength();
    auto block = std::make_unique<ZUBStreamBlock>();
    std::uint8_t header[kZUBBlockHeaderSize];
    // Checked before the subtraction, which would wrap for a record shorter than the header, and
    // before the length is used for an allocation.
    const bool sized = block && length >= kZUBBlockHeaderSize && length <= kMaxRecordBytes;
    const auto coded = static_cast<std::uint32_t>(sized ? length - kZUBBlockHeaderSize : 0);
    bool whole = sized && file_.Read(header, kZUBBlockHeaderSize) == kZUBBlockHeaderSize;
    // A record that holds just the header counts as whole and leaves the data null.
    if (whole && coded != 0) {
        block->data = AllocateSoundMemory(coded);
        whole = block->data && file_.Read(block->data.get(), coded) == coded;
    }
    // Done before the failure check, so the record is left whether or not its bytes could be read.
    file_.AscendRecord();
    if (!whole) return nullptr;
    block->file.Open(block->data.get(), coded);
    block->header = DecodeZUBBlockHeader(header);
    block->firstSample = *position;
    block->recordPosition = recordPosition;
    if (block->header.key) AddKeyPoint(*position, recordPosition);
    return block;
}

// Appending just larger samples keeps the points sorted, which FindKeyPoint and SeekStream rely
// on. When the stream loops, its key blocks come by again and are dropped here. The end is stored
// as a point as well: a sound of 10000 samples gets one at 10000, which lets FindKeyPoint answer
// for the last stretch.
void ZUBDynamicPlayer::AddKeyPoint(std::uint32_t sample, std::uint64_t recordPosition) {
    platform::CriticalSectionGuard guard(lock_);
    if (keyPoints_.empty() || sample > keyPoints_.back().sample)
        keyPoints_.push_back({sample, recordPosition});
}

bool ZUBDynamicPlayer::FindKeyPoint(std::uint32_t sample, ZUBKeyPoint* point) {
    platform::CriticalSectionGuard guard(lock_);
    for (std::size_t i = 0; i < keyPoints_.size(); ++i) {
        if (keyPoints_[i].sample == sample) {
            *point = keyPoints_[i];
            return true;
        }
        // With points at 0 and 4800, sample 3000 gives the point at 0. Sample 6000 gives false,
        // since a nearer key block may lie in records not seen yet.
        if (keyPoints_[i].sample > sample) {
            if (i == 0) return false;
            *point = keyPoints_[i - 1];
            return true;
        }
    }
    return false;
}

// The caller holds the lock, so the events agree with the queue. With a limit of 8, seven blocks
// set both notEmpty_ and notFull_, while the eighth resets notFull_ and sets full_.
void ZUBDynamicPlayer::UpdateEvents() {
    const std::size_t count = queue_.size();
    if (count == 0) {
        notEmpty_.Reset();
    } else {
        notEmpty_.Set();
    }
    if (count >= queueLimit_) {
        notFull_.Reset();
        full_.Set();
    } else {
        notFull_.Set();
        full_.Reset();
    }
}

bool ZUBDynamicPlayer::QueueBlock(std::unique_ptr<ZUBStreamBlock>* block) {
    platform::CriticalSectionGuard guard(lock_);
    if (queue_.size() >= queueLimit_) return false;
    queue_.push_back(std::move(*block));
    UpdateEvents();
    return true;
}

std::unique_ptr<ZUBStreamBlock> ZUBDynamicPlayer::TakeQueuedBlock() {
    if (thread_) {
        // The thread's end is waited for as well; otherwise a reader that stopped at an unreadable
        // record would leave the consumer asleep.
        platform::Event* events[] = {&notEmpty_, thread_->Ended()};
        if (platform::WaitForAnyEvent(events, 2, platform::kInfinite) != 0) return nullptr;
    } else {
        // With no thread nothing else changes the queue, so its size is read outside the lock. A
        // failed read just ends the refill, and what is already queued is still delivered.
        while (queue_.size() < kThreadlessQueue) {
            std::unique_ptr<ZUBStreamBlock> block = ReadStreamBlock(&position_);
            if (!block) break;
            position_ = block->firstSample + block->header.sampleCount;
            if (!QueueBlock(&block)) break;
        }
    }
    platform::CriticalSectionGuard guard(lock_);
    if (queue_.empty()) return nullptr;
    std::unique_ptr<ZUBStreamBlock> block = std::move(queue_.front());
    queue_.pop_front();
    UpdateEvents();
    return block;
}

std::uint8_t* ZUBDynamicPlayer::Decode(ZUBStreamBlock* block, std::uint32_t* length) {
    // Comparing with the samples left avoids a sum that could overflow. With a total of 10000, a
    // block of 800 samples at 9600 is refused because 400 are left.
    const std::uint32_t total = GetTotalSampleCount();
    const std::uint32_t count = block->header.sampleCount;
    // A block never holds more than the samples left, nor more than any block may.
    if (count == 0 || count > kZUBMaxBlockSamples || block->firstSample > total ||
        count > total - block->firstSample)
        return nullptr;
    const std::uint32_t bytes = count * GetFrameBytes();
    std::uint8_t* buffer = AllocateBlock(bytes);
    if (buffer == nullptr) return nullptr;
    context_->SetInputFile(&block->file);
    if (decoder_->DecodeSound(context_.get(), block->header, buffer) != 0) {
        DeleteBlock(buffer);
        return nullptr;
    }
    *length = bytes;
    return buffer;
}

// The decoding is done for its effect on the decoder, which the next block builds on. A block that
// fails is passed over without a report.
void ZUBDynamicPlayer::DiscardDecoded(ZUBStreamBlock* block) {
    std::uint32_t length = 0;
    DeleteBlock(Decode(block, &length));
}

// Tries the queued blocks first, then a known key point, then a walk over further records. When it
// gives up, SeekToSample notices because the queue is empty or its front block does not contain
// the sample.
void ZUBDynamicPlayer::SeekStream(std::uint32_t sample) {
    {
        platform::CriticalSectionGuard guard(lock_);
        // The queue's size stands for "not found". With key blocks at 0 and 3 and the target at 4,
        // key ends as 3: blocks 0 to 2 are erased, block 3 is decoded and dropped, and block 4 is
        // left in front. Without a key block up to the target the queue cannot serve.
        std::size_t target = queue_.size(), key = queue_.size();
        for (std::size_t i = 0; i < queue_.size(); ++i) {
            if (queue_[i]->header.key) key = i;
            if (queue_[i]->Contains(sample)) {
                target = i;
                break;
            }
        }
        if (target < queue_.size() && key <= target) {
            // The queued blocks serve: the decoder is primed from the key block.
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(key));
            for (std::size_t i = key; i < target; ++i) {
                DiscardDecoded(queue_.front().get());
                queue_.pop_front();
            }
            UpdateEvents();
            return;
        }
        queue_.clear();
        UpdateEvents();
    }
    ZUBKeyPoint point;
    if (!FindKeyPoint(sample, &point)) {
        // Walk the records beyond the known key points, reading only their headers.
        std::uint32_t position = position_;
        {
            platform::CriticalSectionGuard guard(lock_);
            if (!keyPoints_.empty()) {
                // Restarting at the last known point costs nothing extra in the list, as
                // AddKeyPoint ignores a point it already has.
                position = keyPoints_.back().sample;
                file_.SeekLarge(static_cast<std::int64_t>(keyPoints_.back().recordPosition), kSeekBegin);
            }
        }
        for (;;) {
            const std::uint64_t recordPosition = file_.GetLargePosition();
            if (file_.DescendRecord("SoundStm") != 0) return;
            std::uint8_t bytes[kZUBBlockHeaderSize];
            const bool read = file_.Read(bytes, kZUBBlockHeaderSize) == kZUBBlockHeaderSize;
            file_.AscendRecord();
            if (!read) return;
            const ZUBBlockHeader header = DecodeZUBBlockHeader(bytes);
            if (header.key) AddKeyPoint(position, recordPosition);
            // Added in 64 bits so the sum cannot wrap. For sample 7000 and blocks of 1200 from
            // 4800, the walk passes 4800 and stops at 6000, whose end is 7200.
            if (std::uint64_t{sample} < std::uint64_t{position} + header.sampleCount) break;
            // A sound cannot be longer than its count says.
            if (header.sampleCount == 0 ||
                position + std::uint64_t{header.sampleCount} > GetTotalSampleCount())
                return;
            position += header.sampleCount;
        }
        platform::CriticalSectionGuard guard(lock_);
        // FindKeyPoint could still refuse, as it wants a point above the sample. The walk has
        // covered the records up to the sample, so the last point not above it is the nearest.
        std::size_t i = keyPoints_.size();
        while (i > 0 && keyPoints_[i - 1].sample > sample) --i;
        if (i == 0) return;
        point = keyPoints_[i - 1];
    }
    file_.SeekLarge(static_cast<std::int64_t>(point.recordPosition), kSeekBegin);
    position_ = point.sample;
    for (;;) {
        const std::uint32_t expected = position_;
        std::unique_ptr<ZUBStreamBlock> block = ReadStreamBlock(&position_);
        // A block from the stream's start again means the sample lies beyond the sound.
        if (!block || block->firstSample != expected || block->header.sampleCount == 0) return;
        position_ = block->firstSample + block->header.sampleCount;
        if (block->Contains(sample)) {
            // Queued undecoded: the consumer decodes it next, with the decoder standing right
            // before it.
            QueueBlock(&block);
            return;
        }
        DiscardDecoded(block.get());
    }
}

std::uint8_t* ZUBDynamicPlayer::SeekToSample(std::uint32_t sample, std::uint32_t* length,
                                             std::uint32_t* offset) {
    if (!IsOpen()) return nullptr;
    if (thread_) {
        platform::Event done(true, false);
        if (!platform::PostThreadMessage(thread_->Id(), 0, kMessageSeek, sample,
                                         reinterpret_cast<std::intptr_t>(&done)))
            return nullptr;
        // A thread that has ended will not set the event, so its end must release this wait too.
        platform::Event* events[] = {&done, thread_->Ended()};
        if (platform::WaitForAnyEvent(events, 2, platform::kInfinite) != 0) return nullptr;
    } else {
        SeekStream(sample);
    }
    std::unique_ptr<ZUBStreamBlock> block;
    {
        platform::CriticalSectionGuard guard(lock_);
        if (queue_.empty()) return nullptr;
        block = std::move(queue_.front());
        queue_.pop_front();
        UpdateEvents();
    }
    // After a seek that found nothing, the reader goes on reading ahead, so the front block may be
    // an unrelated one.
    if (!block->Contains(sample)) return nullptr;
    std::uint8_t* buffer = Decode(block.get(), length);
    // Sample 5000 in a block that starts at 4800, with 4 bytes per frame, lies at byte 800.
    if (buffer != nullptr) *offset = (sample - block->firstSample) * GetFrameBytes();
    return buffer;
}

// The block leaves the queue before it is decoded, so one that fails is not offered again and the
// next call goes on to the following block.
std::uint8_t* ZUBDynamicPlayer::GetNextBlock(std::uint32_t* length) {
    if (!IsOpen()) return nullptr;
    std::unique_ptr<ZUBStreamBlock> block = TakeQueuedBlock();
    if (!block) return nullptr;
    return Decode(block.get(), length);
}

// Looks at the front block without taking it. False can also mean that nothing could be read, so
// the caller must still check GetNextBlock for null.
bool ZUBDynamicPlayer::WaitForBlock() {
    if (!IsOpen()) return false;
    if (thread_) {
        platform::Event* events[] = {&notEmpty_, thread_->Ended()};
        if (platform::WaitForAnyEvent(events, 2, platform::kInfinite) != 0) return false;
    } else if (queue_.empty()) {
        if (std::unique_ptr<ZUBStreamBlock> block = ReadStreamBlock(&position_)) {
            position_ = block->firstSample + block->header.sampleCount;
            QueueBlock(&block);
        }
    }
    platform::CriticalSectionGuard guard(lock_);
    return !queue_.empty() && queue_.front()->firstSample == 0;
}
