#include "graphics/input/input_event.h"

bool VInputEventOrder::Copy(VInputEvent& to, const VInputEvent& from) {
    to.device = from.device;
    to.deviceNumber = from.deviceNumber;
    to.keyCode = from.keyCode;
    // Most events carry no command: an empty text is copied without taking memory.
    if (from.command.IsEmpty() && to.command.IsEmpty()) return true;
    return to.command.Assign(from.command);
}
