// The list view: rows of text in columns, drawn into the control's own image with the back colour
// and text style of each row's state (normal, hovered, selected, selected and hovered). It tracks
// the row under the mouse, selects one row or (with Shift and Ctrl) several, moves the hovered row
// with the arrow keys, scrolls by whole rows and by pixels, and notifies its parent of selection
// changes, clicks and double clicks. A scroll bar drives it through the scroll slots.
#pragma once
#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/text/wide_string.h"
#include "graphics/draw/draw_context.h"
#include "graphics/font/font_object.h"
#include "sprite/interface/sprite_interface.h"
#include "sprite/style/style_records.h"

// Row state bits; the state value 0-3 picks the style's state entry.
constexpr std::uint32_t kListRowHovered = 0x01;
constexpr std::uint32_t kListRowSelected = 0x02;

// Notifications to the parent, with the row as parameter.
constexpr std::int32_t kListSelectionChanged = 0;
constexpr std::int32_t kListRowClicked = 2;
constexpr std::int32_t kListRowDoubleClicked = 3;

class VListViewSprite : public VSpriteInterface {
    TZK_DECLARE_CLASS(VListViewSprite, VSpriteInterface)
public:
    class VLine : public TZKObject {
        TZK_DECLARE_CLASS(VListViewSprite::VLine, TZKObject)
    public:
        // A row without text in the column comes first; texts compare by UTF-16 units.
        virtual std::int32_t Compare(const VListViewSprite& list, const VLine& other,
                                     std::int32_t column) const;
        // Fills the row's band with its state's back colour, then its icon and its cells.
        virtual void Draw(const VListViewSprite& list, ImageDrawContext* context, std::int32_t index,
                          std::int32_t y) const;

        // The column's text, or null.
        const VWideString* GetText(std::int32_t column) const;
        // Inserts a copy at the column, filling any gap before it with empty entries.
        void InsertText(std::int32_t column, const VWideString& text);
        // Replaces the column's text, extending the row to that column.
        void SetText(std::int32_t column, const VWideString& text);

        std::int32_t m_nIconIndex = -1;  // -1: no icon
        std::uint32_t m_nState = 0;      // kListRowHovered | kListRowSelected
        std::int32_t m_nHeight = 0;      // 0: the list's line height

    private:
        // One column's text from x = the columns before it + indent, cut to fit the column.
        void DrawCell(const VListViewSprite& list, ImageDrawContext* context, std::int32_t column,
                      std::int32_t indent, std::int32_t y, const VWideString& text) const;

        std::vector<std::unique_ptr<VWideString>> m_texts;  // entries may be null
    };

    VListViewSprite();
    ~VListViewSprite() override;

    // 0, or 1 when the image cannot be made.
    std::int32_t Create(const ListViewStyle& style);
    // Puts a copy of the text at the column of the row, making the row when there is none (rows
    // between the old end and it stay missing: they take no room). The row, or -1 for a negative
    // row or column.
    std::int32_t InsertItem(const VWideString& text, std::int32_t row, std::int32_t column,
                            std::int32_t icon);
    // Inserts a prepared row; past the end the gap stays missing.
    void InsertRow(std::int32_t index, std::unique_ptr<VLine> row);
    const VWideString* GetItemText(std::int32_t row, std::int32_t column) const;
    void SetItemText(std::int32_t row, std::int32_t column, const VWideString& text);
    void SetColumnWidth(std::int32_t column, std::int32_t width);
    // The sum of the first n column widths.
    std::int32_t GetColumnsWidth(std::int32_t n) const;
    std::int32_t GetColumnCount() const { return static_cast<std::int32_t>(m_columnWidths.size()); }
    // The image (not owned) goes to the index; past the end the gap is filled with nulls.
    void InsertIcon(std::int32_t index, const ImageBufferInfo* image);
    void RemoveAllIcons() { m_icons.clear(); }
    // The icon image at the index, or null.
    const ImageBufferInfo* GetIcon(std::int32_t index) const;
    std::int32_t GetSelectedCount() const;
    // The first selected row at or after `from`, or -1.
    std::int32_t NextSelected(std::int32_t from) const;
    // An exchange sort: order >= 0 descending, order < 0 ascending.
    void Sort(std::int32_t order, std::int32_t column);
    // Row i alone is selected (none for a missing row); notifies when anything changed.
    void SelectOnly(std::int32_t row);
    // The row's band in image coordinates, or (0, 0, -1, -1) when it is not shown.
    ImageRect GetRowRect(std::int32_t row) const;
    // The row's height or the line height; 0 for a missing row.
    std::int32_t GetRowHeight(std::int32_t row) const;
    // The shown row whose band holds y (image coordinates), or -1.
    std::int32_t RowFromY(std::int32_t y) const;
    void EnsureVisible(std::int32_t row);

    std::int32_t GetRowCount() const { return static_cast<std::int32_t>(m_rows.size()); }
    // The row, or null when it is missing.
    VLine* GetRow(std::int32_t row) const;
    std::int32_t GetHoverRow() const { return m_nHoverRow; }
    std::int32_t GetAnchorRow() const { return m_nAnchorRow; }
    const ListViewStyle& GetStyle() const { return m_style; }
    // The style's line height, or the normal state font's height when the style gives 0.
    std::int32_t GetLineHeight() const { return m_nLineHeight; }
    // The state's font (not owned), or null when none could be made.
    platform::Font* GetStateFont(std::int32_t state) const {
        assert(state >= 0 && state < kListRowStateCount);
        return m_pStateFonts[state];
    }
    // The line height of the state's text, its font's height when the style gives 0.
    std::int32_t GetStateLineHeight(std::int32_t state) const;

    virtual void DrawLine(ImageDrawContext* context, const VLine& row, std::int32_t index, std::int32_t y);
    virtual std::int32_t CompareLines(const VLine& a, const VLine& b, std::int32_t column) const;

    void RedrawRect(const ImageRect& rect) override;
    // The face (at most 31 system bytes) of all four state fonts, which are made again.
    void SetFontFace(const VWideString& face) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void OnMouseMove(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    void OnMouseLeave(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    bool OnMouseWheel(std::uint32_t keys, std::int32_t delta, std::int32_t x, std::int32_t y) override;
    bool OnLButtonDown(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    bool OnLButtonDblClk(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    bool OnKeyMessage(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                      std::intptr_t lParam) override;
    void OnSetFocus() override;
    void OnKillFocus() override;
    std::int32_t GetVertScrollPos() const override { return m_nFirstRow; }
    // Clamped to the last row, then to 0.
    void SetVertScrollPos(std::int32_t position) override;
    std::int32_t GetVertScrollRange() const override { return GetRowCount(); }
    std::int32_t GetHorzScrollPos() const override { return m_nHorzScroll; }
    // Clamped to 0 … the range.
    void SetHorzScrollPos(std::int32_t position) override;
    // How far the columns reach past the image.
    std::int32_t GetHorzScrollRange() const override;

protected:
    // The font of the description; owned by the font object unless an override keeps it.
    virtual platform::Font* MakeStateFont(VFontObject& font);

private:
    // Makes the four state fonts from their descriptions and the line height from them.
    void MakeFonts();
    // Sets or clears state bits of an existing row and redraws its band when they changed.
    bool ChangeRowState(std::int32_t row, std::uint32_t set, std::uint32_t clear);
    void RedrawRow(std::int32_t row);
    // Moves the hover mark to the row (none for -1).
    void MoveHover(std::int32_t row);
    // The row under a point in the owner's coordinates, or -1.
    std::int32_t RowAtPoint(std::int32_t x, std::int32_t y) const;
    std::int32_t IndexOf(const VLine* row) const;

    std::vector<std::unique_ptr<VLine>> m_rows;  // in display order; entries may be missing
    std::vector<std::int32_t> m_columnWidths;
    std::vector<const ImageBufferInfo*> m_icons;  // not owned; entries may be null
    ListViewStyle m_style{};
    std::unique_ptr<VFontObject> m_stateFonts[kListRowStateCount];
    platform::Font* m_pStateFonts[kListRowStateCount] = {};  // made by MakeStateFont
    std::int32_t m_nLineHeight = 0;
    std::int32_t m_nHorzScroll = 0;
    std::int32_t m_nFirstRow = 0;
    std::int32_t m_nHoverRow = -1;
    std::int32_t m_nAnchorRow = -1;
    ImageDrawContextPointer m_drawContext;  // targets the own image while rows are redrawn
};

// The object as that class, or null.
VListViewSprite* VListViewSpriteCast(VSpriteInterface* control);
