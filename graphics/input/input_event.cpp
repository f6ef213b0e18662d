#include "graphics/input/input_event.h"

bool VInputEventOrder::Copy(VInputEvent& to, const VInputEvent& from) {
    to.device = from.device;
    to.deviceNumber = from.deviceNumber;
    to.keyCode = from.keyCode;
    return to.command.Assign(from.command);
}
