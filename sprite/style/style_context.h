// What the style parsers need from the skin that declares the styles: named styles, image
// references resolved to image records, the report of problems, and the system's font faces.
#pragma once
#include "foundation/description/description.h"
#include "foundation/image/image_buffer.h"
#include "foundation/text/wide_string.h"
#include "sprite/style/font_face.h"

class VStyleContext : public VFontFaceCatalog {
public:
    // The style element declared under the id, or null.
    virtual const VDescription* FindStyle(const VWideString& id) const = 0;
    // The image record that an image reference names: the resource's own record, the holder
    // filled with a rectangle of it, or null when the reference resolves to nothing.
    virtual const ImageBufferInfo* GetImageResource(const VWideString& reference,
                                                    ImageBufferInfo* holder) = 0;
    // One problem met while parsing, as system (Shift-JIS) text.
    virtual void OnError(const char* message) = 0;
};
