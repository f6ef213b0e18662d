/*
 * Finds the FreeType and fontconfig functions at run time and fills one process-wide table with
 * them, the started FreeType instance and the font configuration. LoadFreeTypeLibrary runs the
 * load a single time and gives all callers the same result: the table, or null if a step failed.
 */
#include "platform/freetype/freetype_library.h"

#include <dlfcn.h>

#include <mutex>

namespace platform {
namespace {

FreeTypeLibrary library;
// Set only from the result of Load, so a table that was filled halfway stays hidden behind null.
const FreeTypeLibrary* loaded = nullptr;
std::mutex faceLock;

const FreeTypeLibrary* Load() {
    // Kept for the rest of the process, like every library of the platform layer.
    void* freeType = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
    if (freeType == nullptr) return nullptr;
    void* fontConfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (fontConfig == nullptr) return nullptr;
#define QURELLO_FREETYPE_RESOLVE(module, name)                                \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(module, #name)); \
    if (library.name == nullptr) return nullptr;
#define QURELLO_FREETYPE_RESOLVE_FT(name) QURELLO_FREETYPE_RESOLVE(freeType, name)
#define QURELLO_FREETYPE_RESOLVE_FC(name) QURELLO_FREETYPE_RESOLVE(fontConfig, name)
    QURELLO_FREETYPE_FUNCTIONS(QURELLO_FREETYPE_RESOLVE_FT)
    QURELLO_FONTCONFIG_FUNCTIONS(QURELLO_FREETYPE_RESOLVE_FC)
#undef QURELLO_FREETYPE_RESOLVE_FC
#undef QURELLO_FREETYPE_RESOLVE_FT
#undef QURELLO_FREETYPE_RESOLVE
    if (library.FT_Init_FreeType(&library.freeType) != 0) return nullptr;
    library.config = library.FcInitLoadConfigAndFonts();
    if (library.config == nullptr) return nullptr;
    return &library;
}

}  // namespace

const FreeTypeLibrary* LoadFreeTypeLibrary() {
    static std::once_flag once;
    // A failed load uses up the one run too: Load returns normally, so later calls get null
    // without another try.
    std::call_once(once, [] { loaded = Load(); });
    return loaded;
}

std::mutex& FreeTypeFaceLock() {
    return faceLock;
}

}  // namespace platform
