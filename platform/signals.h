// Processor faults (invalid or misaligned memory access, invalid instructions, arithmetic faults,
// breakpoints and single steps) reported to one process-wide handler, on an alternate stack so
// that a stack overflow reaches it too. Codes are the engine's exception codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/thread.h"

namespace platform {

constexpr std::uint32_t kFaultAccessViolation = 0xC0000005;
constexpr std::uint32_t kFaultInPageError = 0xC0000006;
constexpr std::uint32_t kFaultMisalignment = 0x80000002;
constexpr std::uint32_t kFaultBreakpoint = 0x80000003;
constexpr std::uint32_t kFaultSingleStep = 0x80000004;
constexpr std::uint32_t kFaultArrayBounds = 0xC000008C;
constexpr std::uint32_t kFaultFloatDivideByZero = 0xC000008E;
constexpr std::uint32_t kFaultFloatInexact = 0xC000008F;
constexpr std::uint32_t kFaultFloatInvalid = 0xC0000090;
constexpr std::uint32_t kFaultFloatOverflow = 0xC0000091;
constexpr std::uint32_t kFaultFloatUnderflow = 0xC0000093;
constexpr std::uint32_t kFaultIntegerDivideByZero = 0xC0000094;
constexpr std::uint32_t kFaultIntegerOverflow = 0xC0000095;
constexpr std::uint32_t kFaultPrivilegedInstruction = 0xC0000096;
constexpr std::uint32_t kFaultIllegalInstruction = 0xC000001D;

// The processor's state at the fault. A breakpoint reports the address of its instruction.
struct FaultContext {
    std::uint32_t code;
    ThreadId thread;
    std::uint64_t faultAddress;  // the memory address of an access fault
    std::uint64_t rax, rbx, rcx, rdx, rsi, rdi, rbp, rsp;
    std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    std::uint64_t rip, rflags;
    std::uint16_t cs, ds, es, fs, gs, ss;
};

// Continue at rip with rip and rflags as the handler left them, or leave the fault to the system,
// which ends the process by the signal.
enum class FaultAction { kContinue, kDefault };
using FaultHandler = FaultAction (*)(FaultContext* context);

// Sets the process's handler and gives the calling thread its alternate stack. Every thread that
// may fault calls it once; the stack goes with the thread.
void InstallFaultHandler(FaultHandler handler);

// Runs body(data) on the calling thread. A processor fault inside the body abandons it at the
// faulting instruction and gives false; true when it returns normally. The body is left by a jump,
// not unwound: nothing between this call and the fault may own what needs releasing (run a plain
// function of a plug-in library inside it, keep C++ objects outside). Guards nest; the fault goes
// to the innermost one, and it works whether or not a handler was installed.
bool RunGuarded(void (*body)(void* data), void* data);

// Copies what can be read of [address, address + count) without faulting; the number of bytes
// readable from the start. Safe inside the handler.
std::size_t ReadMemorySafely(void* destination, std::uintptr_t address, std::size_t count);

// The program's own file (UTF-8), or empty.
std::string ProgramFileName();

}  // namespace platform
