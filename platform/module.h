// Shared objects loaded at run time: the program's own module and plug-in libraries. A symbol is
// handed out only when it lies inside the module that was asked: a name the module merely reaches
// through the libraries it depends on (a function of the C library, say) is never found through
// it, so a script can never call such a function by naming it.
#pragma once

namespace platform {

struct Module;
using ModuleHandle = Module*;

// The program itself; never null. It is never freed.
ModuleHandle GetProgramModule();
// Loads a shared object by narrow path (found as platform/path.h describes); null when it cannot
// be loaded.
ModuleHandle LoadModule(const char* path);
// Unloads a module that LoadModule gave; null and the program module are ignored.
void FreeModule(ModuleHandle module);
// The address of the symbol when the module itself defines it; null otherwise.
void* FindModuleSymbol(ModuleHandle module, const char* name);

}  // namespace platform
