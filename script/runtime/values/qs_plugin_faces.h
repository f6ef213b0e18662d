// The faces that values show to plug-in libraries: every object's "VQS_OBJECT" block and the
// type-specific tables kept inside the values. The records are the values' own; the entries that
// fill them belong to the plug-in layer above, which installs them when the run time starts
// (VQurelloScript::Initialize). Until then no object has a block or answers for a table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "script/runtime/plugin/plugin_interface.h"

class VQSObject;

// The "VQS_OBJECT" block of an object, made on demand and owned by the object: the owner stands
// two words before the table.
struct VQSObjectBlock {
    VQSObject* owner;  // cleared first when the object goes
    std::uintptr_t reserved;
    VQS_OBJECT table;
};

// A type-specific table kept inside its value: the owner stands one word before the table.
template <typename Owner, typename Table>
struct VQSInterfaceTable {
    Owner* owner = nullptr;
    Table table{};
};

// The record that holds a table, from the table's address.
template <typename Record, typename Table>
Record* GetTableRecord(Table* table) {
    return reinterpret_cast<Record*>(reinterpret_cast<char*>(table) - offsetof(Record, table));
}

// What the plug-in layer installs: the entries of every object's block, what an object's
// destructor does with its block, and the entries of the value types' tables.
struct VQSPluginFaces {
    const VQS_OBJECT* objectEntries;
    void (*releaseObjectBlock)(void* block);
    const VQS_REFERENCE_INTERFACE* referenceEntries;
    const VQS_INTEGER_INTERFACE* integerEntries;
    const VQS_REAL_INTERFACE* realEntries;
    const VQS_STRING_INTERFACE* stringEntries;
    const VQS_ARRAY_INTERFACE* arrayEntries;
    const VQS_HASH_INTERFACE* hashEntries;
};

void InstallPluginFaces(const VQSPluginFaces* faces);
// The installed faces, or null.
const VQSPluginFaces* GetPluginFaces();
