#include "graphics/input/input_event.h"

#include "foundation/core/text_compare.h"

int VInputEventOrder::Compare(const VInputEvent& a, const VInputEvent& b) {
    if (a.device != b.device) return a.device < b.device ? -1 : 1;
    if (a.deviceNumber != b.deviceNumber) return a.deviceNumber < b.deviceNumber ? -1 : 1;
    if (a.keyCode != b.keyCode) return a.keyCode < b.keyCode ? -1 : 1;
    return CompareWideText(a.command.GetText(), b.command.GetText());
}

bool VInputEventOrder::Copy(VInputEvent& to, const VInputEvent& from) {
    to.device = from.device;
    to.deviceNumber = from.deviceNumber;
    to.keyCode = from.keyCode;
    return to.command.Assign(from.command);
}
