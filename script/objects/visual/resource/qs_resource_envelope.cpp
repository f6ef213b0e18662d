// The volume envelope: the Resource's thread part walks the curve on a timer and applies each
// point as the channel volume, through the virtual operation, so that a class that replaces it
// hears the envelope too. Stopping always waits for the thread: it never outlives the points or the
// held sound it works on.
#include "platform/message_queue.h"
#include "script/objects/visual/resource/qs_resource.h"
#include "sound/midi/midi_music.h"
#include "sound/source/wave_sound.h"

namespace {

constexpr std::uintptr_t kEnvelopeTimerId = 1;

}  // namespace

std::int32_t VQSResource::StartVolumeEnvelope(const VFloatPoint* points, std::int32_t count,
                                              std::int32_t duration) {
    if (HeldWaveSound() == nullptr && HeldMidi() == nullptr) return 1;
    // Fewer points make no curve, and an immediate envelope needs the fourth.
    if (points == nullptr || count < kEnvelopeMinimumPoints) return 1;
    StopVolumeEnvelope();
    // A negative duration would never reach the curve's end: it counts as none.
    if (duration <= 0) {
        SetChannelVolume(points[3].x, points[3].y);
        return 0;
    }
    envelopePoints_.assign(points, points + count);
    envelopeStarted_ = false;
    // Pending from now on, so that a script that asks right after the call sees the envelope.
    envelopeRunning_.store(true);
    // The thread's timer runs before the curve starts: its first period counts from the start.
    platform::Event timerStarted(true, false);
    envelopeStartEvent_ = &timerStarted;
    const bool started = Begin(0, 0) == 0;
    if (started) {
        platform::Event* events[] = {&timerStarted, GetThread()->Ended()};
        platform::WaitForAnyEvent(events, 2, platform::kInfinite);
    }
    envelopeStartEvent_ = nullptr;
    if (!started || !platform::PostThreadMessage(GetThreadId(), 0, kEnvelopeStartMessage,
                                                 static_cast<std::uintptr_t>(duration), 0)) {
        StopVolumeEnvelope();
        return 1;
    }
    return 0;
}

void VQSResource::StopVolumeEnvelope() {
    platform::Thread* thread = GetThread();
    if (thread != nullptr) {
        platform::PostThreadMessage(GetThreadId(), 0, platform::kMessageQuit, 0, 0);
        thread->Ended()->Wait(platform::kInfinite);
        CloseThread();
    }
    envelopeRunning_.store(false);
}

void VQSResource::FinishVolumeEnvelope() {
    if (!envelopeRunning_.load()) return;
    StopVolumeEnvelope();
    const VFloatPoint end = EvaluateVolumeEnvelope(
        envelopePoints_.data(), static_cast<std::int32_t>(envelopePoints_.size()), kEnvelopeFullProgress);
    SetChannelVolume(end.x, end.y);
}

std::uint32_t VQSResource::Run() {
    platform::SetTimer(0, kEnvelopeTimerId, kEnvelopeTimerMs);
    envelopeStartEvent_->Set();
    platform::Message message;
    while (platform::GetMessage(&message)) Dispatch(message);
    platform::KillTimer(0, kEnvelopeTimerId);
    envelopeRunning_.store(false);
    return 0;
}

void VQSResource::Dispatch(const platform::Message& message) {
    if (message.target != 0) {
        platform::DispatchMessage(message);
        return;
    }
    if (message.code == kEnvelopeStartMessage) {
        StartProgress(static_cast<std::int32_t>(message.wParam), kEnvelopeFullProgress);
        envelopeStarted_ = true;
    }
    if (!envelopeStarted_) return;
    const std::int32_t progress = GetProgress();
    const VFloatPoint point = EvaluateVolumeEnvelope(
        envelopePoints_.data(), static_cast<std::int32_t>(envelopePoints_.size()), progress);
    SetChannelVolume(point.x, point.y);
    if (progress >= kEnvelopeFullProgress) platform::PostQuitMessage(0);
}
