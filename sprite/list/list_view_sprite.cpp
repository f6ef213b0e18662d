/*
 * Keeps a list of rows, columns, icons and per-state fonts, and paints it from the first shown row
 * downwards. Create has to run first, since it makes the image and the line height that layout
 * rests on. Edits change the stored data and then invalidate the control or one row's band;
 * RedrawRect later walks the rows and hands each to DrawLine. GetRowRect, RowFromY and RedrawRect
 * each add up GetRowHeight from the first shown row, so a change to row layout must reach all
 * three.
 */
#include "sprite/list/list_view_sprite.h"

#include <algorithm>
#include <cassert>

#include "foundation/text/narrow_string.h"
#include "sprite/base/image_sprite.h"

namespace {

// The height a row takes when neither the style nor a font says: a style's default line height.
constexpr std::int32_t kFallbackLineHeight = 16;

// Rectangles here include their right and bottom edges, so right < left marks an empty one; {0, 0,
// 0, 0} would be one pixel.
const ImageRect kNoRect{0, 0, -1, -1};

std::int32_t FontHeight(const platform::Font* font) {
    if (font == nullptr) return kFallbackLineHeight;
    // At least 1, because EnsureVisible divides by the line height.
    return std::max(font->GetMetrics().height, 1);
}

}  // namespace

VListViewSprite* VListViewSpriteCast(VSpriteInterface* control) {
    if (control == nullptr) return nullptr;
    // The string has to match the class name declared in the header.
    return static_cast<VListViewSprite*>(control->DynamicCast("VListViewSprite"));
}

VListViewSprite::VListViewSprite() {
    SetAttributeFlags(GetAttributeFlags() | kAttributeTabStop);
}

VListViewSprite::~VListViewSprite() {
    // Rows go from the last to the first.
    while (!m_rows.empty()) m_rows.pop_back();
}

platform::Font* VListViewSprite::MakeStateFont(VFontObject& font) {
    return font.CreateFont();
}

void VListViewSprite::MakeFonts() {
    for (std::int32_t state = 0; state < kListRowStateCount; ++state) {
        // A state without a font description gets a null font, and FontHeight then answers with
        // the fallback of 16.
        m_pStateFonts[state] = m_stateFonts[state] != nullptr ? MakeStateFont(*m_stateFonts[state]) : nullptr;
    }
    // A line height of 0 would give rows no room: the font's height stands in.
    m_nLineHeight = m_style.lineHeight > 0 ? m_style.lineHeight : FontHeight(m_pStateFonts[0]);
}

std::int32_t VListViewSprite::GetStateLineHeight(std::int32_t state) const {
    assert(state >= 0 && state < kListRowStateCount);
    const std::int32_t height = m_style.states[state].textStyle.lineHeight;
    return height > 0 ? height : FontHeight(m_pStateFonts[state]);
}

std::int32_t VListViewSprite::Create(const ListViewStyle& style) {
    m_style = style;
    if (CreateImage(kImageFormatAlphaRGB, style.width, style.height, 32, 0) == nullptr) return 1;
    for (std::int32_t state = 0; state < kListRowStateCount; ++state) {
        m_stateFonts[state].reset(VFontObject::VFontObjectFromLogFont(style.states[state].textStyle.font));
        // The text pointer of a state style belongs to whoever filled the style.
        m_style.states[state].textStyle.text = nullptr;
    }
    MakeFonts();
    // One column as wide as the image, so the horizontal scroll range starts at 0.
    m_columnWidths.assign(1, style.width);
    m_nHorzScroll = 0;
    m_nFirstRow = 0;
    m_nHoverRow = -1;
    m_nAnchorRow = -1;
    Invalidate(nullptr);
    return 0;
}

void VListViewSprite::SetFontFace(const VWideString& face) {
    const VString narrow = VString::VStringFromWideText(face.GetText(), face.GetLength());
    for (std::unique_ptr<VFontObject>& font : m_stateFonts) {
        if (font != nullptr) font->SetFaceName(narrow.GetText());
    }
    // Must follow the renaming: it fetches the font pointers again and, when the style gives no
    // line height, measures the new normal font.
    MakeFonts();
    Invalidate(nullptr);
}

VListViewSprite::VLine* VListViewSprite::GetRow(std::int32_t row) const {
    // Null stands both for an index out of range and for a missing row, so callers need a single
    // check. The row stays owned by m_rows.
    if (row < 0 || row >= GetRowCount()) return nullptr;
    return m_rows[static_cast<std::size_t>(row)].get();
}

std::int32_t VListViewSprite::InsertItem(const VWideString& text, std::int32_t row, std::int32_t column,
                                         std::int32_t icon) {
    if (row < 0 || column < 0) return -1;
    // Resizing comes before the reference below is taken, since growing the vector would leave it
    // dangling. With 2 rows, inserting at row 5 grows the list to 6 and leaves rows 2 to 4
    // missing.
    if (row >= GetRowCount()) m_rows.resize(static_cast<std::size_t>(row) + 1);
    std::unique_ptr<VLine>& line = m_rows[static_cast<std::size_t>(row)];
    if (line == nullptr) {
        line.reset(new VLine);
        if (line == nullptr) return -1;
    }
    line->InsertText(column, text);
    // A negative icon keeps the one the row already has, so later columns can be filled without
    // repeating it.
    if (icon >= 0) line->m_nIconIndex = icon;
    Invalidate(nullptr);
    return row;
}

void VListViewSprite::InsertRow(std::int32_t index, std::unique_ptr<VLine> row) {
    if (index < 0 || row == nullptr) return;
    // Fills only up to the index, as the insert adds the last entry: with 2 rows and index 5, the
    // list grows to 5 and then to 6.
    if (index > GetRowCount()) m_rows.resize(static_cast<std::size_t>(index));
    m_rows.insert(m_rows.begin() + index, std::move(row));
    Invalidate(nullptr);
}

const VWideString* VListViewSprite::GetItemText(std::int32_t row, std::int32_t column) const {
    const VLine* line = GetRow(row);
    return line != nullptr ? line->GetText(column) : nullptr;
}

void VListViewSprite::SetItemText(std::int32_t row, std::int32_t column, const VWideString& text) {
    VLine* line = GetRow(row);
    // Unlike InsertItem, this makes no row: text for a missing one is dropped.
    if (line == nullptr || column < 0) return;
    line->SetText(column, text);
    RedrawRow(row);
}

void VListViewSprite::SetColumnWidth(std::int32_t column, std::int32_t width) {
    if (column < 0) return;
    // Skipped columns get width 0: with one column, setting column 3 to 50 leaves columns 1 and 2
    // at 0.
    if (column >= GetColumnCount()) m_columnWidths.resize(static_cast<std::size_t>(column) + 1, 0);
    m_columnWidths[static_cast<std::size_t>(column)] = width;
    Invalidate(nullptr);
}

std::int32_t VListViewSprite::GetColumnsWidth(std::int32_t n) const {
    std::int32_t sum = 0;
    for (std::int32_t i = 0; i < std::min(n, GetColumnCount()); ++i)
        sum += m_columnWidths[static_cast<std::size_t>(i)];
    return sum;
}

void VListViewSprite::InsertIcon(std::int32_t index, const ImageBufferInfo* image) {
    if (index < 0) return;
    if (index > static_cast<std::int32_t>(m_icons.size()))
        m_icons.resize(static_cast<std::size_t>(index), nullptr);
    // Icons from this index on move up by one, while the icon indexes stored in rows stay as they
    // are.
    m_icons.insert(m_icons.begin() + index, image);
}

const ImageBufferInfo* VListViewSprite::GetIcon(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(m_icons.size())) return nullptr;
    return m_icons[static_cast<std::size_t>(index)];
}

std::int32_t VListViewSprite::GetSelectedCount() const {
    return static_cast<std::int32_t>(std::count_if(m_rows.begin(), m_rows.end(), [](const auto& row) {
        return row != nullptr && (row->m_nState & kListRowSelected) != 0;
    }));
}

std::int32_t VListViewSprite::NextSelected(std::int32_t from) const {
    // To visit the whole selection, start at 0 and pass the last result plus 1 until -1 comes
    // back.
    for (std::int32_t i = std::max(from, 0); i < GetRowCount(); ++i) {
        const VLine* row = GetRow(i);
        if (row != nullptr && (row->m_nState & kListRowSelected) != 0) return i;
    }
    return -1;
}

std::int32_t VListViewSprite::IndexOf(const VLine* row) const {
    if (row == nullptr) return -1;
    for (std::int32_t i = 0; i < GetRowCount(); ++i)
        if (GetRow(i) == row) return i;
    return -1;
}

std::int32_t VListViewSprite::CompareLines(const VLine& a, const VLine& b, std::int32_t column) const {
    // Sort compares through this virtual method, so a derived list can replace the order without
    // its own row class.
    return a.Compare(*this, b, column);
}

void VListViewSprite::Sort(std::int32_t order, std::int32_t column) {
    // A missing row sorts like a row without text in the column.
    static const VLine kMissing;
    const auto at = [this](std::int32_t i) -> const VLine& {
        const VLine* row = GetRow(i);
        return row != nullptr ? *row : kMissing;
    };
    // The hover and anchor marks stay with their rows.
    const VLine* hover = GetRow(m_nHoverRow);
    const VLine* anchor = GetRow(m_nAnchorRow);
    const std::int32_t count = GetRowCount();
    for (std::int32_t i = 0; i < count - 1; ++i) {
        for (std::int32_t j = i + 1; j < count; ++j) {
            const std::int32_t c = CompareLines(at(i), at(j), column);
            // Equal rows are not swapped with each other, yet their order can change: ascending,
            // 2a 2b 1 becomes 1 2b 2a, because 1 trades places with 2a.
            if (order >= 0 ? c < 0 : c > 0)
                std::swap(m_rows[static_cast<std::size_t>(i)], m_rows[static_cast<std::size_t>(j)]);
        }
    }
    if (hover != nullptr) m_nHoverRow = IndexOf(hover);
    if (anchor != nullptr) m_nAnchorRow = IndexOf(anchor);
    Invalidate(nullptr);
}

std::int32_t VListViewSprite::GetRowHeight(std::int32_t row) const {
    const VLine* line = GetRow(row);
    if (line == nullptr) return 0;
    return line->m_nHeight > 0 ? line->m_nHeight : m_nLineHeight;
}

ImageRect VListViewSprite::GetRowRect(std::int32_t row) const {
    const ImageBuffer* image = GetImage();
    if (image == nullptr || row < m_nFirstRow || GetRow(row) == nullptr) return kNoRect;
    std::int32_t top = 0;
    for (std::int32_t i = m_nFirstRow; i < row; ++i) top += GetRowHeight(i);
    // A row starting below the image has no band, but one that starts inside it may reach past the
    // bottom edge.
    if (top >= image->height) return kNoRect;
    // With 16-pixel rows, first row 2 and an image 200 wide, row 4 gives {0, 32, 199, 47}.
    return ImageRect{0, top, image->width - 1, top + GetRowHeight(row) - 1};
}

std::int32_t VListViewSprite::RowFromY(std::int32_t y) const {
    std::int32_t top = 0;
    // A negative y ends the loop at once. With 16-pixel rows from row 0, y = 35 passes tops 0 and
    // 16 and lands in row 2.
    for (std::int32_t i = std::max(m_nFirstRow, 0); i < GetRowCount() && top <= y; ++i) {
        const std::int32_t height = GetRowHeight(i);
        if (height > 0 && y >= top && y < top + height) return i;
        top += height;
    }
    return -1;
}

void VListViewSprite::EnsureVisible(std::int32_t row) {
    const ImageBuffer* image = GetImage();
    // Counts whole rows of the common line height; rows with a height of their own are not
    // measured.
    const std::int32_t shown = image != nullptr ? image->height / m_nLineHeight : 0;
    if (row < m_nFirstRow) {
        SetVertScrollPos(row);
    } else if (row >= m_nFirstRow + shown) {
        // Puts the row last in view: with 6 rows shown and row 0 first, asking for row 10 scrolls
        // to 5, which shows 5 to 10.
        SetVertScrollPos(row - shown + 1);
    }
}

void VListViewSprite::SetVertScrollPos(std::int32_t position) {
    // The order of the clamps matters: an empty list gives -1 first, which max turns into 0. The
    // last row may become the first shown.
    m_nFirstRow = std::max(std::min(position, GetRowCount() - 1), 0);
    Invalidate(nullptr);
}

std::int32_t VListViewSprite::GetHorzScrollRange() const {
    const ImageBuffer* image = GetImage();
    const std::int32_t width = image != nullptr ? image->width : 0;
    // Columns of 120 and 150 in an image 200 wide give 70; columns that fit give 0, never a
    // negative range, which std::clamp in SetHorzScrollPos relies on.
    return std::max(0, GetColumnsWidth(GetColumnCount()) - width);
}

void VListViewSprite::SetHorzScrollPos(std::int32_t position) {
    m_nHorzScroll = std::clamp(position, 0, GetHorzScrollRange());
    Invalidate(nullptr);
}

void VListViewSprite::RedrawRow(std::int32_t row) {
    ImageRect rect = GetRowRect(row);
    if (rect.right >= rect.left) Invalidate(&rect);
}

void VListViewSprite::DrawLine(ImageDrawContext* context, const VLine& row, std::int32_t index,
                               std::int32_t y) {
    row.Draw(*this, context, index, y);
}

void VListViewSprite::RedrawRect(const ImageRect& rect) {
    VSpriteServer::RedrawRect(rect);
    ImageBuffer* image = GetImage();
    if (image == nullptr) return;
    if (m_drawContext == nullptr) {
        m_drawContext.reset(ImageCreateDrawContext());
        if (m_drawContext == nullptr) return;
    }
    // The context is kept between redraws but bound anew each time, because Create can replace the
    // image and the rectangle differs per call.
    if (ImageDrawSetTarget(m_drawContext.get(), image, &rect, nullptr) != 0) return;
    std::int32_t y = 0;
    // Starts at the first shown row whatever the rectangle, since y is known only by adding up the
    // heights above.
    for (std::int32_t i = m_nFirstRow; i < GetRowCount() && y < image->height; ++i) {
        const VLine* row = GetRow(i);
        if (row == nullptr) continue;
        DrawLine(m_drawContext.get(), *row, i, y);
        y += GetRowHeight(i);
    }
}
