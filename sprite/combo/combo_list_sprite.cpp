/*
 * Assembles a combo control out of child sprites and translates what they report into the combo's
 * own two notifications. Create must run first: it hands each part to the sprite tree, which owns
 * it, and keeps a plain pointer that stays null when the part is missing, so the other methods
 * test for null. Events from the parts arrive in Notify, which tells them apart by the sender's
 * address. ShowList switches the list parts together and records the result in m_bOpen, which the
 * next drop button event reverses.
 */
#include "sprite/combo/combo_list_sprite.h"

#include <algorithm>
#include <cassert>

namespace {

// The parts lie in front, except the list frame behind the list.
constexpr std::int32_t kPartPriority = 0;
constexpr std::int32_t kFramePriority = 1;

// The width and height of an image, 0 × 0 without one.
ImageSize SizeOf(const ImageBufferInfo* image) {
    return image != nullptr ? ImageSize{image->width, image->height} : ImageSize{0, 0};
}

// A vertical bar of the width and length.
void FitScrollBar(ScrollBarStyle& style, std::int32_t width, std::int32_t length) {
    style.width = width;
    style.horizontal = 0;
    SetScrollBarLength(style, length);
}

}  // namespace

// The static_cast relies on DynamicCast having matched the class named in the string, so the
// string and the cast type must change together.
VComboListSprite* VComboListSpriteCast(VSpriteInterface* control) {
    if (control == nullptr) return nullptr;
    return static_cast<VComboListSprite*>(control->DynamicCast("VComboListSprite"));
}

VComboListSprite::VComboListSprite(const VFontFaceCatalog& catalog) : m_catalog(catalog) {
    SetAttributeFlags(GetAttributeFlags() | kAttributeTabStop);
}

// Called from Create rather than from the constructor, so that a derived class's override is the
// one that runs.
std::unique_ptr<VTextEditSprite> VComboListSprite::NewEdit() {
    return std::make_unique<VTextEditSprite>();
}

std::unique_ptr<VListViewSprite> VComboListSprite::NewList() {
    return std::make_unique<VListViewSprite>();
}

std::int32_t VComboListSprite::Create(const ComboListStyle& style) {
    // The tree owns the old parts, so a repeated Create must clear the pointers along with them or
    // they would dangle.
    DeleteAllSprites();
    m_pEdit = nullptr;
    m_pDropButton = nullptr;
    m_pListFrame = nullptr;
    m_pList = nullptr;
    m_pListScrollBar = nullptr;
    m_bOpen = false;
    if ((style.parts & kComboEditText) == 0) return 1;
    m_style = style;
    if (CreateImage(kImageFormatAlphaRGB, style.width, style.height, 32, 0) == nullptr) return 1;

    const bool hasButton = (style.parts & kComboDropButton) != 0;
    // The normal state's picture alone fixes the button's size and replaces the sizes in the
    // style. With a combo 200 wide and a picture 20 wide, the edit gets 180 and the button sits at
    // x = 180.
    const ImageSize button = hasButton ? SizeOf(style.dropButton.images[kStateNormal]) : ImageSize{0, 0};
    m_style.dropButton.width = button.width;
    m_style.dropButton.height = button.height;
    m_style.edit.width = style.width - button.width;
    m_style.edit.height = SizeOf(style.edit.frameWay).height;
    // The list starts below the edit; beside a drop button, below the lower of the two.
    const std::int32_t band =
        button.height > 0 ? std::min(m_style.edit.height, button.height) : m_style.edit.height;

    std::unique_ptr<VTextEditSprite> edit = NewEdit();
    if (edit->Create(m_style.edit) != 0) return 1;
    edit->SetVisible(true);
    // The pointer is stored only after the edit was made, and before release() empties the
    // unique_ptr; a failed edit is freed by the early return.
    m_pEdit = edit.get();
    AddSprite(kPartPriority, edit.release());

    if (hasButton) {
        auto drop = std::make_unique<VButtonSprite>(m_catalog);
        // CreateButton returns an error text, so null is success here, unlike the edit's 0.
        if (drop->CreateButton(m_style.dropButton) != nullptr) return 1;
        drop->SetPosition(m_style.edit.width, 0);
        drop->SetVisible(true);
        m_pDropButton = drop.get();
        AddSprite(kPartPriority, drop.release());
    }

    // When the band takes up the whole height, no room is left and the list parts stay null.
    if (band < style.height && (style.parts & kComboListView) != 0) CreateListParts(band);
    if (m_style.type == kComboList) {
        ShowList(true);
    } else if (m_style.type == kComboListOnly) {
        // The disabled state is also what OnLButtonDown checks to let a click open the list.
        m_pEdit->Enable(false);
    }
    return 0;
}

// Create calls this only with top less than the style's height, so the height left for the list is
// positive.
void VComboListSprite::CreateListParts(std::int32_t top) {
    const std::int32_t height = m_style.height - top;
    const bool hasScroll = (m_style.parts & kComboListScroll) != 0;
    // The up button's normal picture sets the bar's width: in a combo 200 wide, a picture 16 wide
    // leaves the list 184 and puts the bar at x = 184. The frame spans the list without the bar.
    const std::int32_t scrollWidth =
        hasScroll ? SizeOf(m_style.listScroll.upButton.images[kStateNormal]).width : 0;
    m_style.list.width = m_style.width - scrollWidth;
    m_style.list.height = height;

    std::unique_ptr<VListViewSprite> list = NewList();
    if (list->Create(m_style.list) != 0) return;
    list->SetPosition(0, top);
    m_pList = list.get();
    AddSprite(kPartPriority, list.release());

    if ((m_style.parts & kComboListFrame) != 0) {
        auto frame = std::make_unique<VStaticFrameSprite>();
        if (frame->SetFrameImages(m_style.listFrame, m_style.list.width, height) != 0) return;
        frame->SetPosition(0, top);
        m_pListFrame = frame.get();
        AddSprite(kFramePriority, frame.release());
    }

    if (hasScroll) {
        FitScrollBar(m_style.listScroll, scrollWidth, height);
        auto scroll = std::make_unique<VScrollBarSprite>(m_catalog);
        if (scroll->CreateScrollBar(m_style.listScroll) != nullptr) return;
        scroll->SetPosition(m_style.list.width, top);
        m_pListScrollBar = scroll.get();
        AddSprite(kPartPriority, scroll.release());
    }
}

void VComboListSprite::ShowList(bool show) {
    for (VSprite* part : {static_cast<VSprite*>(m_pListFrame), static_cast<VSprite*>(m_pList),
                          static_cast<VSprite*>(m_pListScrollBar)}) {
        if (part != nullptr) part->SetVisible(show);
    }
    // Recorded even when there are no list parts to switch.
    m_bOpen = show;
}

VWideString VComboListSprite::GetText() const {
    return m_pEdit != nullptr ? m_pEdit->GetText() : VWideString();
}

void VComboListSprite::SetText(const VWideString& text) {
    if (m_pEdit != nullptr) m_pEdit->SetText(text);
}

void VComboListSprite::SetFontFace(const VWideString& face) {
    if (m_pEdit != nullptr) m_pEdit->SetFontFace(face);
    if (m_pList != nullptr) m_pList->SetFontFace(face);
}

bool VComboListSprite::OnLButtonDown(std::uint32_t keys, std::int32_t x, std::int32_t y) {
    const ImagePoint p = PointToImage(x, y);
    if (m_pEdit != nullptr && GetSpriteAtPoint(p.x, p.y, nullptr, false) == m_pEdit) {
        // A read-only edit is the list's opener.
        if (!m_pEdit->IsEnabled()) {
            // The click is consumed here and does not reach the base class; a click into an
            // enabled edit does.
            ShowList(true);
            return true;
        }
        if (DropsDown()) ShowList(false);
    }
    return VSpriteInterface::OnLButtonDown(keys, x, y);
}

// The combo's own notifications re-enter here with itself as sender and go on to the base class,
// which ends the recursion. Events from the parts are translated or dropped, not passed on as they
// are.
void VComboListSprite::Notify(VSpriteInterface* sender, std::int32_t notification, std::int32_t parameter) {
    assert(sender != nullptr);
    if (sender == this) {
        VSpriteInterface::Notify(sender, notification, parameter);
    } else if (sender == m_pEdit) {
        if (notification == kEditNotifyChanged) Notify(this, kComboNotifyChanged, parameter);
    } else if (sender == m_pDropButton) {
        ShowList(!m_bOpen);
    } else if (sender == m_pList && notification == kListRowClicked) {
        // For a row click the parameter is the row; a row without text in column 0 empties the
        // edit.
        const VWideString* text = m_pList->GetItemText(parameter, 0);
        SetText(text != nullptr ? *text : VWideString());
        // Replacing the edit's text is silent: the parent hears of the choice from the combo.
        Notify(this, kComboNotifyChanged, 0);
        // The list closes after the parent was told, so during that notification IsOpen() is still
        // true and GetText() already gives the choice.
        if (DropsDown()) ShowList(false);
    }
}

void VComboListSprite::OnKillFocus() {
    // The part holding the focus inside the combo loses it too (the edit's caret stops).
    VSpriteInterface::OnKillFocus();
    // Closing comes before the notification, so the parent finds a dropped list already closed;
    // the always shown type stays open.
    if (DropsDown()) ShowList(false);
    Notify(this, kComboNotifyKillFocus, 0);
}
