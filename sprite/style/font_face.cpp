/*
 * Tests the faces from left to right and returns the first that the catalog accepts. Empty entries
 * are skipped, and blanks around a name are kept as part of it.
 */
#include "sprite/style/font_face.h"

VString ResolveFontFace(const VString& faceList, const VFontFaceCatalog& catalog) {
    const std::int32_t length = faceList.GetLength();
    std::int32_t start = 0;
    for (std::int32_t end = faceList.FindChar(';', 0); end >= 0; end = faceList.FindChar(';', start)) {
        VString face = faceList.Middle(start, end - start);
        if (!face.IsEmpty() && catalog.IsTrueTypeFace(face.GetText())) return face;
        start = end + 1;
    }
    // start is 0 only when no semicolon was found; for "a;b" with "a" rejected it is 2, which
    // leaves "b".
    return start == 0 ? faceList : faceList.Middle(start, length - start);
}
