#include <array>
#include <string>

#include "platform/codepage.h"
#include "platform/font.h"

namespace platform {
namespace {

// Full-width Latin letters folded to ASCII, blanks dropped and letters lower-cased, so that
// "MS P Gothic", "MS PGothic" and "ＭＳ Ｐゴシック" are one name.
std::u16string NormalizeFaceName(std::string_view faceName) {
    std::u16string normalized;
    for (char16_t c : Utf8ToWide(faceName)) {
        if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFF01 + 0x21);
        if (c == u' ' || c == 0x3000) continue;
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        normalized += c;
    }
    return normalized;
}

struct FaceAlias {
    const char16_t* normalizedName;
    const char* face;
};

constexpr std::array kFaceAliases = {
    FaceAlias{u"msgothic", "IPAGothic"},    FaceAlias{u"msゴシック", "IPAGothic"},
    FaceAlias{u"mspgothic", "IPAPGothic"},  FaceAlias{u"mspゴシック", "IPAPGothic"},
    FaceAlias{u"msuigothic", "IPAPGothic"}, FaceAlias{u"msmincho", "IPAMincho"},
    FaceAlias{u"ms明朝", "IPAMincho"},      FaceAlias{u"mspmincho", "IPAPMincho"},
    FaceAlias{u"msp明朝", "IPAPMincho"},
};

}  // namespace

std::string MapFaceName(std::string_view faceName) {
    const std::u16string normalized = NormalizeFaceName(faceName);
    for (const FaceAlias& alias : kFaceAliases) {
        if (normalized == alias.normalizedName) return alias.face;
    }
    return std::string(faceName);
}

}  // namespace platform
