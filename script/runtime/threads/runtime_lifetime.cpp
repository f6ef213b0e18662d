// The run time's first Initialize and last Release: the values' globals, the tables through which
// plug-in libraries see objects, and the script thread classes that the object factory makes by
// name. They live here, at the top of the run time's
// layers, where every part is known.
#include "script/runtime/plugin/plugin_tables.h"
#include "script/runtime/threads/script_thread.h"
#include "script/runtime/values/qurello_script.h"

void VQurelloScript::Initialize(std::uint32_t heapFlags, TZKHeap heap) {
    if (!StartGlobals(heapFlags, heap)) return;
    InstallPluginTables();
    RegisterThreadClasses();
}

// Threads that outlived their contexts go before the tables that their objects look up.
void VQurelloScript::Release() {
    if (!LeaveGlobals()) return;
    VQSThread::FreeAllOrphans();
    ReleaseGlobals();
}
