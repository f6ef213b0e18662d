// Face lists: "a;b;c" names faces in order of preference; each but the last counts only when the
// system has it as a TrueType (outline) font, and the last is taken untested.
#pragma once
#include <cstdint>

#include "foundation/text/narrow_string.h"
#include "graphics/font/log_font.h"

// The font-family enumeration of the system, reduced to the one question the face lists ask.
class VFontFaceCatalog {
public:
    virtual ~VFontFaceCatalog() = default;
    // Whether a font family of that face (system text) reports a TrueType font.
    virtual bool IsTrueTypeFace(const char* face) const = 0;
};

// The face that a list stands for; a list without ';' is taken unchanged.
VString ResolveFontFace(const VString& faceList, const VFontFaceCatalog& catalog);
