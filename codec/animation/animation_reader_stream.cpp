// The reader's side of the stream: frame records, key points, the queue and the prefetch thread.
#include <cstring>

#include "codec/animation/animation_reader.h"
#include "platform/message_queue.h"

namespace {

// Records not held in memory whole: no frame of an allowed image comes near this.
constexpr std::uint64_t kMaxFrameRecord = std::uint64_t{1} << 30;
// Records examined for one frame before the reader gives up.
constexpr std::uint32_t kRecordsPerFrame = 1024;

// Both seek messages carry a frame index in wParam and, in lParam, the address of the event
// AskThread waits on.
constexpr std::uint32_t kMessageSeek = platform::kMessageUser;
constexpr std::uint32_t kMessageSeekSound = platform::kMessageUser + 1;
constexpr std::uint32_t kMessageEnd = platform::kMessageUser + 2;

}  // namespace

// Call with the file just past the frame before frameIndex, so that a seek here also rereads
// palettes and sound stored between the two. The lock is entered again when the caller already
// holds it, as FillQueue does, so it must allow that.
void JVKAnimation::AddKeyPoint(std::uint32_t frameIndex) {
    platform::CriticalSectionGuard guard(lock_);
    if (FindKeyPoint(frameIndex) != nullptr) return;
    // Read in order, so the list stays sorted; a repeated pass over the stream adds nothing.
    if (!frameKeys_.empty() && frameKeys_.back().frameIndex > frameIndex) return;
    frameKeys_.push_back({frameIndex, soundPosition_, file_.GetLargePosition()});
}

// Binary search for an exact match. With points 0, 15, 30 and 45, a search for 20 stops at 30 and
// returns null. The pointer is good only until the next point is added, so hold the lock while
// using it.
const JVKAnimation::KeyPoint* JVKAnimation::FindKeyPoint(std::uint32_t frameIndex) const {
    std::size_t low = 0, high = frameKeys_.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (frameKeys_[middle].frameIndex < frameIndex)
            low = middle + 1;
        else
            high = middle;
    }
    return low < frameKeys_.size() && frameKeys_[low].frameIndex == frameIndex ? &frameKeys_[low] : nullptr;
}

// Sound blocks met on the way are handled here and unknown records passed over. Null means the
// end, a record that could not be read whole, or too many records without a frame.
JVKAnimation::Record JVKAnimation::ReadNextFrameRecord() {
    const bool lossless = IsLossless();
    const std::uint32_t interval = file_.fileHeader.keyFrameInterval;
    for (std::uint32_t examined = 0; examined < kRecordsPerFrame; ++examined) {
        const std::uint64_t recordPosition = file_.GetLargePosition();
        if (file_.DescendRecord(nullptr) != 0) return nullptr;
        const QPXRecordFrame* header = file_.GetCurrentRecord();
        const bool image = IsRecordTag(header, "ImageFrm");
        const bool difference = IsRecordTag(header, "DiffeFrm");
        const bool palette = IsRecordTag(header, "Palette ");
        if (image || difference || palette) {
            Record record = std::make_unique<FrameRecord>();
            std::memcpy(record->tag, header->tag, sizeof record->tag);
            const std::uint64_t length = header->length;
            bool whole = length <= kMaxFrameRecord;
            if (whole && length > 0) {
                record->length = static_cast<std::uint32_t>(length);
                whole = record->data.Reserve(record->length) &&
                        file_.Read(record->data.Get(), record->length) == record->length;
            }
            file_.AscendRecord();
            // A record that cannot be held ends the stream as a damaged file would.
            if (!whole) return nullptr;
            // A palette gets the index of the frame after it and does not advance the count.
            record->frameIndex = nextIndex_;
            if (palette) return record;
            record->kind = image ? 0 : 1;
            // Lossless files stay with kind 1, because kind 2 decodes into slot 2, which they do
            // not have.
            if (difference && !lossless && record->length >= 2 && (record->data[1] & 0x02) != 0)
                record->kind = 2;
            ++nextIndex_;
            // The count and the file are already past this record, so the point describes the next
            // frame: with interval 15, reading frame 14 adds the point for 15.
            if (nextIndex_ == 0 || interval == 1 || (interval != 0 && nextIndex_ % interval == 0))
                AddKeyPoint(nextIndex_);
            return record;
        }
        if (IsRecordTag(header, "SoundStm")) ReadSoundBlock(recordPosition, header->length, 0);
        file_.AscendRecord();
    }
    return nullptr;
}

// Call with the lock held after changing the queue. TakeNextRecord waits on notEmpty_ and
// RunThread on notFull_.
void JVKAnimation::UpdateQueueEvents() {
    if (queue_.empty())
        notEmpty_.Reset();
    else
        notEmpty_.Set();
    if (queue_.size() >= limit_)
        notFull_.Reset();
    else
        notFull_.Set();
}

void JVKAnimation::FillQueue() {
    platform::CriticalSectionGuard guard(lock_);
    while (queue_.size() < limit_) {
        Record record = ReadNextFrameRecord();
        // streamEnded_ is left alone: without a thread, TakeNextRecord learns of the end from its
        // own read.
        if (record == nullptr) break;
        queue_.push_back(std::move(record));
    }
    UpdateQueueEvents();
}

bool JVKAnimation::IsThreadRunning() const {
    return thread_ != nullptr && !thread_->Ended()->IsSet();
}

// Hands out records in decoding order. A bidirectional frame needs the reference after it, so that
// one is taken first: from frames 1 and 2 of kind 2 and frame 3 of kind 1, frame 3 comes out and
// pending_ becomes 2, then 1 and 2 follow. With pending_ at -1 the order is that of the stream.
JVKAnimation::Record JVKAnimation::TakeNextRecord() {
    for (;;) {
        lock_.Enter();
        if (thread_ == nullptr && queue_.size() < limit_) {
            if (Record more = ReadNextFrameRecord(); more != nullptr) queue_.push_back(std::move(more));
        }
        Record taken;
        if (pending_ != 0 && !queue_.empty()) {
            taken = std::move(queue_.front());
            queue_.pop_front();
            if (pending_ > 0 && taken->kind >= 0) --pending_;
        } else if (pending_ == 0) {
            for (std::size_t i = 0; i < queue_.size(); ++i) {
                if (queue_[i]->kind == 2) continue;
                taken = std::move(queue_[i]);
                queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
                // The records passed over were all of kind 2, so i is exactly the number to take
                // before the next reference.
                pending_ = static_cast<std::int32_t>(i);
                break;
            }
        }
        if (taken == nullptr) {
            bool ended = streamEnded_;
            if (thread_ == nullptr) {
                Record more = ReadNextFrameRecord();
                ended = more == nullptr;
                if (!ended) queue_.push_back(std::move(more));
            }
            if (!ended) {
                // A queue full of bidirectional frames holds no reference yet, so the thread is
                // let past the limit.
                if (thread_ != nullptr) notFull_.Set();
                // The thread needs the lock to add a record, so it must be free during the wait.
                lock_.Leave();
                if (thread_ != nullptr) {
                    if (!IsThreadRunning()) return nullptr;
                    // Reaching the end of the stream sets no event, so the wait is short and
                    // streamEnded_ is looked at again.
                    notEmpty_.Wait(5);
                }
                continue;
            }
            // The end of the stream: frames left over are taken in order.
            if (!queue_.empty()) {
                taken = std::move(queue_.front());
                queue_.pop_front();
                if (pending_ > 0) --pending_;
            }
        }
        if (thread_ == nullptr && queue_.size() < limit_) {
            if (Record more = ReadNextFrameRecord(); more != nullptr) queue_.push_back(std::move(more));
        }
        UpdateQueueEvents();
        lock_.Leave();
        return taken;
    }
}

// Keeps the queue if the key frame is still in it; only when the queue runs empty is the file
// itself moved. Sound delivery stays off until it is started again.
void JVKAnimation::RepositionFile(std::uint32_t key) {
    StopSoundDelivery();
    platform::CriticalSectionGuard guard(lock_);
    // Records queued before the key frame are dropped; palettes among them stay to be applied.
    std::deque<Record> palettes;
    while (!queue_.empty()) {
        const FrameRecord& head = *queue_.front();
        if (head.kind == 0 && head.frameIndex == key) break;
        if (head.kind < 0) palettes.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    if (queue_.empty()) {
        streamEnded_ = false;
        if (const KeyPoint* point = FindKeyPoint(key); point != nullptr) {
            file_.SeekLarge(static_cast<std::int64_t>(point->filePosition), kSeekBegin);
            nextIndex_ = point->frameIndex;
            soundPosition_ = point->soundPosition;
        } else {
            // Without a key point, frames are read and dropped until the file stands before the
            // key, adding key points on the way: from nextIndex_ 31 to key 45 this reads frames 31
            // to 44.
            while (nextIndex_ != key) {
                if (ReadNextFrameRecord() == nullptr) {
                    nextIndex_ = 0;
                    soundPosition_ = 0;
                    file_.SeekLarge(0, kSeekBegin);
                    break;
                }
            }
        }
    }
    // Put back from last to first, so they keep their order and are applied before the key frame.
    while (!palettes.empty()) {
        queue_.push_front(std::move(palettes.back()));
        palettes.pop_back();
    }
    UpdateQueueEvents();
}

std::uint32_t JVKAnimation::ThreadProc(void* animation) {
    return static_cast<JVKAnimation*>(animation)->RunThread();
}

std::uint32_t JVKAnimation::RunThread() {
    // The queue must exist before threadStarted_ is set, since Open's caller may post messages
    // from then on.
    platform::CreateMessageQueue();
    notFull_.Set();
    threadStarted_.Set();
    AddKeyPoint(0);
    // The state before each read is remembered, so that a record read but not yet queued can be
    // taken back.
    std::uint64_t position = file_.GetLargePosition();
    std::uint32_t index = nextIndex_, sound = soundPosition_;
    Record pending = ReadNextFrameRecord();
    bool ended = pending == nullptr;
    if (ended) {
        platform::CriticalSectionGuard guard(lock_);
        streamEnded_ = true;
    }
    for (;;) {
        platform::Event* const waits[] = {&notFull_};
        // With no record in hand only a message can bring work, and after the end of the stream
        // the wait for it has no limit.
        platform::WaitForEventsOrMessage(waits, pending != nullptr ? 1 : 0, ended ? platform::kInfinite : 5);
        if (pending != nullptr && notFull_.IsSet()) {
            platform::CriticalSectionGuard guard(lock_);
            queue_.push_back(std::move(pending));
            UpdateQueueEvents();
        }
        platform::Message message;
        while (platform::PeekMessage(&message, {}, true)) {
            if (message.code == kMessageEnd) return 0;
            if (message.code == kMessageSeekSound) {
                // The record in hand stays valid, because SeekSoundToFrame puts the file and
                // soundPosition_ back where they were.
                StartSoundAt(static_cast<std::uint32_t>(message.wParam));
                reinterpret_cast<platform::Event*>(message.lParam)->Set();
                continue;
            }
            if (message.code != kMessageSeek) continue;
            // If the key is still queued the file is not moved, so dropping this record without
            // rewinding would lose a frame.
            if (pending != nullptr) {
                pending.reset();
                file_.SeekLarge(static_cast<std::int64_t>(position), kSeekBegin);
                nextIndex_ = index;
                soundPosition_ = sound;
            }
            RepositionFile(static_cast<std::uint32_t>(message.wParam));
            ended = false;
            // Must be the last use of the event: it lives on the stack of AskThread, which may
            // return at once.
            reinterpret_cast<platform::Event*>(message.lParam)->Set();
        }
        // At the end of the stream the thread stays for the seeks that bring it back.
        if (pending == nullptr && !ended) {
            position = file_.GetLargePosition();
            index = nextIndex_;
            sound = soundPosition_;
            pending = ReadNextFrameRecord();
            ended = pending == nullptr;
            if (ended) {
                platform::CriticalSectionGuard guard(lock_);
                streamEnded_ = true;
            }
        }
    }
}

// Blocks until the thread has answered or ended. Do not call it on the prefetch thread, which
// would wait for itself, or with the lock held, which the thread needs to handle a seek.
bool JVKAnimation::AskThread(std::uint32_t code, std::uint32_t index) {
    if (!IsThreadRunning()) return false;
    platform::Event done(true, false);
    if (!platform::PostThreadMessage(thread_->Id(), 0, code, index, reinterpret_cast<std::intptr_t>(&done)))
        return false;
    platform::Event* const waits[] = {&done, thread_->Ended()};
    return platform::WaitForAnyEvent(waits, 2, platform::kInfinite) == 0;
}

void JVKAnimation::SeekSoundToCurrentFrame() {
    if (!soundOpened_) return;
    if (thread_ != nullptr)
        AskThread(kMessageSeekSound, current_);
    else
        StartSoundAt(current_);
}

// Leaves current_ as it was, so SeekToNextFrame has to follow. Except in lossless files the key
// frame is decoded here, because that call decodes the next reference and shows the one before it.
std::int32_t JVKAnimation::Reposition(std::uint32_t key) {
    if (thread_ != nullptr) {
        if (!AskThread(kMessageSeek, key)) return 1;
    } else {
        RepositionFile(key);
    }
    if (pending_ != -1) {
        pending_ = 0;
        if (Record first = TakeNextFrame(); first != nullptr) DecodeRecord(*first, 0);
    }
    return 0;
}
