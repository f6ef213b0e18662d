#include "platform/signals.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <csetjmp>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kAlternateStackSize = 256 * 1024;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};

std::atomic<FaultHandler> g_handler{nullptr};

// The actions that were in place before ours, for faults that neither a guard nor a handler
// takes; kept from the first installation.
std::mutex g_installLock;
std::atomic<bool> g_installed{false};
struct sigaction g_previous[std::size(kSignals)];

// The innermost RunGuarded of the thread, or null.
thread_local sigjmp_buf* t_guard = nullptr;

// The calling thread's alternate stack, given up when the thread ends.
struct AlternateStack {
    void* memory = nullptr;
    ~AlternateStack() {
        if (memory == nullptr) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(memory, kAlternateStackSize);
    }
};
thread_local AlternateStack t_stack;

std::uint32_t CodeOf(int signal, int code) {
    switch (signal) {
        case SIGSEGV:
            return kFaultAccessViolation;
        case SIGBUS:
            return code == BUS_ADRALN ? kFaultMisalignment : kFaultInPageError;
        case SIGILL:
            return code == ILL_PRVOPC || code == ILL_PRVREG ? kFaultPrivilegedInstruction
                                                            : kFaultIllegalInstruction;
        case SIGTRAP:
            return code == TRAP_TRACE ? kFaultSingleStep : kFaultBreakpoint;
        default:
            break;
    }
    switch (code) {
        case FPE_INTDIV:
            return kFaultIntegerDivideByZero;
        case FPE_INTOVF:
            return kFaultIntegerOverflow;
        case FPE_FLTDIV:
            return kFaultFloatDivideByZero;
        case FPE_FLTOVF:
            return kFaultFloatOverflow;
        case FPE_FLTUND:
            return kFaultFloatUnderflow;
        case FPE_FLTRES:
            return kFaultFloatInexact;
        case FPE_FLTSUB:
            return kFaultArrayBounds;
        default:
            return kFaultFloatInvalid;
    }
}

// Hands a fault that nothing of ours takes to the action that was there before us, else to the
// system's default, which ends the process once the handler returns.
void PassOn(int signal, siginfo_t* info, void* context) {
    const std::size_t index = static_cast<std::size_t>(
        std::find(std::begin(kSignals), std::end(kSignals), signal) - std::begin(kSignals));
    const struct sigaction& previous = g_previous[index];
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        if ((previous.sa_flags & SA_SIGINFO) != 0) {
            previous.sa_sigaction(signal, info, context);
        } else {
            previous.sa_handler(signal);
        }
        return;
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

void OnSignal(int signal, siginfo_t* info, void* context) {
    if (sigjmp_buf* guard = t_guard) {
        t_guard = nullptr;
        siglongjmp(*guard, 1);
    }
    auto* uc = static_cast<ucontext_t*>(context);
    greg_t* r = uc->uc_mcontext.gregs;
    FaultContext fault{};
    fault.code = CodeOf(signal, info->si_code);
    fault.thread = CurrentThreadId();
    fault.faultAddress = reinterpret_cast<std::uintptr_t>(info->si_addr);
    fault.rax = r[REG_RAX], fault.rbx = r[REG_RBX], fault.rcx = r[REG_RCX], fault.rdx = r[REG_RDX];
    fault.rsi = r[REG_RSI], fault.rdi = r[REG_RDI], fault.rbp = r[REG_RBP], fault.rsp = r[REG_RSP];
    fault.r8 = r[REG_R8], fault.r9 = r[REG_R9], fault.r10 = r[REG_R10], fault.r11 = r[REG_R11];
    fault.r12 = r[REG_R12], fault.r13 = r[REG_R13], fault.r14 = r[REG_R14], fault.r15 = r[REG_R15];
    fault.rip = r[REG_RIP], fault.rflags = r[REG_EFL];
    // CS, GS, FS and SS share one word; DS and ES are not saved, and user code never changes them.
    const auto segments = static_cast<std::uint64_t>(r[REG_CSGSFS]);
    fault.cs = static_cast<std::uint16_t>(segments), fault.gs = static_cast<std::uint16_t>(segments >> 16);
    fault.fs = static_cast<std::uint16_t>(segments >> 32),
    fault.ss = static_cast<std::uint16_t>(segments >> 48);
    asm("mov %%ds, %0" : "=r"(fault.ds));
    asm("mov %%es, %0" : "=r"(fault.es));
    // The processor reports a breakpoint after its one-byte instruction.
    const bool breakpoint = signal == SIGTRAP && info->si_code == SI_KERNEL;
    if (breakpoint) fault.rip -= 1;

    FaultHandler handler = g_handler.load();
    if (handler == nullptr) {
        PassOn(signal, info, context);
        return;
    }
    if (handler(&fault) == FaultAction::kContinue) {
        r[REG_RIP] = static_cast<greg_t>(fault.rip);
        r[REG_EFL] = static_cast<greg_t>(fault.rflags);
        return;
    }
    // The signal is blocked while this runs: raised now, it ends the process once we return.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

void InstallActions() {
    std::lock_guard<std::mutex> lock(g_installLock);
    struct sigaction action {};
    action.sa_sigaction = &OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction previous {};
        sigaction(kSignals[i], &action, &previous);
        if (!g_installed.load() && previous.sa_sigaction != &OnSignal) g_previous[i] = previous;
    }
    g_installed.store(true);
}

}  // namespace

void InstallFaultHandler(FaultHandler handler) {
    g_handler.store(handler);
    if (t_stack.memory == nullptr) {
        void* memory =
            mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED) {
            stack_t stack{};
            stack.ss_sp = memory;
            stack.ss_size = kAlternateStackSize;
            if (sigaltstack(&stack, nullptr) == 0) {
                t_stack.memory = memory;
            } else {
                munmap(memory, kAlternateStackSize);
            }
        }
    }
    InstallActions();
}

bool RunGuarded(void (*body)(void* data), void* data) {
    if (!g_installed.load()) InstallActions();
    sigjmp_buf guard;
    sigjmp_buf* const outer = t_guard;
    if (sigsetjmp(guard, 1) != 0) {
        t_guard = outer;
        return false;
    }
    t_guard = &guard;
    body(data);
    t_guard = outer;
    return true;
}

// The kernel copies from memory into a pipe without faulting: an unreadable page gives an error.
// The write goes to the kernel directly: the memory read is meant to be anyone's.
std::size_t ReadMemorySafely(void* destination, std::uintptr_t address, std::size_t count) {
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) return 0;
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto* out = static_cast<std::uint8_t*>(destination);
    std::size_t done = 0;
    while (done < count) {
        const std::uintptr_t at = address + done;
        const std::size_t chunk = std::min<std::size_t>(count - done, page - at % page);
        if (at < address || syscall(SYS_write, pipe[1], at, chunk) != static_cast<long>(chunk)) break;
        if (read(pipe[0], out + done, chunk) != static_cast<ssize_t>(chunk)) break;
        done += chunk;
    }
    close(pipe[0]);
    close(pipe[1]);
    return done;
}

std::string ProgramFileName() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace platform
