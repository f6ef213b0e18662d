// A row of the list view: its texts, how it compares and how it draws itself.
#include <string>

#include "foundation/core/text_compare.h"
#include "graphics/draw/shapes.h"
#include "sprite/font/real_font_image.h"
#include "sprite/list/list_view_sprite.h"
#include "sprite/text/static_text_sprite.h"

namespace {

// Where the first column's text (or icon) starts, and the gap after an icon.
constexpr std::int32_t kFirstColumnIndent = 8;
constexpr std::int32_t kIconGap = 16;
// The font renderer's area: no line is ever broken.
constexpr std::int32_t kUnboundedExtent = 0xFFFF;

// The longest prefix of the text whose width is within the room, found by bisection.
std::u16string FittingPrefix(VRealFontImage& fontImage, std::u16string text, std::int32_t room) {
    if (fontImage.GetTextWidth(text.c_str()) <= room) return text;
    std::size_t fits = 0, fails = text.size();
    // The empty prefix is taken to fit and the whole text is known not to, and each round keeps
    // fits on the fitting side and fails on the other. With five characters 10 wide each and a
    // room of 25, the pair goes from 0 and 5 to 2 and 5, then 2 and 3, and two characters remain.
    // This relies on a longer prefix never being narrower.
    while (fails - fits > 1) {
        const std::size_t middle = (fits + fails) / 2;
        if (fontImage.GetTextWidth(text.substr(0, middle).c_str()) <= room) {
            fits = middle;
        } else {
            fails = middle;
        }
    }
    text.resize(fits);
    return text;
}

bool HasText(const VWideString* text) {
    return text != nullptr && !text->IsEmpty();
}

}  // namespace

// Null means the row has no text in that column, either because the column is out of range or
// because the slot was left as a gap by InsertText or SetText.
const VWideString* VListViewSprite::VLine::GetText(std::int32_t column) const {
    if (column < 0 || column >= static_cast<std::int32_t>(m_texts.size())) return nullptr;
    return m_texts[static_cast<std::size_t>(column)].get();
}

// Later texts move one column to the right. Inserting at column 3 into a row with one text first
// pads it to three slots with null gaps, giving four in the end. The column must not be negative.
void VListViewSprite::VLine::InsertText(std::int32_t column, const VWideString& text) {
    if (column > static_cast<std::int32_t>(m_texts.size())) m_texts.resize(static_cast<std::size_t>(column));
    m_texts.insert(m_texts.begin() + column, std::make_unique<VWideString>(text));
}

// Replaces the text in place without moving the others, growing the row with null gaps if it is
// too short. The column must not be negative.
void VListViewSprite::VLine::SetText(std::int32_t column, const VWideString& text) {
    if (column >= static_cast<std::int32_t>(m_texts.size()))
        m_texts.resize(static_cast<std::size_t>(column) + 1);
    m_texts[static_cast<std::size_t>(column)] = std::make_unique<VWideString>(text);
}

std::int32_t VListViewSprite::VLine::Compare(const VListViewSprite&, const VLine& other,
                                             std::int32_t column) const {
    const VWideString* mine = GetText(column);
    const VWideString* theirs = other.GetText(column);
    // A missing text orders before any present one, even an empty string, and two missing texts
    // are equal: only mine present gives 1, only theirs gives -1.
    if (mine == nullptr || theirs == nullptr) return (mine != nullptr) - (theirs != nullptr);
    return CompareWideText(mine->GetText(), theirs->GetText());
}

void VListViewSprite::VLine::Draw(const VListViewSprite& list, ImageDrawContext* context, std::int32_t index,
                                  std::int32_t y) const {
    // The mask keeps any other state bits out of the index, so the style table needs an entry for
    // each combination of hovered and selected.
    const ListViewStateStyle& state = list.GetStyle().states[m_nState & (kListRowHovered | kListRowSelected)];
    const ImageRect band = list.GetRowRect(index);
    // The band goes first because the icon and texts are painted over it. Shapes and transfers are
    // both prepared first and carried out only if that reports kDrawDone.
    if (ImageDrawRectangle(context, &band, state.backColor, 0, 0) == kDrawDone) ImageDrawFillShape(context);
    std::int32_t firstIndent = kFirstColumnIndent;
    // The icon of the row's own index, at the row's own top.
    if (const ImageBufferInfo* icon = m_nIconIndex >= 0 ? list.GetIcon(m_nIconIndex) : nullptr) {
        ImageTransferParam param{};
        param.x = kFirstColumnIndent - list.GetHorzScrollPos();
        param.y = y;
        param.source = icon;
        if (context->operations.prepareTransfer(context, &param) == kDrawDone)
            context->operations.transfer(context);
        firstIndent = icon->width + kIconGap;
    }
    for (std::int32_t column = 0; column < static_cast<std::int32_t>(m_texts.size()); ++column) {
        // Gaps and empty texts are skipped. Only column 0 is indented, past the icon if there is
        // one.
        const VWideString* text = GetText(column);
        if (HasText(text)) DrawCell(list, context, column, column == 0 ? firstIndent : 0, y, *text);
    }
}

void VListViewSprite::VLine::DrawCell(const VListViewSprite& list, ImageDrawContext* context,
                                      std::int32_t column, std::int32_t indent, std::int32_t y,
                                      const VWideString& text) const {
    // A row may hold more texts than the list has columns; the surplus is not drawn.
    if (column >= list.GetColumnCount()) return;
    // The difference of the two running widths is this column's own width. With columns of 100 and
    // 60, column 1 has 160 - 100 = 60, and column 0 with an indent of 8 has 92.
    const std::int32_t room = list.GetColumnsWidth(column + 1) - list.GetColumnsWidth(column) - indent;
    if (room < 1) return;
    const std::int32_t state = static_cast<std::int32_t>(m_nState & (kListRowHovered | kListRowSelected));
    const StaticTextStyle& style = list.GetStyle().states[state].textStyle;
    VRealFontImage fontImage;
    // The font has to be set before FittingPrefix runs, since that measures the text with this
    // same object.
    fontImage.m_pFont = list.GetStateFont(state);
    fontImage.m_rgbColor = style.textColor;
    fontImage.m_nLineHeight = list.GetStateLineHeight(state);
    fontImage.m_rArea = {0, 0, kUnboundedExtent - 1, kUnboundedExtent - 1};
    // Only the first line shows.
    std::u16string line(text.GetText(), static_cast<std::size_t>(text.GetLength()));
    // Without a line break, find returns npos and substr keeps the whole text.
    line = line.substr(0, line.find(u'\n'));
    line = FittingPrefix(fontImage, std::move(line), room);
    // The cell's left edge moves against the horizontal scroll: an edge at 100 with a scroll
    // position of 30 and no indent puts the text at x 70.
    fontImage.m_ptPosition = {list.GetColumnsWidth(column) + indent - list.GetHorzScrollPos(), y};
    fontImage.OutputText(line.c_str());
    DrawStaticText(context, fontImage, style);
}
