/*
 * Repeats a caller-supplied wait until it brings an event, checking before each slice that the
 * script still runs.
 */
#include "script/objects/visual/input/input_wait.h"

#include "graphics/input/input_filter.h"
#include "platform/clock.h"

int WaitForInputEvent(std::uint32_t timeoutMs, const VInputWaitStep& step, const VInputRunCheck& running) {
    if (timeoutMs < kInputSlicedWait) return step(timeoutMs);
    const std::uint32_t start = platform::GetTickCount();
    while (running()) {
        if (step(kInputWaitSlice) == 0) return 0;
        // Unsigned subtraction stays right when the clock wraps.
        if (platform::GetTickCount() - start >= timeoutMs) break;
    }
    return kInputFilterTimeout;
}
