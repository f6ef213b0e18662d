// The engine library's start and end, for the process and for each thread that runs engine code.
// Exported by name so that plug-in modules start and stop the same library.
#pragma once
#include <cstdint>

#include "foundation/heap/heap.h"

constexpr std::uint32_t kLibraryVersion = 199072;

TZK_EXPORT std::uint32_t zrmGetLibraryVersion();
// Counted: only the first call starts the library (processor flags and routines, floating-point
// state, codec tables, global and image heaps, the calling thread's task, timer resolution).
TZK_EXPORT void zrmInitializeLibrary();
// Counted: only the call that balances the first start ends the library and releases its heaps.
TZK_EXPORT void zrmCloseLibrary();
// The heap of image buffers and drawing contexts (zero-filled blocks), made on first use.
TZK_EXPORT TZKHeap zrmGetImageGlobalHeap();

// Per-thread start and end of threads that run codec, sound or 3D code.
void InitializeCodeThread();
void CloseCodeThread();

// The codec subsystem's builder of its cosine tables, run once when the library starts.
void SetCosineTableInitializer(void (*initializer)());
