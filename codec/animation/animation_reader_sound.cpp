// The reader's sound: the blocks between the frames are counted, their key points collected, and
// while delivery is on decoded and handed to the output; a sound seek decodes again from the key
// block before the frame's time.
#include <cstring>
#include <new>

#include "codec/animation/animation_reader.h"
#include "foundation/file/memory_file.h"

namespace {

// Coded blocks not held in memory whole: a block of the most samples allowed codes far smaller.
constexpr std::uint64_t kMaxSoundRecord = std::uint64_t{1} << 26;

}  // namespace

std::unique_ptr<ZUBDecoder> JVKAnimation::CreateSoundDecoder() {
    return std::make_unique<ZUBDecoder>();
}

bool JVKAnimation::OpenSoundOutput(std::uint32_t, std::uint32_t, std::uint32_t) {
    return false;
}

void JVKAnimation::OutputSoundData(SoundData, std::uint32_t) {}

SoundData JVKAnimation::AllocateSoundBuffer(std::uint32_t bytes) {
    return SoundData(new (std::nothrow) std::uint8_t[bytes]);
}

void JVKAnimation::ReadSoundBlock(std::uint64_t recordPosition, std::uint64_t length, std::uint32_t from) {
    std::uint8_t bytes[kZUBBlockHeaderSize];
    if (length < sizeof bytes || file_.Read(bytes, sizeof bytes) != sizeof bytes) return;
    const ZUBBlockHeader header = DecodeZUBBlockHeader(bytes);
    if (header.key) {
        platform::CriticalSectionGuard guard(lock_);
        // Read in order, so the list stays sorted; a repeated pass adds nothing.
        if (soundKeys_.empty() || soundKeys_.back().soundPosition < soundPosition_)
            soundKeys_.push_back({soundPosition_, nextIndex_, recordPosition});
    }
    if (soundOpened_ && soundDelivery_.load()) DeliverSoundBlock(header, length - sizeof bytes, from);
    soundPosition_ += header.sampleCount;
}

void JVKAnimation::DeliverSoundBlock(const ZUBBlockHeader& header, std::uint64_t length, std::uint32_t from) {
    if (header.key) soundBroken_ = false;
    const std::uint32_t count = header.sampleCount;
    const std::uint32_t end = soundPosition_ + count;
    // The adaptive state that links blocks is lost after a damaged one until the next key block.
    if (soundBroken_ || count == 0) return;
    const JVKSoundInfo& info = file_.soundInfo;
    const std::uint32_t frameBytes = info.channelCount * (info.bitsPerSample / 8);
    VHeapBlock<std::uint8_t> coded;
    SoundData buffer;
    bool decoded = count <= kZUBMaxBlockSamples && end > soundPosition_ && length <= kMaxSoundRecord &&
                   (length == 0 || coded.Reserve(static_cast<std::uint32_t>(length)));
    decoded = decoded && file_.Read(coded.Get(), static_cast<std::uint32_t>(length)) == length;
    if (decoded) buffer = AllocateSoundBuffer(count * frameBytes);
    if (decoded && buffer != nullptr) {
        VMemoryFile input;
        input.Open(coded.Get(), static_cast<std::uint32_t>(length));
        soundContext_.SetInputFile(&input);
        soundContext_.ResetInputBuffer();
        decoded = soundDecoder_->DecodeSound(&soundContext_, header, buffer.get()) == 0;
        soundContext_.SetInputFile(nullptr);
    }
    if (!decoded) {
        soundBroken_ = true;
        return;
    }
    // Blocks before the wanted sample are decoded only for the state they leave.
    if (buffer == nullptr || end <= from) return;
    const std::uint32_t skipped = from > soundPosition_ ? from - soundPosition_ : 0;
    if (skipped != 0)
        std::memmove(buffer.get(), buffer.get() + skipped * frameBytes, (count - skipped) * frameBytes);
    OutputSoundData(std::move(buffer), (count - skipped) * frameBytes);
}

const JVKAnimation::SoundKeyPoint* JVKAnimation::FindSoundKeyPoint(std::uint32_t sample) const {
    std::size_t low = 0, high = soundKeys_.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (soundKeys_[middle].soundPosition <= sample)
            low = middle + 1;
        else
            high = middle;
    }
    return low != 0 ? &soundKeys_[low - 1] : nullptr;
}

void JVKAnimation::StartSoundAt(std::uint32_t index) {
    // What was handed over before would come out of order with the sound delivered again.
    soundDelivery_.store(false);
    FlushSoundOutput();
    soundDelivery_.store(true);
    SeekSoundToFrame(index);
}

void JVKAnimation::StopSoundDelivery() {
    if (!soundDelivery_.exchange(false)) return;
    FlushSoundOutput();
}

void JVKAnimation::SeekSoundToFrame(std::uint32_t index) {
    if (!soundOpened_ || !soundDelivery_.load()) return;
    const auto target = static_cast<std::uint32_t>(std::uint64_t{FrameIndexToTime(index)} *
                                                   file_.soundInfo.samplesPerSecond / 1000);
    SoundKeyPoint start{};
    {
        platform::CriticalSectionGuard guard(lock_);
        if (const SoundKeyPoint* point = FindSoundKeyPoint(target); point != nullptr)
            start = *point;
        else if (!frameKeys_.empty())
            start.filePosition = frameKeys_.front().filePosition;  // the stream's beginning
    }
    const std::uint64_t reached = file_.GetLargePosition();
    const std::uint32_t resume = soundPosition_;
    file_.SeekLarge(static_cast<std::int64_t>(start.filePosition), kSeekBegin);
    soundPosition_ = start.soundPosition;
    soundBroken_ = false;
    while (file_.GetLargePosition() < reached) {
        const std::uint64_t recordPosition = file_.GetLargePosition();
        if (file_.DescendRecord(nullptr) != 0) break;
        const QPXRecordFrame* header = file_.GetCurrentRecord();
        if (IsRecordTag(header, "SoundStm")) ReadSoundBlock(recordPosition, header->length, target);
        file_.AscendRecord();
    }
    file_.SeekLarge(static_cast<std::int64_t>(reached), kSeekBegin);
    soundPosition_ = resume;
}
