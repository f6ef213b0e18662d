// Image references of a skin: a resource id, optionally followed by a colon, the keyword "RECT"
// and a parenthesised left, top, width and height of a rectangle inside the resource's image.
#pragma once

#include "foundation/image/image_buffer.h"
#include "foundation/text/wide_string.h"

struct VImageReference {
    VWideString id;  // up to the first colon, leading blanks skipped
    // False when a "RECT" part is malformed: the reference then names nothing.
    bool valid = true;
    bool hasRect = false;
    // Bounded to what layouts take, so that its edges never overflow.
    ImageArea rect{0, 0, 0, 0};
};

VImageReference ParseImageReference(const VWideString& text);
