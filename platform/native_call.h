// Calls a native function whose argument list is known only at run time: the arguments in order,
// passed by the machine's C calling convention, and a 32-bit integer result.
#pragma once
#include <cstdint>

namespace platform {

struct NativeArgument {
    enum Kind : std::uint8_t { kInt32, kDouble, kPointer };

    static NativeArgument Int32(std::int32_t value) { return {kInt32, value, 0.0, nullptr}; }
    static NativeArgument Double(double value) { return {kDouble, 0, value, nullptr}; }
    static NativeArgument Pointer(void* value) { return {kPointer, 0, 0.0, value}; }

    Kind kind;
    std::int32_t int32Value;
    double doubleValue;
    void* pointerValue;
};

enum class NativeCallResult : std::uint8_t {
    kReturned,  // the function returned; the result is set
    kRefused,   // the call could not be prepared: the function was not called
    kFaulted,   // a processor fault inside the function abandoned it; the result is untouched
};

// Calls int function(arguments...).
NativeCallResult CallNativeFunction(void* function, const NativeArgument* arguments, int count,
                                    std::int32_t* result);

}  // namespace platform
