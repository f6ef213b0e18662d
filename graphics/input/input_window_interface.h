// A window interface that feeds an input filter with its window's messages itself and takes the
// commands that the filter maps (the window sprite interface is one). The window then leaves that
// filter out of its own routing.
#pragma once
#include <cstdint>

#include "foundation/text/wide_string.h"
#include "graphics/window/window_interface.h"

class VInputFilter;

class VInputWindowInterface : public VWindowInterface {
    TZK_DECLARE_CLASS(VInputWindowInterface, VWindowInterface)
public:
    // The filter that this interface feeds from now on (null: none).
    virtual void AttachInputFilter(VInputFilter* filter) = 0;
    // Queues a command for the script, as the window's controls do.
    virtual void QueueCommand(const VWideString& fullId, std::int32_t notification,
                              std::int32_t parameter) = 0;
};
