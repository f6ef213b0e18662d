// The engine's virtual key of an SDL scan code: keys are named by where they lie on the Japanese
// keyboard, as its layout names them. The scan code is passed as a plain number so that callers
// need no SDL header.
#pragma once
#include <cstdint>

namespace platform {

// 0 for a key the engine has no name for.
std::uint32_t VirtualKeyOfScancode(int scancode);

}  // namespace platform
