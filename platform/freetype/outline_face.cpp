/*
 * Tells whether a face name leads to an installed outline font: the name is mapped to a family,
 * fontconfig gives its best match, and the match counts only if it bears that family name and has
 * outlines. Without a family, the libraries or a match the answer is false.
 */
#include <string>

#include "platform/font.h"
#include "platform/freetype/freetype_library.h"

namespace platform {
namespace {

// ASCII letters compared without case, as family names are.
bool SameFamily(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

}  // namespace

bool IsOutlineFace(std::string_view faceName) {
    const std::string family = MapFaceName(faceName);
    if (family.empty()) return false;
    const FreeTypeLibrary* ft = LoadFreeTypeLibrary();
    if (ft == nullptr) return false;
    FcPattern* pattern = ft->FcPatternCreate();
    if (pattern == nullptr) return false;
    ft->FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Both substitutions have to come before FcFontMatch, which expects a pattern already
    // completed by the configuration and the defaults.
    ft->FcConfigSubstitute(ft->config, pattern, FcMatchPattern);
    ft->FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = ft->FcFontMatch(ft->config, pattern, &result);
    ft->FcPatternDestroy(pattern);
    if (found == nullptr) return false;
    // fontconfig always answers with its nearest face: only one of the asked family counts.
    bool named = false;
    FcChar8* name = nullptr;
    // A font may carry several family names, so they are tried by index until one fits or none is
    // left.
    for (int i = 0; !named && ft->FcPatternGetString(found, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        named = SameFamily(reinterpret_cast<const char*>(name), family);
    FcBool outline = FcFalse;
    ft->FcPatternGetBool(found, FC_OUTLINE, 0, &outline);
    ft->FcPatternDestroy(found);
    return named && outline == FcTrue;
}

}  // namespace platform
