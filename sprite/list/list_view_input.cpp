// The list view's answers to the mouse, the wheel, the keys and the focus: the hover mark, the
// selection and scrolling.
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"
#include "sprite/list/list_view_sprite.h"

namespace {

// One notch of the wheel.
constexpr std::int32_t kWheelNotch = 120;

}  // namespace

// Bits in clear are removed before those in set are added, so a bit given in both ends up set. An
// index for which GetRow returns null is ignored, which lets callers pass the hover row without
// checking it first. The row is redrawn only when its state really changes, and no notification is
// sent: a caller that changes the selection through here has to send it itself.
bool VListViewSprite::ChangeRowState(std::int32_t row, std::uint32_t set, std::uint32_t clear) {
    VLine* line = GetRow(row);
    if (line == nullptr) return false;
    const std::uint32_t state = (line->m_nState & ~clear) | set;
    if (state == line->m_nState) return false;
    line->m_nState = state;
    RedrawRow(row);
    return true;
}

// The old mark is cleared before the new one is set, so passing the current hover row still leaves
// it marked.
void VListViewSprite::MoveHover(std::int32_t row) {
    ChangeRowState(m_nHoverRow, 0, kListRowHovered);
    ChangeRowState(row, kListRowHovered, 0);
    m_nHoverRow = row;
}

std::int32_t VListViewSprite::RowAtPoint(std::int32_t x, std::int32_t y) const {
    const ImagePoint point = PointToImage(x, y);
    return RowFromY(point.y);
}

// Selects one row and deselects the others; an index that matches no row, such as -1, just clears
// the selection. The repaint and the notification follow only if some row's state changed, so
// choosing the sole selected row again is silent.
void VListViewSprite::SelectOnly(std::int32_t row) {
    bool changed = false;
    for (std::int32_t i = 0; i < GetRowCount(); ++i) {
        VLine* line = GetRow(i);
        if (line == nullptr) continue;
        const std::uint32_t state =
            i == row ? line->m_nState | kListRowSelected : line->m_nState & ~kListRowSelected;
        changed |= state != line->m_nState;
        line->m_nState = state;
    }
    if (!changed) return;
    Invalidate(nullptr);
    Notify(this, kListSelectionChanged, row);
}

// Every point within the image counts as a hit, whatever is drawn there. The far edges are
// excluded: with a width of 100, x hits from 0 to 99.
bool VListViewSprite::HitTest(std::int32_t x, std::int32_t y) {
    const ImageBuffer* image = GetImage();
    if (image == nullptr) return false;
    const ImagePoint point = PointToImage(x, y);
    return point.x >= 0 && point.y >= 0 && point.x < image->width && point.y < image->height;
}

void VListViewSprite::OnMouseMove(std::uint32_t, std::int32_t x, std::int32_t y) {
    const std::int32_t row = RowAtPoint(x, y);
    // Coming back onto the hover row after leaving the list marks it again.
    if (row != m_nHoverRow) {
        MoveHover(row);
    } else {
        ChangeRowState(row, kListRowHovered, 0);
    }
}

// Only the mark goes; m_nHoverRow keeps its value, so the arrow keys carry on from that row and
// OnSetFocus can mark it again.
void VListViewSprite::OnMouseLeave(std::uint32_t, std::int32_t, std::int32_t) {
    ChangeRowState(m_nHoverRow, 0, kListRowHovered);
}

bool VListViewSprite::OnMouseWheel(std::uint32_t, std::int32_t delta, std::int32_t, std::int32_t) {
    SetVertScrollPos(m_nFirstRow + delta / kWheelNotch);
    return true;
}

bool VListViewSprite::OnLButtonDown(std::uint32_t keys, std::int32_t x, std::int32_t y) {
    const std::int32_t row = RowAtPoint(x, y);
    ChangeRowState(m_nHoverRow, 0, kListRowHovered);
    if (GetRow(row) != nullptr) {
        ChangeRowState(row, kListRowHovered, 0);
        const bool multiple = m_style.multipleSelection != 0;
        // Shift extends the selection from the anchor in either direction: anchor 5 and a press on
        // row 2 select rows 2 to 5. Rows outside that range keep their state.
        if (multiple && (keys & platform::MK_SHIFT) != 0 && m_nAnchorRow >= 0) {
            for (std::int32_t i = std::min(m_nAnchorRow, row); i <= std::max(m_nAnchorRow, row); ++i)
                ChangeRowState(i, kListRowSelected, 0);
            Notify(this, kListSelectionChanged, row);
        } else if (multiple && (keys & platform::MK_SHIFT) == 0 && (keys & platform::MK_CONTROL) != 0) {
            VLine* line = GetRow(row);
            // The state is changed directly here, so the repaint comes from the RedrawRow call
            // after the branches.
            line->m_nState ^= kListRowSelected;
            Notify(this, kListSelectionChanged, row);
        } else {
            SelectOnly(row);
        }
        RedrawRow(row);
        Notify(this, kListRowClicked, row);
    } else {
        SelectOnly(-1);
    }
    m_nAnchorRow = row;
    m_nHoverRow = row;
    if (VSpriteInterface* parent = GetParentInterface()) parent->SetFocus(this);
    return true;
}

bool VListViewSprite::OnLButtonDblClk(std::uint32_t, std::int32_t x, std::int32_t y) {
    // Only a row can be double-clicked: below the last one nothing is reported.
    const std::int32_t row = RowAtPoint(x, y);
    if (GetRow(row) != nullptr) Notify(this, kListRowDoubleClicked, row);
    return true;
}

// The hover row doubles as the keyboard cursor: the arrows move it without selecting, and space
// makes it the only selected row. Each WM_KEYDOWN is reported as handled, even for a key that does
// nothing here.
bool VListViewSprite::OnKeyMessage(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
    if (message != platform::WM_KEYDOWN)
        return VSpriteInterface::OnKeyMessage(window, message, wParam, lParam);
    if (wParam == platform::VK_SPACE) {
        if (GetRow(m_nHoverRow) != nullptr) SelectOnly(m_nHoverRow);
    } else if (wParam == platform::VK_DOWN || wParam == platform::VK_UP) {
        const bool down = wParam == platform::VK_DOWN;
        std::int32_t target = m_nHoverRow + (down ? 1 : -1);
        // Without a hover row, down starts at the first row and up at the last: with 10 rows the
        // target is 0 or 9.
        if (m_nHoverRow < 0) target = down ? 0 : GetRowCount() - 1;
        if (GetRow(target) != nullptr) {
            MoveHover(target);
            EnsureVisible(target);
        }
    }
    return true;
}

void VListViewSprite::OnSetFocus() {
    ChangeRowState(m_nHoverRow, kListRowHovered, 0);
}

void VListViewSprite::OnKillFocus() {
    ChangeRowState(m_nHoverRow, 0, kListRowHovered);
}
