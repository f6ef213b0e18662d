// The tree lock, stepping with the window's ticks, and work handed to the window thread.
#include <memory>

#include "platform/message_queue.h"
#include "platform/thread.h"
#include "platform/window_messages.h"
#include "sprite/window/window_sprite_interface.h"

bool VWindowSpriteInterface::OnWindowThread() const {
    return m_windowThread.load() == platform::CurrentThreadId();
}

std::int32_t VWindowSpriteInterface::Lock(std::uint32_t milliseconds) {
    const bool windowThread = OnWindowThread();
    // Levels given up by SuspendLock are taken back first and without a time limit, so the
    // time-out covers only the new level.
    if (windowThread && m_bSuspended) ResumeLock();
    if (!m_treeLock.Lock(milliseconds)) return kSpriteLockTimeout;
    const platform::ThreadId self = platform::CurrentThreadId();
    // The holder can equal the calling thread only if that thread stored it, so the test is sound
    // although other threads write the field. The depth changes only while the mutex is held.
    if (m_holder.load() == self) {
        ++m_nHoldDepth;
    } else {
        m_holder.store(self);
        m_nHoldDepth = 1;
    }
    if (windowThread) ++m_nLockCount;
    return 0;
}

std::int32_t VWindowSpriteInterface::Unlock() {
    const bool windowThread = OnWindowThread();
    if (windowThread && m_bSuspended) {
        // The levels were let go already; the last one ends the suspension.
        if (m_nLockCount > 0 && --m_nLockCount == 0) m_bSuspended = false;
        return 0;
    }
    if (m_holder.load() != platform::CurrentThreadId()) return kSpriteLockNotHeld;
    // The holder is cleared before the mutex is released; afterwards it could wipe out the entry
    // of the next owner.
    if (--m_nHoldDepth == 0) m_holder.store(0);
    m_treeLock.Unlock();
    if (windowThread && m_nLockCount > 0) --m_nLockCount;
    return 0;
}

void VWindowSpriteInterface::SuspendLock() {
    if (!OnWindowThread() || m_bSuspended || m_holder.load() != platform::CurrentThreadId()) return;
    // The count itself stays unchanged, because ResumeLock needs it to know how many levels to
    // take back.
    for (std::int32_t i = 0; i < m_nLockCount; ++i) {
        if (--m_nHoldDepth == 0) m_holder.store(0);
        m_treeLock.Unlock();
    }
    m_bSuspended = true;
}

void VWindowSpriteInterface::ResumeLock() {
    if (!OnWindowThread() || !m_bSuspended) return;
    for (std::int32_t i = 0; i < m_nLockCount; ++i) {
        // Locks the mutex directly: going through Lock would call ResumeLock again and count the
        // levels twice.
        m_treeLock.Lock(platform::kInfinite);
        if (m_holder.load() == platform::CurrentThreadId()) {
            ++m_nHoldDepth;
        } else {
            m_holder.store(platform::CurrentThreadId());
            m_nHoldDepth = 1;
        }
    }
    m_bSuspended = false;
}

std::int32_t VWindowSpriteInterface::SyncTimePaint(std::uint32_t milliseconds) {
    // The release event is reset first, so a tick that sets the paint event after the second reset
    // finds it closed and waits. AsyncTimePaint has to follow, after a time-out too, or later
    // ticks and paints keep waiting their full limit.
    m_paintReleaseEvent.Reset();
    m_paintEvent.Reset();
    return m_paintEvent.Wait(milliseconds) == 0 ? 0 : kSpriteLockTimeout;
}

void VWindowSpriteInterface::AsyncTimePaint() {
    m_paintReleaseEvent.Set();
}

std::int32_t VWindowSpriteInterface::RunOnWindowThread(platform::Closure work, std::intptr_t* result,
                                                       bool asynchronous) {
    const platform::WindowHandle handle = Handle();
    if (handle == 0 || !work) return 1;
    if (OnWindowThread()) {
        const std::intptr_t value = work();
        if (result != nullptr) *result = value;
        return 0;
    }
    if (asynchronous) {
        // The work has not run yet, so there is no value to report.
        if (result != nullptr) *result = 0;
        return platform::PostClosure(handle, kRunOnWindowMessage, std::move(work)) ? 0 : 1;
    }
    std::intptr_t value = 0;
    // The caller must not hold the tree lock here: WindowProc takes it before running the work,
    // and each thread would wait for the other.
    if (!platform::SendClosure(handle, kRunOnWindowMessage, std::move(work), platform::kInfinite, &value))
        return 1;
    if (result != nullptr) *result = value;
    return 0;
}

void VWindowSpriteInterface::PumpMessages(std::int32_t count) {
    platform::Message m;
    // Stops at the count or as soon as the queue is empty; it does not wait for messages to
    // arrive.
    for (std::int32_t i = 0; i < count && platform::PeekMessage(&m, {}, true); ++i)
        platform::DispatchMessage(m);
}

void VWindowSpriteInterface::ProcessWindowMessages(std::int32_t count, std::uint32_t milliseconds) {
    if (Handle() == 0) return;
    // Shared with the pump, which may still run after a time-out here.
    struct Pump {
        std::atomic<std::int32_t> count;
        platform::Event done{false, false};
    };
    auto pump = std::make_shared<Pump>();
    pump->count = count;
    const bool posted = RunOnWindowThread(
                            [this, pump] {
                                PumpMessages(pump->count.load());
                                pump->done.Set();
                                return std::intptr_t{0};
                            },
                            nullptr, true) == 0;
    // Without posted work nothing would ever set the event waited for below.
    if (!posted) return;
    if (pump->done.Wait(milliseconds) != 0) {
        // A pump that has not begun then dispatches nothing; one already running has read its
        // count and finishes it. The second wait covers both.
        pump->count = 0;
        pump->done.Wait(platform::kInfinite);
    }
}
