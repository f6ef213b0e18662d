/*
 * Carries input events between the engine's plain record and the script's structure, reading and
 * writing the same four member names so that an event survives the round trip, and picks
 * structures out of a member call's arguments.
 */
#include "script/objects/visual/input/input_event_structure.h"

#include <memory>

#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_structure.h"

VInputEvent ReadInputEventStructure(const VQSHash& structure) {
    VInputEvent event;
    event.device = structure.GetInteger(u"idType", 0);
    event.deviceNumber = structure.GetInteger(u"iDevNum", 0);
    event.keyCode = structure.GetInteger(u"iKeyNum", 0);
    structure.GetString(event.command, u"strCommand", u"");
    return event;
}

void WriteInputEventStructure(VQSHash* structure, const VInputEvent& event) {
    structure->SetInteger(u"idType", event.device);
    structure->SetInteger(u"iDevNum", event.deviceNumber);
    structure->SetInteger(u"iKeyNum", event.keyCode);
    structure->SetString(u"strCommand", event.command.GetText());
}

VQSStructure* MakeInputEventStructure(const VInputEvent& event) {
    auto* structure = new VQSStructure(u"InputEvent");
    // Allocation can yield null here; the null is passed on, and the caller has to report it.
    if (structure != nullptr) WriteInputEventStructure(structure, event);
    return structure;
}

VQSStructure* GetStructureArgument(const VQSElementArray* arguments, int index) {
    // References are followed before the cast, since the class test must see the object itself.
    VQSObject* value = arguments != nullptr ? VQSObject::GetRealObject(arguments->GetAt(index)) : nullptr;
    return TZKDynamicCast<VQSStructure>(value, "VQSStructure");
}
