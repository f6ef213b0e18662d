// The program entry. Until the script host is built it reports what this build contains.
#include <cstdio>

#include "foundation/error.h"
#include "foundation/heap.h"

int main(int argc, char** argv) {
    std::printf("Qurello dravel: foundation library (engine heap, root object, error results, text comparison)\n");
    if (argc > 1) std::printf("the script host is not part of this build yet; %s was not run\n", argv[1]);
    void* block = tzkHeapAllocate(nullptr, 16, kHeapZeroFill);
    std::printf("engine heap: %s\n", block != nullptr ? "ready" : "unavailable");
    tzkHeapFree(nullptr, block, 0);
    return 0;
}
