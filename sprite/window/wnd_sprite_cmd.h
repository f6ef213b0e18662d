// A command queued by a window sprite tree for the script: a control's notification, or a command
// that the input filter mapped.
#pragma once
#include <cstdint>

#include "foundation/object/object.h"
#include "foundation/text/wide_string.h"

class VWndSpriteCmd : public TZKObject {
    TZK_DECLARE_CLASS(VWndSpriteCmd, TZKObject)
public:
    VWideString strID;      // the last part of the full ID, after its last backslash or slash
    VWideString strFullID;  // the IDs of the path from the window, joined with backslashes
    std::int32_t nNotification = 0;
    std::int32_t nParameter = 0;
};
