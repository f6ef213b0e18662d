// The run loop and the single step: the only place where instructions execute.
#include "platform/sync.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/image/qs_instructions.h"
#include "script/runtime/vm/qs_context.h"

// One switch over the dispatch forms, kept inline in the run loop (forced: the compiler would otherwise
// call it, which costs a call frame per instruction): every handler is a direct call.
[[gnu::always_inline]] inline TZKError VQSContext::Execute(VQSDecodedInstruction& instruction) {
    switch (instruction.dispatch) {
        case kDispatchLoadSlot:
            return ExecuteLoadSlot(instruction);
        case kDispatchLoadInteger:
            return ExecuteLoadInteger(instruction);
        case kDispatchFailure:
            return instruction.failure;
        case kOpNew:
            return ExecuteNew(instruction);
        case kOpFree:
            return ExecuteFree();
        case kOpLoad:
            return ExecuteLoad(instruction);
        case kOpStore:
            return ExecuteStore(instruction);
        case kOpEnter:
            return ExecuteEnter(instruction);
        case kOpLeave:
            return ExecuteLeave();
        case kOpJump:
            return ExecuteJump(instruction);
        case kOpConditionalJump:
            return ExecuteConditionalJump(instruction);
        case kOpCall:
            return ExecuteCall(instruction);
        case kOpReturn:
            return ExecuteReturn(instruction);
        case kOpElement:
            return ExecuteElement(instruction);
        case kOpElementIndirect:
            return ExecuteElementIndirect();
        case kOpBinaryOperate:
            return ExecuteBinaryOperate(instruction);
        case kOpUnaryOperate:
            return ExecuteUnaryOperate(instruction);
        case kOpCompare:
        default:  // decoding dispatches no byte past the last opcode to a handler
            return ExecuteCompare(instruction);
    }
}

// Without an image nothing runs: the context stops.
TZKError VQSContext::CheckImage() {
    if (image_ != nullptr) return nullptr;
    SetState(kStopped);
    return "実行イメージが設定されていません。";
}

// Kept inline in the run loop: it is the whole of the loop's work per instruction. The image is
// there: the loop looks for it whenever the attention flag is up, which attaching raises.
[[gnu::always_inline]] inline TZKError VQSContext::ExecuteNext() {
    const auto ip = static_cast<std::uint32_t>(instructionPointer_);
    if (ip >= image_->GetCodeSize()) {
        SetState(kStopped);
        return "命令ポインタが不正です。";
    }
    VQSDecodedInstruction& instruction = decoded_.At(*image_, ip, runs_ > 1);
    instructionPointer_ = instruction.next;
    const TZKError message = Execute(instruction);
    if (message == nullptr) return nullptr;
    // A byte that is no opcode gives its message back unthrown.
    return instruction.opcode < kOpcodeCount ? ThrowMessage(message) : message;
}

TZKError VQSContext::Run(std::int32_t state) {
    ++runs_;
    CreateEvents();
    pauseEvent_->Reset();
    std::int32_t previous = SetState(state);
    PauseCheck();
    // The stack may have changed since this context last ran.
    ForgetFrameStart();
    TZKError message = nullptr;
    // Entered paused or stopped: the first pass looks at the state before it executes anything.
    for (;;) {
        // While nobody raised the flag the state is still running: there is nothing to check.
        if (attention_.load(std::memory_order_relaxed)) {
            // Lowered before the state is read: a change made after the read raises it again, so
            // the next pass looks once more. The acquire pairs with the release that raised it.
            attention_.exchange(false, std::memory_order_acquire);
            PauseCheck();
            // A thread that held the run may have changed the stack meanwhile.
            ForgetFrameStart();
            // A pause asked for after the check is no end of the run: the check then holds the
            // loop at the next pass, before anything is executed.
            const std::int32_t now = state_.load(std::memory_order_relaxed);
            if (now == kPaused) continue;
            if (now != kRunning) break;
            if ((message = CheckImage()) != nullptr) {
                previous = kStopped;
                break;
            }
        }
        message = ExecuteNext();
        if (message != nullptr) {
            previous = kStopped;
            break;
        }
    }
    pauseEvent_->Set();
    SetState(previous);
    // A run inside an instruction hands the stack back changed to the run further out.
    ForgetFrameStart();
    --runs_;
    return message;
}

// The pause is acknowledged through the pause event; the state is read again after the event
// is reset, so that a locker who saw the event still set from the last pause never meets an
// instruction running. The first read acquires too: a run that was held and let go again before
// it came here sees what the holder did meanwhile.
void VQSContext::PauseCheck() {
    while (state_.load(std::memory_order_acquire) == kPaused) {
        pauseEvent_->Set();
        while (state_.load() == kPaused) resumeEvent_->Wait(100);
        pauseEvent_->Reset();
    }
}

TZKError VQSContext::Step() {
    if (state_.load(std::memory_order_relaxed) != kRunning) return nullptr;
    // The stack may have changed since the last step.
    ForgetFrameStart();
    if (TZKError error = CheckImage()) return error;
    ++runs_;
    const TZKError message = ExecuteNext();
    --runs_;
    return message;
}
