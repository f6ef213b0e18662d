// The engine's side of the plug-in tables: the records that put an owner word in front of each
// table, and the conversions between objects, contexts and files and their tables that every
// table entry uses. Plug-in libraries see only plugin_interface.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "script/runtime/plugin/plugin_interface.h"
#include "script/runtime/values/qs_plugin_faces.h"

class TZKFileObject;
class VQSContext;
class VQSObject;
class VQSValueServices;

// The callback block of a context: the context stands two words before the table.
struct VQSCallbackBlock {
    VQSContext* owner;
    std::uintptr_t reserved;
    VQS_CONTEXT_INTERFACE table;
};

// A host file handed to a library: the table first, then the file and whether the table owns it.
struct VQSStreamBlock {
    VQS_STREAM_INTERFACE table;
    TZKFileObject* file;
    bool owned;
};

// An object's "VQS_OBJECT" table, its block made when missing; null for null or without memory.
VQS_OBJECT* GetObjectTable(VQSObject* object);
// A new object handed to a library, which owns it from now on: its table, or null, with the object
// deleted, when no block can be made for it.
VQS_OBJECT* HandOverObject(VQSObject* object);
// The object that owns a "VQS_OBJECT" table; null for null.
VQSObject* GetTableOwner(VQS_OBJECT* table);
// A context's callback table (null for null) and back.
VQS_CONTEXT_INTERFACE* GetContextTable(VQSValueServices* context);
VQSContext* GetTableContext(VQS_CONTEXT_INTERFACE* table);

// A new block owned by the object whose table holds the given entries; null without memory.
VQSObjectBlock* MakeObjectBlock(VQSObject* owner, const VQS_OBJECT& entries);
// What an object's destructor does with its block: the owner word is cleared, entry Delete is
// called with the table (so a library learns that the object is gone), and the block is freed.
void ReleaseObjectBlock(void* block);
// The entries of every object's "VQS_OBJECT" table, which forward to the owner's operations.
const VQS_OBJECT& GetDefaultObjectEntries();
// Installs, when the run time starts, the entries of the objects' and values' tables, what the
// machine asks of plug-in libraries, and the way from a context to its callback table for the
// environment's libraries.
void InstallPluginTables();
// Entry Delete of the tables that the engine fills: deletes the table's owner.
void DeleteTableOwner(VQS_OBJECT* self);

// Files: a table that the library releases (owning the file when owned is set), and a table lent
// to a library for the length of one call, which its Release leaves alone.
VQS_STREAM_INTERFACE* MakeStreamTable(TZKFileObject* file, bool owned);
void LendStreamTable(VQSStreamBlock* block, TZKFileObject* file);
