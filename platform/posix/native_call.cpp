#include "platform/native_call.h"

#include <ffi.h>

#include <vector>

namespace platform {

bool CallNativeFunction(void* function, const NativeArgument* arguments, int count, std::int32_t* result) {
    if (function == nullptr || count < 0 || (count > 0 && arguments == nullptr)) return false;
    std::vector<ffi_type*> types(count);
    std::vector<void*> values(count);
    for (int i = 0; i < count; ++i) {
        const NativeArgument& argument = arguments[i];
        switch (argument.kind) {
            case NativeArgument::kInt32:
                types[i] = &ffi_type_sint32;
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
                return false;
        }
    }
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(count), &ffi_type_sint32, types.data()) !=
        FFI_OK) {
        return false;
    }
    ffi_arg value = 0;  // results narrower than a register are widened into a whole one
    ffi_call(&cif, FFI_FN(function), &value, values.data());
    *result = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace platform
