#include "platform/sdl/sdl_library.h"

#include <dlfcn.h>

#include <cassert>
#include <mutex>

namespace platform {
namespace {

SdlLibrary library;
const SdlLibrary* loaded = nullptr;

const SdlLibrary* Load() {
    // Kept for the rest of the process: SDL's own threads may run until it ends.
    void* module = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return nullptr;
#define QURELLO_SDL_RESOLVE(name)                                             \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(module, #name)); \
    if (library.name == nullptr) return nullptr;
    QURELLO_SDL_FUNCTIONS(QURELLO_SDL_RESOLVE)
#undef QURELLO_SDL_RESOLVE
    return &library;
}

}  // namespace

const SdlLibrary* LoadSdlLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { loaded = Load(); });
    return loaded;
}

const SdlLibrary& Sdl() {
    assert(loaded != nullptr);
    return *loaded;
}

}  // namespace platform
