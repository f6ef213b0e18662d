// FreeType and fontconfig are loaded when a font is first opened, not with the program: a script
// that draws no text starts without mapping them and the libraries they bring with them.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <fontconfig/fontconfig.h>

#include <mutex>

namespace platform {

// Every FreeType and fontconfig function the fonts call.
#define QURELLO_FREETYPE_FUNCTIONS(X) \
    X(FT_Done_Face)                   \
    X(FT_Get_Char_Index)              \
    X(FT_GlyphSlot_Embolden)          \
    X(FT_GlyphSlot_Oblique)           \
    X(FT_Init_FreeType)               \
    X(FT_Load_Glyph)                  \
    X(FT_New_Face)                    \
    X(FT_Render_Glyph)                \
    X(FT_Request_Size)
#define QURELLO_FONTCONFIG_FUNCTIONS(X) \
    X(FcConfigSubstitute)               \
    X(FcDefaultSubstitute)              \
    X(FcFontMatch)                      \
    X(FcInitLoadConfigAndFonts)         \
    X(FcPatternAddInteger)              \
    X(FcPatternAddString)               \
    X(FcPatternCreate)                  \
    X(FcPatternDestroy)                 \
    X(FcPatternGetBool)                 \
    X(FcPatternGetInteger)              \
    X(FcPatternGetMatrix)               \
    X(FcPatternGetString)

struct FreeTypeLibrary {
#define QURELLO_FREETYPE_POINTER(name) decltype(&::name) name;
    QURELLO_FREETYPE_FUNCTIONS(QURELLO_FREETYPE_POINTER)
    QURELLO_FONTCONFIG_FUNCTIONS(QURELLO_FREETYPE_POINTER)
#undef QURELLO_FREETYPE_POINTER
    FT_Library freeType;  // faces are opened and closed under FreeTypeFaceLock
    FcConfig* config;
};

// Loads both libraries, starts FreeType and reads the font configuration once; null when either
// cannot be loaded here.
const FreeTypeLibrary* LoadFreeTypeLibrary();
// Held while a face is opened or closed: they share the FreeType instance.
std::mutex& FreeTypeFaceLock();

}  // namespace platform
