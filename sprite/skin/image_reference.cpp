/*
 * Turns a skin's reference text into an id and an optional rectangle, reading one stream from left
 * to right, so the reads must keep the order of the syntax.
 */
#include "sprite/skin/image_reference.h"

#include <algorithm>

#include "foundation/format/stream_wide_string.h"
#include "sprite/style/style_attributes.h"

namespace {

// One number in the description's syntax, bounded to [low, high]; false when there is none.
bool ReadNumber(VStreamWideString& stream, std::int32_t low, std::int32_t high, std::int32_t* value) {
    if (stream.GetNumberRadix() < 0) return false;
    *value = std::clamp(stream.GetInteger(0), low, high);
    return true;
}

}  // namespace

VImageReference ParseImageReference(const VWideString& text) {
    VImageReference reference;
    VStreamWideString stream(text);
    stream.SkipSpace();
    reference.id = stream.GetToChar(u':');
    // Without the keyword the defaults stand: valid stays true and hasRect false.
    if (!stream.ReadIfToken(u"RECT")) return reference;
    ImageArea& rect = reference.rect;
    // The chain stops at the first part that fails, so rect may then hold only some of the
    // numbers; test valid before using it. "panel:RECT(8,0,32,16)" gives x 8, y 0, width 32 and
    // height 16.
    reference.valid =
        stream.ReadCharOf(u"(") != 0 &&
        ReadNumber(stream, -kMaxStyleCoordinate, kMaxStyleCoordinate, &rect.x) &&
        stream.ReadCharOf(u",") != 0 &&
        ReadNumber(stream, -kMaxStyleCoordinate, kMaxStyleCoordinate, &rect.y) &&
        stream.ReadCharOf(u",") != 0 && ReadNumber(stream, 0, kMaxStyleCoordinate, &rect.width) &&
        stream.ReadCharOf(u",") != 0 && ReadNumber(stream, 0, kMaxStyleCoordinate, &rect.height) &&
        stream.ReadCharOf(u")") != 0;
    reference.hasRect = reference.valid;
    return reference;
}
