// What a context asks of the environment's plug-in libraries: starting them when it attaches an
// image, stopping them when it lets the image go, and objects of classes that the program or a
// library provides.
#pragma once

class VQSContext;
class VQSObject;

// Attach of every library of the context's environment that has an entry table and is not
// started yet, with the context's callback table.
void StartPluginModules(VQSContext* context);
// Detach of every started library, with the context's callback table.
void StopPluginModules(VQSContext* context);
// An object made by the program's export "vqs_CreateExtendedObject" (looked up once per process)
// when the program module is known, else by the first library, in load order, whose CreateObject
// answers; the caller owns it. Null when none makes one.
VQSObject* CreateProvidedObject(VQSContext* context, void* programModule, const char16_t* name);
