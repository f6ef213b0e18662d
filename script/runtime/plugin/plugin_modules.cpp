#include "script/runtime/plugin/plugin_modules.h"

#include <atomic>

#include "platform/module.h"
#include "script/runtime/environment/environment.h"
#include "script/runtime/plugin/plugin_tables.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// The program's own object maker for scripts: a new object owned by the caller, or null.
using ProgramObjectMaker = VQSObject* (*)(VQSContext* context, const char16_t* name);

// The outcome of the one lookup of the program's export, found or not.
std::atomic<bool> programMakerSought{false};
std::atomic<ProgramObjectMaker> programMaker{nullptr};

ProgramObjectMaker FindProgramMaker(void* programModule) {
    if (!programMakerSought.load()) {
        // Two first lookups racing find the same answer.
        programMaker.store(reinterpret_cast<ProgramObjectMaker>(platform::FindModuleSymbol(
            static_cast<platform::ModuleHandle>(programModule), "vqs_CreateExtendedObject")));
        programMakerSought.store(true);
    }
    return programMaker.load();
}

}  // namespace

void StartPluginModules(VQSContext* context) {
    VQSEnvironment* environment = context->GetEnvironment();
    if (environment == nullptr) return;
    for (std::int32_t i = 0; i < environment->GetModuleCount(); ++i)
        environment->GetModule(i)->Start(context);
}

void StopPluginModules(VQSContext* context) {
    VQSEnvironment* environment = context->GetEnvironment();
    if (environment == nullptr) return;
    for (std::int32_t i = 0; i < environment->GetModuleCount(); ++i) environment->GetModule(i)->Stop(context);
}

VQSObject* CreateProvidedObject(VQSContext* context, void* programModule, const char16_t* name) {
    if (programModule != nullptr) {
        if (ProgramObjectMaker maker = FindProgramMaker(programModule)) {
            if (VQSObject* object = maker(context, name)) return object;
        }
    }
    VQSEnvironment* environment = context->GetEnvironment();
    if (environment == nullptr) return nullptr;
    for (std::int32_t i = 0; i < environment->GetModuleCount(); ++i) {
        VQS_PLUGIN_INTERFACE* table = environment->GetModule(i)->GetTable();
        if (table == nullptr || table->CreateObject == nullptr) continue;
        // The library answers with the table of an object it made; the object is the caller's now.
        if (VQS_OBJECT* object = table->CreateObject(table, GetContextTable(context), name)) {
            return GetTableOwner(object);
        }
    }
    return nullptr;
}
