/*
 * Plays an animation file on a thread of its own while the caller opens, seeks and asks for the
 * position. Open leads from closed to open and Play starts the thread; Stop, or IsPlaying once the
 * thread has ended, leads back to open. Seek and Close go through Stop, which waits for the
 * thread, so the player is not repositioned or closed while it runs.
 */
#include "script/objects/visual/movie/movie.h"

#include <cassert>

#include "foundation/core/text_compare.h"

bool VQSMovie::VQSPlayerThread::IsKindOf(const char* kindName) const {
    return CompareText(kindName, kClassName) == 0 || VZRMThread::IsKindOf(kindName);
}

void* VQSMovie::VQSPlayerThread::DynamicCast(const char* kindName) {
    if (CompareText(kindName, kClassName) == 0) return static_cast<void*>(this);
    return VZRMThread::DynamicCast(kindName);
}

std::uint32_t VQSMovie::VQSPlayerThread::Run() {
    movie_->RunPlayer();
    return 0;
}

void VQSMovie::RunPlayer() {
    for (;;) {
        player_.PlayAnimation(0, 0, 0, nullptr, 0, nullptr);
        // Another round needs the loop flag, no stop signal and a rewind that returns 0.
        if ((player_.GetPlayFlags() & kPlayLoop) == 0 || player_.IsStopSignalled() ||
            player_.SeekToBegin() != 0)
            break;
    }
}

VQSMovie::~VQSMovie() {
    Close();
}

void VQSMovie::ShowCurrentFrame() {
    player_.SetShownFrame(player_.GetCurrentFrameIndex());
    player_.GetSink()->ShowFrame(player_.GetCurrentFrameImage(), -1);
}

TZKError VQSMovie::Open(std::unique_ptr<TZKFileObject> file, VWaveOutDevice* sound) {
    Close();
    if (file == nullptr) return MakeErrorCode(kErrorCodeGeneral);
    if (const TZKError error = player_.OpenAnimation(file.get(), sound, kPrefetch, kOpenFlags)) {
        player_.Close();
        return error;
    }
    // Kept only after success; on failure the player is closed first, and the file is freed on
    // return.
    file_ = std::move(file);
    ShowCurrentFrame();
    state_ = kOpen;
    return nullptr;
}

void VQSMovie::Close() {
    Stop();
    if (state_ == kClosed) return;
    player_.GetSink()->ShowFrame(nullptr, -1);
    player_.Close();
    // Freed after the player that reads from it is closed.
    file_.reset();
    state_ = kClosed;
}

std::int32_t VQSMovie::Play(std::uint32_t flags) {
    if (state_ != kOpen) return 1;
    // A signal left by an earlier Stop would end the new run, so it is cleared before the thread
    // begins.
    player_.ResetStopEvent();
    player_.SetPlayFlags(flags);
    // A thread that ended by itself is let go before the next one starts.
    thread_.CloseThread();
    if (thread_.Begin(0, 0) != 0) return 1;
    state_ = kPlaying;
    return 0;
}

void VQSMovie::Stop() {
    if (platform::Thread* thread = thread_.GetThread()) {
        player_.StopAnimation();
        // If the thread has already ended by itself, this returns at once.
        thread->Ended()->Wait(platform::kInfinite);
        thread_.CloseThread();
    }
    if (state_ == kClosed) return;
    player_.EndPlayStream();
    ShowCurrentFrame();
    state_ = kOpen;
}

std::int32_t VQSMovie::Seek(std::uint32_t frame) {
    if (state_ == kClosed) return 0;
    Stop();
    const std::int32_t result = player_.SeekToFrame(frame);
    ShowCurrentFrame();
    return result;
}

bool VQSMovie::IsPlaying() {
    if (state_ != kPlaying) return false;
    platform::Thread* thread = thread_.GetThread();
    if (thread != nullptr && !thread->Ended()->IsSet()) return true;
    // Nothing reports the end of playback, so the state is corrected here, when someone asks.
    thread_.CloseThread();
    state_ = kOpen;
    return false;
}

std::uint32_t VQSMovie::GetCurrentFrame() const {
    if (state_ == kClosed) return 0;
    return state_ == kPlaying ? player_.GetShownFrame() : player_.GetCurrentFrameIndex();
}

std::uint32_t VQSMovie::GetTotalFrame() const {
    return state_ == kClosed ? 0 : player_.GetFrameCount();
}

std::uint32_t VQSMovie::GetTotalTime() const {
    return state_ == kClosed ? 0 : player_.GetTotalTime();
}
