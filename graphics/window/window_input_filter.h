// What a window asks of the input filter attached to it. The input filter (graphics/input) is
// built on windows, so a window knows it only through these operations.
#pragma once

#include "foundation/object/object.h"
#include "graphics/window/window_message_record.h"

class VWindow;
class VWindowInterface;

class VWindowInputFilter : public TZKObject {
    TZK_DECLARE_CLASS(VWindowInputFilter, TZKObject)
public:
    // Non-zero consumes the message; the record may be rewritten for the interface.
    virtual int FilterMessage(MSG* message) = 0;
    // The window tells the filter that it is attached to it or no longer.
    virtual void OnAttachWindow(VWindow* window) = 0;
    virtual void OnDetachWindow(VWindow* window) = 0;
    virtual VWindow* GetWindow() = 0;
    // The interface that feeds the filter itself, or null; the window then leaves the filter out
    // of its routing so that no message passes it twice.
    virtual VWindowInterface* GetWindowInterface() = 0;
};
