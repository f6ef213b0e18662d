#include "sprite/style/font_face.h"

#include <cstring>

#include "platform/codepage.h"

VString ResolveFontFace(const VString& faceList, const VFontFaceCatalog& catalog) {
    const std::int32_t length = faceList.GetLength();
    std::int32_t start = 0;
    for (std::int32_t end = faceList.FindChar(';', 0); end >= 0; end = faceList.FindChar(';', start)) {
        VString face = faceList.Middle(start, end - start);
        if (!face.IsEmpty() && catalog.IsTrueTypeFace(face.GetText())) return face;
        start = end + 1;
    }
    return start == 0 ? faceList : faceList.Middle(start, length - start);
}

void StoreFaceName(VLogFont& font, const char* face) {
    std::size_t count = 0;
    for (std::size_t i = 0; face[i] != '\0';) {
        const bool lead =
            platform::IsAnsiLeadByte(static_cast<unsigned char>(face[i])) && face[i + 1] != '\0';
        const std::size_t size = lead ? 2 : 1;
        if (i + size > kFaceNameSize - 1) break;
        i += size;
        count = i;
    }
    std::memcpy(font.lfFaceName, face, count);
    std::memset(font.lfFaceName + count, 0, kFaceNameSize - count);
}
