/*
 * Plays an animation by pacing its frames against the sound that the device has played. Sound
 * blocks arrive through OutputSoundData and wait in queued_; TakeNextBlock moves them to handed_
 * when the device wants one, and OnBufferPlayed drops them after use. PlayAnimation runs the frame
 * loop on the calling thread and asks GetPlayTime how far the play has come, which decides both
 * the frames to skip and the wait. The queues, sample counts and playing flag are shared with the
 * device and changed under its lock.
 */
#include "graphics/animation/animation_player.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/message_queue.h"

namespace {

constexpr std::int32_t kPlayStopped = 4;
constexpr std::uint32_t kPumpMessages = 0x1;
// Presentation waits for the vertical blank.
constexpr std::uint32_t kPresentFlags = 3;
constexpr int kMessagesPerPump = 32;

}  // namespace

JVKAnimationPlayer::JVKAnimationPlayer() = default;

JVKAnimationPlayer::~JVKAnimationPlayer() {
    // Closed here because virtual calls made from the base's destructor would no longer reach this
    // class's overrides, and source_ would be gone by then.
    Close();
}

bool JVKAnimationPlayer::OpenSoundOutput(std::uint32_t channels, std::uint32_t samplesPerSecond,
                                         std::uint32_t bitsPerSample) {
    if (sound_ == nullptr) return false;
    const WaveFormat format = MakePcmFormat(samplesPerSecond, static_cast<std::uint16_t>(channels),
                                            static_cast<std::uint16_t>(bitsPerSample));
    if (!IsMixableFormat(format)) return false;
    // OutputSoundData divides by this to turn bytes into samples, so the output must be opened
    // before any block arrives.
    frameBytes_ = format.blockAlign;
    source_.SetFormat(&format);
    return true;
}

void JVKAnimationPlayer::CloseSoundOutput() {
    if (sound_ == nullptr) return;
    sound_->StopStream(&source_);
    FlushSoundQueue();
    sound_ = nullptr;
}

SoundBufferHandle* JVKAnimationPlayer::TakeNextBlock() {
    if (queued_.empty()) return nullptr;
    handedSamples_ += queued_.front().samples;
    // The block moves to handed_ rather than being dropped, since the device goes on borrowing its
    // data until OnBufferPlayed.
    handed_.push_back(std::move(queued_.front()));
    queued_.pop_front();
    return handed_.back().handle;
}

void JVKAnimationPlayer::OutputSoundData(SoundData buffer, std::uint32_t bytes) {
    if (sound_ == nullptr) return;
    SoundBufferHandle* handle = sound_->PrepareBuffer(&source_, buffer.get(), bytes);
    if (handle == nullptr) return;
    SoundDeviceLock lock(sound_);
    queued_.push_back({handle, std::move(buffer), bytes / frameBytes_});
    // Waiting for a second block leaves one in the queue for the device to request while the first
    // plays. The same holds after the queue has run dry, when RequestNextBuffer has cleared the
    // flag.
    if (soundPlaying_ || queued_.size() < 2) return;
    soundPlaying_ = true;
    // At position 0 the stream counts from its beginning, so the samples handed over earlier
    // become the base that GetPlayTime adds. This must precede TakeNextBlock, which counts the new
    // block as well.
    if (sound_->GetStreamPosition(&source_) == 0) startMark_ = handedSamples_;
    sound_->PlayBuffer(&source_, TakeNextBlock());
}

SoundBufferHandle* JVKAnimationPlayer::SoundSource::RequestNextBuffer(VWaveOutDevice* device) {
    SoundBufferHandle* handle = player_->TakeNextBlock();
    if (handle == nullptr) player_->soundPlaying_ = false;
    return handle;
}

void JVKAnimationPlayer::SoundSource::OnBufferPlayed(SoundBufferHandle* handle, const void*, std::uint32_t) {
    // The device releases the handle; the data it borrowed goes with it.
    std::vector<SoundBlock>& handed = player_->handed_;
    const auto found = std::find_if(handed.begin(), handed.end(),
                                    [handle](const SoundBlock& block) { return block.handle == handle; });
    if (found != handed.end()) handed.erase(found);
}

void JVKAnimationPlayer::FlushSoundOutput() {
    FlushSoundQueue();
}

void JVKAnimationPlayer::FlushSoundQueue() {
    if (sound_ == nullptr) return;
    SoundDeviceLock lock(sound_);
    // Only blocks still waiting are released; those in handed_ stay, as the device may be reading
    // their data.
    for (const SoundBlock& block : queued_) sound_->ReleaseBuffer(block.handle);
    queued_.clear();
}

void JVKAnimationPlayer::BeginPlayStream() {
    if (sound_ == nullptr || !IsSoundOpened()) return;
    {
        SoundDeviceLock lock(sound_);
        // Set before anything plays, so that OutputSoundData only queues the blocks the seek
        // brings and does not start them itself. The scope then ends, as the flush and
        // OutputSoundData take the lock themselves.
        soundPlaying_ = true;
        startMark_ = handedSamples_ = 0;
    }
    FlushSoundQueue();
    // The reader hands over the first blocks; they wait for the play below.
    SeekSoundToCurrentFrame();
    SoundDeviceLock lock(sound_);
    // Without a block the flag is cleared again, which lets OutputSoundData start the sound once
    // two blocks have come.
    if (SoundBufferHandle* first = TakeNextBlock(); first != nullptr)
        sound_->PlayBuffer(&source_, first);
    else
        soundPlaying_ = false;
}

void JVKAnimationPlayer::EndPlayStream() {
    StopSoundOutput();
    if (sound_ == nullptr) return;
    sound_->StopStream(&source_);
    FlushSoundQueue();
}

OwnedImage JVKAnimationPlayer::CreateImageBuffer(std::uint32_t formatType, std::int32_t width,
                                                 std::int32_t height, std::uint32_t bitsPerPixel) {
    OwnedImage image = JVKAnimation::CreateImageBuffer(formatType, width, height, bitsPerPixel);
    if (image != nullptr) ImageFlipVertical(image.get());
    return image;
}

TZKError JVKAnimationPlayer::OpenAnimation(TZKFileObject* file, VWaveOutDevice* device, std::int32_t prefetch,
                                           std::uint32_t openFlags) {
    Close();
    sound_ = device;
    // Forgets a stop meant for the previous animation. A stop requested after this point is kept
    // and ends the next play before its first frame.
    stop_.store(false);
    // The buffers keep their rows bottom-up in memory through their negative pitch; the decoder's
    // own row reversal on top of that would hand the picture over upside down.
    return Open(file, prefetch, openFlags);
}

std::uint32_t JVKAnimationPlayer::GetPlayTime() {
    if (sound_ != nullptr && IsSoundOpened()) {
        // Position and mark are in samples: at 44100 per second, position 22050 with mark 44100
        // gives 66150 * 1000 / 44100 = 1500 ms. Position 0 falls through to the clock, so time
        // passes even before the sound moves.
        if (const std::uint64_t position = sound_->GetStreamPosition(&source_); position != 0)
            return static_cast<std::uint32_t>((position + startMark_) * 1000 /
                                              source_.GetFormat()->samplesPerSec);
    }
    return platform::GetTickCount() - playStart_;
}

std::int32_t JVKAnimationPlayer::PumpMessages() {
    platform::Message message;
    for (int i = 0; i < kMessagesPerPump && platform::PeekMessage(&message, {}, true); ++i)
        platform::DispatchMessage(message);
    return 0;
}

std::int32_t JVKAnimationPlayer::WaitTime(std::uint32_t milliseconds) {
    platform::Sleep(milliseconds);
    return 0;
}

std::int32_t JVKAnimationPlayer::PresentFrame(platform::WindowHandle window, std::int32_t x, std::int32_t y,
                                              const ImageSize* size, VZRDrawImage* device,
                                              const ImageBufferInfo* image, std::uint32_t wait) {
    const std::uint32_t began = platform::GetTickCount();
    if (device == nullptr) {
        if (ownDevice_ == nullptr) {
            ownDevice_ = std::make_unique<VZRDrawImage>();
            ownDevice_->Initialize();
        }
        device = ownDevice_.get();
    }
    device->DrawImage(window, image, x, y, size, nullptr, kPresentFlags, surface_.get());
    // The time spent drawing counts towards the wait: with a wait of 40 and 15 spent, 25 are
    // slept.
    const std::uint32_t passed = platform::GetTickCount() - began;
    return passed < wait ? WaitTime(wait - passed) : 0;
}

std::int32_t JVKAnimationPlayer::PlayAnimation(platform::WindowHandle window, std::int32_t x, std::int32_t y,
                                               const ImageSize* size, std::uint32_t flags,
                                               VZRDrawImage* device) {
    std::uint32_t f = GetCurrentFrameIndex();
    const std::uint32_t count = GetFrameCount();
    const ImageBufferInfo* image = GetCurrentFrameImage();
    if (image == nullptr || count == 0) return 1;
    const std::uint32_t duration = GetTotalTime() / count;
    const std::uint32_t start = FrameIndexToTime(f);
    surface_ = VZRDrawImage::CreateOffscreenSurface(image->width,
                                                    image->height < 0 ? -image->height : image->height);
    BeginPlayStream();
    // Taken after BeginPlayStream, so that the time spent seeking the sound does not count as play
    // time.
    playStart_ = platform::GetTickCount();
    std::uint32_t wait = 0;
    std::int32_t result = 0;
    bool stopped = false;
    for (;;) {
        if (stop_.load()) {
            stopped = true;
            break;
        }
        PresentFrame(window, x, y, size, device, GetCurrentFrameImage(), wait);
        // A stop during the frame's wait leaves that frame shown and current.
        if (stop_.load()) {
            stopped = true;
            break;
        }
        // The last frame has been shown and its wait has passed.
        if (f + 1 >= count) break;
        // Play time counts from the frame where this play began, hence the added start. The cap
        // below cannot wrap, because the break above leaves f + 1 < count: with 10 frames and f at
        // 7 it allows one skip, which lands on frame 9, the last.
        std::uint32_t skip = GetSkipFrameCount(start + duration / 2 + GetPlayTime());
        // Never past the last frame.
        skip = std::min(skip, count - f - 2);
        SeekToNextFrame(skip);
        if ((flags & kPumpMessages) != 0) {
            result = PumpMessages();
            if (result != 0) break;
        }
        const std::uint32_t next = GetCurrentFrameIndex();
        // A stream that ends before its count, or damaged, gives no later frame: the play ends.
        if (next <= f || GetCurrentFrameImage() == nullptr) break;
        f = next;
        const std::uint32_t now = start + GetPlayTime();
        const std::uint32_t due = FrameIndexToTime(f);
        // The next PresentFrame spends this after drawing. A frame due at 200 when now is 170
        // waits 30, and a late one waits 0. The cap at the average frame duration keeps a lagging
        // sound position from freezing the picture.
        wait = due > now ? std::min(due - now, duration) : 0;
    }
    EndPlayStream();
    surface_.reset();
    const bool byStop = stopped && result == 0;
    stop_.store(false);
    return byStop ? kPlayStopped : result;
}
