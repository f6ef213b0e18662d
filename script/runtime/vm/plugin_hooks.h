// Plug-in libraries belong to the plug-in layer above the machine. The machine starts and stops
// them with its image, calls their exports as global functions and asks the program and them for
// objects of classes they provide through these entries, which the plug-in layer installs when
// the run time starts (VQurelloScript::Initialize). Without them no library is started, called or
// asked.
#pragma once
#include "foundation/core/error.h"

class VQSContext;
class VQSElementArray;
class VQSObject;

struct VQSPluginHooks {
    void (*startModules)(VQSContext* context);
    void (*stopModules)(VQSContext* context);
    // Sets faulted when a processor fault abandoned the function.
    TZKError (*callExport)(VQSContext* context, void* function, VQSElementArray* arguments, bool* faulted);
    // A new object owned by the caller, or null.
    VQSObject* (*createProvidedObject)(VQSContext* context, void* programModule, const char16_t* name);
};

void InstallPluginHooks(const VQSPluginHooks* hooks);
// The installed entries, or null.
const VQSPluginHooks* GetPluginHooks();
