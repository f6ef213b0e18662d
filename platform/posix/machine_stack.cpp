#include "platform/machine_stack.h"

#include <cstdint>
#include <limits>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

// The C library's record of where the main thread's stack begins (its highest used address).
extern "C" void* __libc_stack_end;

namespace platform {

namespace {

// The main thread's stack grows down from where the C library began it, as far as the stack
// limit allows. Reckoned from these two, it costs no reading of the process's memory map, which
// the general query does for the main thread (a noticeable part of the program's start-up). 0
// when the limit is unlimited.
std::uintptr_t MainStackLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    const auto top = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
    return top > limit.rlim_cur ? top - limit.rlim_cur : 0;
}

// The lowest address of the calling thread's stack, asked once per thread; 0 when unknown.
std::uintptr_t StackLimit() {
    thread_local const std::uintptr_t limit = [] {
        if (getpid() == gettid()) {
            if (const std::uintptr_t main = MainStackLimit()) return main;
        }
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return std::uintptr_t{0};
        void* lowest = nullptr;
        std::size_t size = 0;
        const int error = pthread_attr_getstack(&attributes, &lowest, &size);
        pthread_attr_destroy(&attributes);
        return error == 0 ? reinterpret_cast<std::uintptr_t>(lowest) : std::uintptr_t{0};
    }();
    return limit;
}

}  // namespace

std::size_t MachineStackLeft() {
    const std::uintptr_t limit = StackLimit();
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (limit == 0) return std::numeric_limits<std::size_t>::max();
    return here > limit ? here - limit : 0;
}

}  // namespace platform
