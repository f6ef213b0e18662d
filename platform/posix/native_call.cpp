/*
 * Calls a function known only by its address, with arguments whose kinds are chosen at run time,
 * through libffi. It first builds the type and value arrays and the call description, then makes
 * the call under RunGuarded, so that a fault in the function comes back as a result code. An
 * argument kind it does not know is refused before the call.
 */
#include "platform/native_call.h"

#include <ffi.h>

#include <vector>

#include "platform/signals.h"

namespace platform {

namespace {

// What the guarded call needs, prepared beforehand: a fault leaves the call by a jump, so nothing
// in its frame may need releasing.
struct PreparedCall {
    ffi_cif* cif;
    void* function;
    void** values;
    ffi_arg* result;
};

void CallPrepared(void* data) {
    const auto* call = static_cast<const PreparedCall*>(data);
    ffi_call(call->cif, FFI_FN(call->function), call->result, call->values);
}

}  // namespace

NativeCallResult CallNativeFunction(void* function, const NativeArgument* arguments, int count,
                                    std::int32_t* result) {
    if (function == nullptr || count < 0 || (count > 0 && arguments == nullptr)) {
        return NativeCallResult::kRefused;
    }
    std::vector<ffi_type*> types(count);
    std::vector<void*> values(count);
    for (int i = 0; i < count; ++i) {
        const NativeArgument& argument = arguments[i];
        switch (argument.kind) {
            case NativeArgument::kInt32:
                types[i] = &ffi_type_sint32;
                // libffi takes the address of each value, so these point into the caller's array,
                // which must stay in place until the call returns.
                values[i] = const_cast<std::int32_t*>(&argument.int32Value);
                break;
            case NativeArgument::kDouble:
                types[i] = &ffi_type_double;
                values[i] = const_cast<double*>(&argument.doubleValue);
                break;
            case NativeArgument::kPointer:
                types[i] = &ffi_type_pointer;
                values[i] = const_cast<void**>(&argument.pointerValue);
                break;
            default:
                return NativeCallResult::kRefused;
        }
    }
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(count), &ffi_type_sint32, types.data()) !=
        FFI_OK) {
        return NativeCallResult::kRefused;
    }
    ffi_arg value = 0;  // results narrower than a register are widened into a whole one
    PreparedCall call{&cif, function, values.data(), &value};
    // The vectors belong to this frame, outside the guarded call, so they are still released when
    // a fault cuts the call short. The caller's result is then left unwritten.
    if (!RunGuarded(&CallPrepared, &call)) return NativeCallResult::kFaulted;
    *result = static_cast<std::int32_t>(value);
    return NativeCallResult::kReturned;
}

}  // namespace platform
