// The script structure "InputEvent": one VInputEvent as the members "idType", "iDevNum", "iKeyNum"
// (Integers) and "strCommand" (String).
#pragma once

#include "graphics/input/input_event.h"

class VQSHash;
class VQSStructure;
class VQSElementArray;

// A missing member reads as 0 or the empty text.
VInputEvent ReadInputEventStructure(const VQSHash& structure);
// Replaces or adds the four members.
void WriteInputEventStructure(VQSHash* structure, const VInputEvent& event);
// A new structure of type "InputEvent" holding the event; null without memory.
VQSStructure* MakeInputEventStructure(const VInputEvent& event);

// The member call's argument at the index (references followed) when it is a structure, else null.
VQSStructure* GetStructureArgument(const VQSElementArray* arguments, int index);
