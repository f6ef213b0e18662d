#include "platform/machine_stack.h"

#include <cstdint>
#include <limits>
#include <pthread.h>

namespace platform {

namespace {

// The lowest address of the calling thread's stack, asked once per thread; 0 when unknown.
std::uintptr_t StackLimit() {
    thread_local const std::uintptr_t limit = [] {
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
