/*
 * Shows an animation file one frame at a time from a few image slots. Open sets up the decoder,
 * the slots and a read-ahead queue; the seeks then go through SeekToNextFrame, which takes coded
 * records, has DecodeRecord turn them into images and sets current_ to the frame to show. Slots 0
 * and 1 alternate as older and newer reference, 2 takes bidirectional frames, 3 and 4 smoothed
 * copies of 0 and 1. Unless the file is lossless, a reference is decoded one step before being
 * shown. A prefetch thread reads records and handles sound but decodes no image.
 */
#include "codec/animation/animation_reader.h"

#include <algorithm>
#include <cstring>

#include "foundation/file/memory_file.h"
#include "platform/clock.h"
#include "platform/message_queue.h"

const char* const kJVKMessageNoStream = "ファイルヘッダを開けませんでした。";
const char* const kJVKMessageDecoderFailed = "デコーダーの初期化に失敗しました。";

namespace {

constexpr std::uint32_t kDefaultQueueLimit = 30;
// Must equal the constant of the same name in animation_reader_stream.cpp: RunThread skips codes
// it does not know, and Close would then wait forever.
constexpr std::uint32_t kMessageEnd = platform::kMessageUser + 2;

}  // namespace

JVKAnimation::JVKAnimation() = default;

// Virtual calls from a destructor do not reach overrides, so a derived class with its own
// CloseSoundOutput has to call Close in its own destructor.
JVKAnimation::~JVKAnimation() {
    Close();
}

OwnedImage JVKAnimation::CreateImageBuffer(std::uint32_t formatType, std::int32_t width, std::int32_t height,
                                           std::uint32_t bitsPerPixel) {
    return OwnedImage(ImageCreateBuffer(formatType, width, height, bitsPerPixel, 0));
}

std::unique_ptr<JVKOPDecoder> JVKAnimation::CreateImageDecoder() {
    return std::make_unique<JVKOPDecoder>();
}

TZKError JVKAnimation::Open(TZKFileObject* file, std::int32_t prefetch, std::uint32_t openFlags) {
    Close();
    if (file_.Open(file, kJVKOpenStream) != nullptr || (file_.flags & kJVKHasImageInfo) == 0) {
        file_.Close();
        return kJVKMessageNoStream;
    }
    const JVKImageInfo& info = file_.imageInfo;
    decoder_ = CreateImageDecoder();
    if (decoder_ == nullptr || !IsImageSizeAllowed(info.width, info.height) ||
        decoder_->Initialize(&info) != 0) {
        Close();
        return kJVKMessageDecoderFailed;
    }
    if ((file_.flags & kJVKHasSoundInfo) != 0) {
        // Sound that cannot be decoded leaves the frames to play silent.
        soundDecoder_ = CreateSoundDecoder();
        const JVKSoundInfo& sound = file_.soundInfo;
        soundOpened_ = soundDecoder_ != nullptr && soundDecoder_->Initialize(sound) == 0 &&
                       OpenSoundOutput(sound.channelCount, sound.samplesPerSecond, sound.bitsPerSample);
    }
    openFlags_ = openFlags;
    bottomUp_ = (openFlags & kDecodeRowOrder) != 0;
    const std::int32_t height = info.height < 0 ? -info.height : info.height;
    const std::uint32_t bits = info.bitsPerPixel == 24 ? 32 : info.bitsPerPixel;
    // Lossless files hold no kind 2 records and get no smoothed copies, so the two alternating
    // references are enough.
    slotCount_ = IsLossless() ? 2 : 5;
    for (std::uint32_t i = 0; i < slotCount_; ++i) {
        slots_[i] = CreateImageBuffer(info.formatType, info.width, height, bits);
        slotFrames_[i] = kNoFrameIndex;
        if (slots_[i] == nullptr) {
            Close();
            return MakeErrorCode(kErrorCodeGeneral);
        }
    }
    // Widened to 64 bits before the sign change, since -2147483648 has no positive counterpart in
    // 32 bits.
    limit_ = prefetch == 0
                 ? kDefaultQueueLimit
                 : static_cast<std::uint32_t>(prefetch > 0 ? prefetch : -static_cast<std::int64_t>(prefetch));
    current_ = reference_ = 0;
    pending_ = IsLossless() ? -1 : 0;
    nextIndex_ = soundPosition_ = 0;
    streamEnded_ = false;
    notEmpty_.Reset();
    notFull_.Reset();
    threadStarted_.Reset();
    if (prefetch > 0) {
        thread_.reset(platform::Thread::Start(&JVKAnimation::ThreadProc, this, 0));
        if (thread_ == nullptr) {
            Close();
            return MakeErrorCode(kErrorCodeGeneral);
        }
        // Waiting on the thread's end as well keeps Open from hanging if the thread stops before
        // it signals its start.
        platform::Event* const waits[] = {&threadStarted_, thread_->Ended()};
        platform::WaitForAnyEvent(waits, 2, platform::kInfinite);
        // Give the thread a moment to fill the queue before the first frame is wanted.
        for (int waited = 0; waited < 500; ++waited) {
            {
                platform::CriticalSectionGuard guard(lock_);
                if (queue_.size() >= limit_ || streamEnded_) break;
            }
            platform::Sleep(1);
        }
    } else {
        // Has to come before the first read, while the file still stands in front of frame 0.
        AddKeyPoint(0);
        FillQueue();
    }
    if (SeekToBegin() != 0) {
        Close();
        return MakeErrorCode(kErrorCodeGeneral);
    }
    return nullptr;
}

void JVKAnimation::Close() {
    // The thread goes first: it uses the file, the queue and the sound decoder, all torn down
    // below without the lock.
    if (thread_ != nullptr) {
        platform::PostThreadMessage(thread_->Id(), 0, kMessageEnd, 0, 0);
        thread_->Ended()->Wait(platform::kInfinite);
        thread_.reset();
    }
    queue_.clear();
    frameKeys_.clear();
    soundKeys_.clear();
    for (OwnedImage& slot : slots_) slot.reset();
    std::fill(std::begin(slotFrames_), std::end(slotFrames_), kNoFrameIndex);
    slotCount_ = 0;
    if (decoder_ != nullptr) decoder_->Release();
    decoder_.reset();
    if (soundOpened_) CloseSoundOutput();
    soundOpened_ = soundBroken_ = false;
    soundDelivery_.store(false);
    if (soundDecoder_ != nullptr) soundDecoder_->Release();
    soundDecoder_.reset();
    file_.Close();
}

// Decodes one record into the slot its kind calls for and notes the frame index there. A palette
// record only changes slot palettes, cut to the entries they have room for. Records must arrive in
// the order TakeNextRecord gives, since the references are whatever slots 0 and 1 hold now.
void JVKAnimation::DecodeRecord(const FrameRecord& record, std::uint32_t callFlags) {
    if (record.kind < 0) {
        // A palette reaches every slot.
        ImageBufferInfo* first = slots_[0].get();
        if (first->palette == nullptr) return;
        const std::uint32_t bytes = std::min(record.length, 4 * first->paletteCount);
        std::memcpy(first->palette, record.data.Get(), bytes);
        for (std::uint32_t i = 1; i < slotCount_; ++i)
            if (slots_[i]->palette != nullptr)
                std::memcpy(slots_[i]->palette, first->palette,
                            4 * std::min(first->paletteCount, slots_[i]->paletteCount));
        return;
    }
    std::uint32_t flags = bottomUp_ ? kDecodeRowOrder : callFlags;
    std::uint32_t target = 0;
    std::uint32_t smoothing = 0;
    if (record.kind == 2) {
        decoder_->SetReferenceImages(slots_[OlderSlot()].get(), slots_[NewerSlot()].get());
        target = smoothing = 2;
        flags |= kDecodeDifference;
    } else {
        if (record.kind == 1) {
            decoder_->SetReferenceImages(slots_[NewerSlot()].get(), nullptr);
            flags |= kDecodeDifference;
        } else {
            decoder_->SetReferenceImages(nullptr, nullptr);
            openFlags_ &= ~kDecodeDifference;
        }
        // The older reference is overwritten and becomes the newer one, so the references had to
        // be set before this flip. With reference_ 0, a forward frame predicts from slot 0, goes
        // to slot 1 and is smoothed into slot 4.
        reference_ = OlderSlot();
        target = reference_;
        smoothing = target + 3;
    }
    const bool smoothed = smoothing < slotCount_ && smoothing != target;
    decoder_->SetSmoothingTarget(smoothed ? slots_[smoothing].get() : nullptr);
    VMemoryFile input;
    input.Open(record.data.Get(), record.length);
    imageContext_.SetInputFile(&input);
    imageContext_.ResetInputBuffer();
    const std::int32_t result =
        decoder_->DecodeImage(slots_[target].get(), &imageContext_, flags | openFlags_);
    // The context outlives the local input, so it must not keep pointing at it.
    imageContext_.SetInputFile(nullptr);
    // Fast decoding, once switched on by a skip, lasts through the difference frames that follow
    // and ends after a key frame.
    if (record.kind == 0) openFlags_ &= ~kDecodeFastLossy;
    slotFrames_[target] = record.frameIndex;
    if (smoothed)
        slotFrames_[smoothing] =
            result == 0 && decoder_->SmoothedIntoTarget() ? record.frameIndex : kNoFrameIndex;
}

JVKAnimation::Record JVKAnimation::TakeNextFrame() {
    for (;;) {
        Record record = TakeNextRecord();
        if (record == nullptr || record->kind >= 0) return record;
        DecodeRecord(*record, 0);
    }
}

// Takes skip frames plus a target and decodes just those the result depends on. In a lossless file
// the target itself is shown, so a key frame target makes the kept frames needless. Otherwise a
// reference target brings up the reference before it, so the kept frames still matter.
std::int32_t JVKAnimation::SeekToNextFrame(std::uint32_t skip) {
    if (decoder_ == nullptr) return 1;
    std::vector<Record> kept;
    for (std::uint32_t i = 0; i < skip; ++i) {
        Record record = TakeNextFrame();
        if (record == nullptr) break;
        // Bidirectional frames are never a reference: one that is skipped is not needed.
        if (record->kind != 2) kept.push_back(std::move(record));
    }
    Record target = TakeNextFrame();
    std::size_t first = 0;
    if (pending_ == -1 && target != nullptr && target->kind == 0) {
        first = kept.size();
    } else {
        // Decoding starts at the last key frame kept: with kinds 1, 1, 0, 1 key is 2 and the first
        // two are dropped. Without a key frame, first stays 0 and all are decoded.
        std::size_t key = kept.size();
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (kept[i]->kind == 0) key = i;
        if (key < kept.size()) {
            first = key;
            const bool lastBeforeBidirectional =
                key + 1 == kept.size() && target != nullptr && target->kind == 2;
            if (pending_ != -1 && !lastBeforeBidirectional) {
                DecodeRecord(*kept[key], kDecodeFastLossy);
                first = key + 1;
            }
        }
    }
    for (std::size_t i = first; i < kept.size(); ++i) {
        openFlags_ |= kDecodeFastLossy;
        DecodeRecord(*kept[i], 0);
    }
    atEnd_ = target == nullptr;
    if (atEnd_) {
        // The end of the stream: the newest reference, the last frame, is shown. Its own index
        // is kept, since a header whose count differs from the frames stored must not rename it.
        current_ = slotFrames_[NewerSlot()];
        return 0;
    }
    if (skip > 0) openFlags_ |= kDecodeFastLossy;
    DecodeRecord(*target, 0);
    if (pending_ == -1)
        current_ = slotFrames_[NewerSlot()];
    else if (target->kind == 2)
        current_ = slotFrames_[2];
    else
        current_ = slotFrames_[OlderSlot()];
    return 0;
}

// Goes forward by skipping while the index lies in the current key interval, otherwise restarts at
// the key frame before it. With interval 15 and current_ 20, index 40 gives key 30: the first call
// shows frame 30, the second skips 9 and shows 40.
std::int32_t JVKAnimation::SeekToFrame(std::uint32_t index) {
    if (decoder_ == nullptr) return 1;
    if (index == current_) return 0;
    const std::uint32_t interval = file_.fileHeader.keyFrameInterval;
    if (index > current_ && (interval == 0 || index / interval == current_ / interval))
        return SeekToNextFrame(index - current_ - 1);
    const std::uint32_t key = interval != 0 ? interval * (index / interval) : 0;
    if (Reposition(key) != 0) return 1;
    SeekToNextFrame(0);
    if (key < index) SeekToNextFrame(index - key - 1);
    return 0;
}

std::int32_t JVKAnimation::SeekToBegin() {
    if (decoder_ == nullptr) return 1;
    if (Reposition(0) != 0) return 1;
    if (thread_ == nullptr) FillQueue();
    return SeekToNextFrame(0);
}

std::uint32_t JVKAnimation::GetSkipFrameCount(std::uint32_t time) {
    const std::uint32_t due = TimeToFrameIndex(time);
    if (current_ >= due) return 0;
    const std::uint32_t behind = due - current_;
    const std::uint32_t pending = pending_ < 0 ? 0 : static_cast<std::uint32_t>(pending_);
    if (behind == pending) return pending;
    // Lands exactly on the due frame: with current_ 10, due 12 and pending 3, skipping 1 shows
    // frame 12.
    if (behind < pending) return behind - 1;
    platform::CriticalSectionGuard guard(lock_);
    const std::size_t examined = std::min<std::size_t>(behind, queue_.size());
    std::size_t key = examined;
    for (std::size_t i = 0; i < examined; ++i)
        if (queue_[i]->kind == 0) key = i;
    // With no key frame in reach only the waiting bidirectional frames can go, since later frames
    // do not depend on them.
    if (key == examined) return pending;
    // Palettes are left out because SeekToNextFrame counts frames: kinds 1, -1, 1, 0 give key 3
    // but 2 frames.
    std::uint32_t frames = 0;
    for (std::size_t i = 0; i < key; ++i)
        if (queue_[i]->kind >= 0) ++frames;
    return frames;
}

// The image stays owned by its slot; later decodes overwrite it and Close frees it.
const ImageBufferInfo* JVKAnimation::GetCurrentFrameImage() const {
    // A smoothed copy is what is shown when the decoder made one.
    for (const std::uint32_t slot : {3u, 4u, 2u, 0u, 1u})
        if (slot < slotCount_ && slotFrames_[slot] == current_) return slots_[slot].get();
    return nullptr;
}

const std::uint32_t* JVKAnimation::GetCurrentPalette() const {
    return slotCount_ != 0 ? slots_[NewerSlot()]->palette : nullptr;
}

bool JVKAnimation::IsKeyFrameIndex(std::uint32_t index) const {
    const std::uint32_t interval = file_.fileHeader.keyFrameInterval;
    return interval != 0 ? index % interval == 0 : index == 0;
}

// The product is formed in 64 bits: index 50000 times 100000 ms already exceeds 32 bits.
std::uint32_t JVKAnimation::FrameIndexToTime(std::uint32_t index) const {
    const std::uint32_t count = file_.fileHeader.frameCount;
    if (count == 0) return 0;
    return static_cast<std::uint32_t>(std::uint64_t{index} * file_.fileHeader.totalTime / count);
}

// Rounds down like FrameIndexToTime, so the two are not exact inverses: with 3 frames in 100 ms,
// frame 1 starts at 33, and 33 gives frame 0. Times past the total are not clamped.
std::uint32_t JVKAnimation::TimeToFrameIndex(std::uint32_t time) const {
    const std::uint32_t total = file_.fileHeader.totalTime;
    if (total == 0) return 0;
    return static_cast<std::uint32_t>(std::uint64_t{time} * file_.fileHeader.frameCount / total);
}
