/*
 * Cuts a face name to its field by stepping over whole characters and keeping those that fit.
 */
#include "graphics/font/log_font.h"

#include <cstring>

#include "platform/codepage.h"

void StoreFaceName(VLogFont& font, const char* face) {
    std::size_t count = 0;
    for (std::size_t i = 0; face != nullptr && face[i] != '\0';) {
        const bool lead =
            platform::IsAnsiLeadByte(static_cast<unsigned char>(face[i])) && face[i + 1] != '\0';
        const std::size_t size = lead ? 2 : 1;
        // With 30 bytes taken, a double-byte character would end at 32 and is dropped, while a
        // single byte still fits.
        if (i + size > kFaceNameSize - 1) break;
        i += size;
        count = i;
    }
    if (count > 0) std::memcpy(font.lfFaceName, face, count);
    // Clearing the whole tail both terminates the name and removes what is left of a longer
    // earlier one.
    std::memset(font.lfFaceName + count, 0, kFaceNameSize - count);
}
