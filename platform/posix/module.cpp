/*
 * Loads shared objects, looks up symbols in them and unloads them, on top of the dynamic loader. A
 * module pairs the loader's handle with its link map; the lookup uses the map to accept only
 * symbols that the module itself defines.
 */
#include "platform/module.h"

#include <dlfcn.h>
#include <link.h>

#include <string>

#include "platform/path.h"

namespace platform {

struct Module {
    void* handle;
    link_map* map;  // identifies the object that a symbol address belongs to
};

namespace {

bool Describe(void* handle, Module* module) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return false;
    module->handle = handle;
    module->map = map;
    return true;
}

}  // namespace

// Made once and kept for the whole run; FreeModule compares with it and leaves it alone.
ModuleHandle GetProgramModule() {
    static Module program = [] {
        Module module{nullptr, nullptr};
        if (void* handle = dlopen(nullptr, RTLD_NOW)) Describe(handle, &module);
        return module;
    }();
    return &program;
}

ModuleHandle LoadModule(const char* path) {
    std::string diskPath;
    if (path == nullptr || !ResolvePath(path, false, &diskPath)) return nullptr;
    // A name without a directory would make the loader search its own paths: always name the file.
    if (diskPath.find('/') == std::string::npos) diskPath.insert(0, "./");
    void* handle = dlopen(diskPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    auto* module = new Module;
    if (!Describe(handle, module)) {
        delete module;
        dlclose(handle);
        return nullptr;
    }
    return module;
}

void FreeModule(ModuleHandle module) {
    if (module == nullptr || module == GetProgramModule()) return;
    dlclose(module->handle);
    delete module;
}

// dlsym also searches the module's dependencies, so the object that holds the address is compared
// with the module: a C library function asked of a module that merely links to it gives null.
void* FindModuleSymbol(ModuleHandle module, const char* name) {
    if (module == nullptr || module->handle == nullptr || name == nullptr) return nullptr;
    void* symbol = dlsym(module->handle, name);
    if (symbol == nullptr) return nullptr;
    Dl_info info;
    link_map* owner = nullptr;
    if (dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0) return nullptr;
    return owner == module->map ? symbol : nullptr;
}

}  // namespace platform
