/*
 * Runs an object's Run on a system thread that the object owns until CloseThread or TakeThread.
 * Begin passes the object to ThreadProc and returns once ThreadProc has made the message queue and
 * set the start event, or the thread has ended. The start time and progress fields are atomic
 * because the new thread writes the start time while other threads may read it.
 */
#include "foundation/thread/zrm_thread.h"

#include <utility>

#include "foundation/system/library.h"
#include "foundation/system/task_record.h"
#include "platform/clock.h"

VZRMThread::~VZRMThread() {
    CloseThread();
}

std::int32_t VZRMThread::Begin(std::uint32_t stackSize, std::uint32_t) {
    if (thread_) return 1;
    startEvent_ = std::make_unique<platform::Event>(true, false);
    thread_.reset(platform::Thread::Start(&VZRMThread::ThreadProc, this, stackSize));
    if (!thread_) {
        startEvent_.reset();
        return 1;
    }
    threadId_ = thread_->Id();
    // Ended is waited for as well, so that a thread that dies before setting the start event
    // cannot block the caller for ever.
    platform::Event* events[] = {startEvent_.get(), thread_->Ended()};
    platform::WaitForAnyEvent(events, 2, platform::kInfinite);
    return 0;
}

std::uint32_t VZRMThread::ThreadProc(void* object) {
    auto* self = static_cast<VZRMThread*>(object);
    platform::CreateMessageQueue();
    self->startEvent_->Set();
    zrmInitializeTask();
    self->startTime_.store(platform::GetTickCount());
    const std::uint32_t result = self->Run();
    if (ReleaseTaskRecord()) CloseCodeThread();
    return result;
}

std::uint32_t VZRMThread::Run() {
    platform::Message message;
    while (platform::GetMessage(&message)) Dispatch(message);
    return 0;
}

void VZRMThread::Dispatch(const platform::Message& message) {
    platform::DispatchMessage(message);
}

void VZRMThread::CloseThread() {
    thread_.reset();
    startEvent_.reset();
}

std::unique_ptr<platform::Thread> VZRMThread::TakeThread() {
    startEvent_.reset();
    return std::move(thread_);
}

std::int32_t VZRMThread::WaitThread(std::uint32_t timeLimit, std::uintptr_t target, std::uint32_t firstCode,
                                    std::uint32_t lastCode) {
    constexpr std::uint32_t kSlice = 30;
    constexpr int kMessagesPerSlice = 32;
    if (!thread_) return 0;
    const platform::MessageFilter filter{target, firstCode, lastCode};
    const std::uint32_t start = platform::GetTickCount();
    platform::Event* ended = thread_->Ended();
    for (;;) {
        std::uint32_t wait = kSlice;
        if (timeLimit != platform::kInfinite) {
            // The unsigned difference stays right when the tick count wraps. The last slice is
            // shortened to fit: with a limit of 100 and 80 elapsed, the wait is 20.
            const std::uint32_t elapsed = platform::GetTickCount() - start;
            if (elapsed >= timeLimit) return 4;
            if (timeLimit - elapsed <= kSlice) wait = timeLimit - elapsed;
        }
        if (platform::WaitForEventsOrMessage(&ended, 1, wait, filter) == 0) return 0;
        platform::Message message;
        // The bound keeps a flood of messages from holding off the tests of the limit and of the
        // thread's end.
        for (int i = 0; i < kMessagesPerSlice && platform::PeekMessage(&message, filter, true); ++i) {
            if (message.code == platform::kMessageQuit) return 2;
            Dispatch(message);
        }
    }
}

std::uint32_t VZRMThread::GetElapsedTime() const {
    return platform::GetTickCount() - startTime_.load();
}

void VZRMThread::StartProgress(std::int32_t duration, std::int32_t scale) {
    progressOffset_.store(static_cast<std::int32_t>(GetElapsedTime()));
    progressScale_.store(scale);
    // Stored last, and loaded first by GetProgress, so that a reader who sees the new duration
    // also finds the new offset and scale.
    progressDuration_.store(duration);
}

std::int32_t VZRMThread::GetProgress() const {
    const std::int32_t duration = progressDuration_.load();
    if (duration <= 0) return 0;
    const std::int32_t elapsed = static_cast<std::int32_t>(GetElapsedTime()) - progressOffset_.load();
    if (elapsed < 0) return 0;
    // Capped at the duration, so the result stops at the scale. The 64-bit type keeps the product
    // from overflowing: 500 ms into 2000 with scale 100 gives 100 * 500 / 2000 = 25.
    const std::int64_t done = elapsed < duration ? elapsed : duration;
    return static_cast<std::int32_t>(progressScale_.load() * done / duration);
}
