#include "platform/fluidsynth/fluidsynth_library.h"

#include <dlfcn.h>

#include <mutex>

namespace platform {
namespace {

FluidSynthLibrary library;
const FluidSynthLibrary* loaded = nullptr;

const FluidSynthLibrary* Load() {
    // Kept for the rest of the process, like every library of the platform layer.
    void* module = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return nullptr;
#define QURELLO_FLUIDSYNTH_RESOLVE(name)                                      \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(module, #name)); \
    if (library.name == nullptr) return nullptr;
    QURELLO_FLUIDSYNTH_FUNCTIONS(QURELLO_FLUIDSYNTH_RESOLVE)
#undef QURELLO_FLUIDSYNTH_RESOLVE
    // Its notices would go to standard error; failures reach the caller as results.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        library.fluid_set_log_function(level, nullptr, nullptr);
    return &library;
}

}  // namespace

const FluidSynthLibrary* LoadFluidSynthLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { loaded = Load(); });
    return loaded;
}

}  // namespace platform
