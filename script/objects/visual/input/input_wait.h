// How a script waits for its next input event: a short wait is one wait; a long one is cut into
// slices so that a script being stopped gets its answer within one slice.
#pragma once
#include <cstdint>
#include <functional>

// Waits below this many milliseconds are made in one piece.
constexpr std::uint32_t kInputSlicedWait = 1000;
constexpr std::uint32_t kInputWaitSlice = 10;

// One wait for an event of at most that many milliseconds: 0 with an event, else
// kInputFilterTimeout.
using VInputWaitStep = std::function<int(std::uint32_t milliseconds)>;
// Whether the waiting script still runs.
using VInputRunCheck = std::function<bool()>;

// 0 when a step brought an event; kInputFilterTimeout when the time (unsigned, on the millisecond
// clock) ran out or the script stopped running, also before the first slice.
int WaitForInputEvent(std::uint32_t timeoutMs, const VInputWaitStep& step, const VInputRunCheck& running);
