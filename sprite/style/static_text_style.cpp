/*
 * Converts a static text style from its description and back. Reading starts from a default style
 * and overlays the layout, font, text, shadow and border elements, each of them optional, so it
 * returns 0 whatever is missing. Writing empties the target element and rebuilds the same
 * children, and it can fail halfway. Both directions share the alignment words and the rule that a
 * rectangle's right and bottom edges are inclusive. A change to an attribute on one side needs its
 * match on the other.
 */
#include "sprite/style/style_attributes.h"
#include "sprite/style/style_parsers.h"

namespace {

// The alignment words, by alignment; any other word is kAlignAccordance.
constexpr const char16_t* kAlignWords[] = {u"left", u"top", u"right", u"center", u"accordance"};

constexpr std::int32_t kDefaultFontSize = 16;
constexpr std::int32_t kBoldWeight = 700;
constexpr std::int32_t kDefaultLineHeight = 16;
constexpr std::int32_t kDefaultLayoutWidth = 640;
constexpr std::int32_t kDefaultLayoutHeight = 480;

std::int32_t ReadAlign(const VDescription& arrange) {
    // The alignment number doubles as the index into kAlignWords. The last word is not tested,
    // since it and unknown words end in the same result.
    for (std::int32_t align = kAlignLeft; align < kAlignAccordance; ++align) {
        if (AttributeIs(arrange, u"align", u"left", kAlignWords[align])) return align;
    }
    return kAlignAccordance;
}

void ReadLayout(StaticTextStyle& style, const VDescription* arrange) {
    if (arrange == nullptr) {
        // Edges are inclusive, so the default area of 640 by 480 runs from 0, 0 to 639, 479.
        // Alignment and indent keep the values of a fresh style.
        style.layout = {0, 0, kDefaultLayoutWidth - 1, kDefaultLayoutHeight - 1};
        style.lineHeight = kDefaultLineHeight;
        return;
    }
    style.align = ReadAlign(*arrange);
    const std::int32_t left = ReadCoordinate(*arrange, u"left", 0);
    const std::int32_t top = ReadCoordinate(*arrange, u"top", 0);
    // Width and height become inclusive edges: left 10 and width 100 give right 109.
    style.layout = {left, top, left + ReadExtent(*arrange, u"width", kDefaultLayoutWidth) - 1,
                    top + ReadExtent(*arrange, u"height", kDefaultLayoutHeight) - 1};
    style.lineHeight = ReadExtent(*arrange, u"line_height", kDefaultLineHeight);
    style.indent = ReadCoordinate(*arrange, u"indent", 0);
}

void ReadFont(VLogFont& font, const VDescription* element, const VFontFaceCatalog& catalog) {
    // Set before the null test, so that a style without a font element still has a size and
    // character set; its face stays as the fresh style has it.
    font.lfHeight = kDefaultFontSize;
    font.lfCharSet = kDefaultCharSet;
    if (element == nullptr) return;
    font.lfHeight = ReadBounded(*element, u"size", kDefaultFontSize, -kMaxStyleFontSize, kMaxStyleFontSize);
    font.lfWeight = IsTrueAttribute(*element, u"bold") ? kBoldWeight : 0;
    font.lfItalic = IsTrueAttribute(*element, u"italic") ? 1 : 0;
    // The face list is settled here, so the style holds one chosen face and not the list.
    StoreFaceName(font,
                  ResolveFontFace(ReadNarrow(*element, u"face", u"ＭＳ Ｐゴシック"), catalog).GetText());
}

}  // namespace

std::int32_t ParseStaticTextStyle(StaticTextStyle& style, const VDescription& element,
                                  const VFontFaceCatalog& catalog) {
    style = StaticTextStyle{};
    ReadLayout(style, element.GetChildByTag(0, u"arrange"));
    ReadFont(style.font, element.GetChildByTag(0, u"font"), catalog);
    if (const VDescription* text = element.GetChildByTag(0, u"text")) {
        style.textColor = ReadColour(*text, u"color", 0);
        style.textTransparency = ReadTransparency(*text, u"transparency", kStyleOpaque);
    }
    // Without a shadow element the shadow stays invisible. An element that gives no transparency
    // also leaves it invisible, so a colour alone does not show it.
    style.shadowTransparency = kStyleInvisible;
    if (const VDescription* shadow = element.GetChildByTag(0, u"shadow")) {
        style.shadowColor = ReadColour(*shadow, u"color", 0);
        style.shadowTransparency = ReadTransparency(*shadow, u"transparency", kStyleInvisible);
        style.shadowX = ReadCoordinate(*shadow, u"x", 1);
        style.shadowY = ReadCoordinate(*shadow, u"y", 1);
    }
    style.borderTransparency = kStyleInvisible;
    if (const VDescription* border = element.GetChildByTag(0, u"border")) {
        // The flag records that the element exists, even when its transparency leaves the border
        // invisible; the writer relies on it.
        style.flags |= kStaticTextBorder;
        style.borderColor = ReadColour(*border, u"color", 0);
        style.borderTransparency = ReadTransparency(*border, u"transparency", kStyleInvisible);
    }
    return 0;
}

namespace {

VDescription* AddChild(VDescription& element, const char16_t* tag) {
    VDescription* child = element.CreateDescription();
    if (child == nullptr) return nullptr;
    // Until AddChild succeeds the child belongs to this function, so a failure must delete it;
    // afterwards it must not be deleted here.
    if (!child->SetTag(tag) || !element.AddChild(child)) {
        delete child;
        return nullptr;
    }
    return child;
}

bool SetColour(VDescription& element, const char16_t* name, std::uint32_t colour) {
    // Colours with the top bit set are written as negative numbers: 0xFF000000 becomes -16777216.
    return element.SetInteger(name, static_cast<std::int32_t>(colour));
}

}  // namespace

// Returns false as soon as a child or attribute cannot be made. The old content is gone by then
// and the element may be half filled, so a caller must not use it after a failure.
bool WriteStaticTextStyle(const StaticTextStyle& style, VDescription& element) {
    element.RemoveAllAttributes();
    element.DeleteAllChildren();
    VDescription* arrange = AddChild(element, u"arrange");
    VDescription* font = AddChild(element, u"font");
    VDescription* text = AddChild(element, u"text");
    VDescription* shadow = AddChild(element, u"shadow");
    if (arrange == nullptr || font == nullptr || text == nullptr || shadow == nullptr) return false;
    // An alignment out of range would index past kAlignWords, so it is written as "accordance".
    const std::int32_t align =
        style.align >= kAlignLeft && style.align <= kAlignAccordance ? style.align : kAlignAccordance;
    const VWideString face = VWideString::VWideStringFromNarrowText(style.font.lfFaceName, -1);
    // Adding 1 undoes the inclusive edges: left 10 and right 109 give width 100. Weight is reduced
    // to a yes or no, so 600 is written as not bold and a weight of 900 reads back as 700.
    bool written =
        arrange->SetString(u"align", kAlignWords[align]) && arrange->SetInteger(u"left", style.layout.left) &&
        arrange->SetInteger(u"top", style.layout.top) &&
        arrange->SetInteger(u"width", style.layout.right - style.layout.left + 1) &&
        arrange->SetInteger(u"height", style.layout.bottom - style.layout.top + 1) &&
        arrange->SetInteger(u"line_height", style.lineHeight) &&
        arrange->SetInteger(u"indent", style.indent) && font->SetInteger(u"size", style.font.lfHeight) &&
        font->SetString(u"face", face.GetText()) &&
        font->SetString(u"bold", style.font.lfWeight >= kBoldWeight ? u"true" : u"false") &&
        font->SetString(u"italic", style.font.lfItalic != 0 ? u"true" : u"false") &&
        SetColour(*text, u"color", style.textColor) &&
        text->SetInteger(u"transparency", style.textTransparency) &&
        SetColour(*shadow, u"color", style.shadowColor) &&
        shadow->SetInteger(u"transparency", style.shadowTransparency) &&
        shadow->SetInteger(u"x", style.shadowX) && shadow->SetInteger(u"y", style.shadowY);
    // The border element is written only when the flag is set, because its mere presence sets the
    // flag on reading.
    if (written && (style.flags & kStaticTextBorder) != 0) {
        VDescription* border = AddChild(element, u"border");
        written = border != nullptr && SetColour(*border, u"color", style.borderColor) &&
                  border->SetInteger(u"transparency", style.borderTransparency);
    }
    return written;
}
