// The combo list: a text edit with a list view below it, optionally a drop button right of the
// edit, a nine-piece frame behind the list and a scroll bar right of the list. Clicking a row puts
// its first column into the edit. By the style's type the list is always shown (combo list),
// dropped down by the button and closed by a choice, a click into the edit or the loss of focus
// (drop-down), or opened by a click into the read-only edit (list only).
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/text/wide_string.h"
#include "sprite/button/button_sprite.h"
#include "sprite/edit/text_edit_sprite.h"
#include "sprite/interface/sprite_interface.h"
#include "sprite/list/list_view_sprite.h"
#include "sprite/progress/static_frame_sprite.h"
#include "sprite/scroll/scroll_bar_sprite.h"
#include "sprite/style/style_records.h"

// Notifications to the parent.
constexpr std::int32_t kComboNotifyChanged = 0;  // the edit's text changed
constexpr std::int32_t kComboNotifyKillFocus = 1;

class VComboListSprite : public VSpriteInterface {
    TZK_DECLARE_CLASS(VComboListSprite, VSpriteInterface)
public:
    // The catalog (not owned) is the drop button's and the scroll bar's and must outlive the combo.
    explicit VComboListSprite(const VFontFaceCatalog& catalog);

    // Builds the parts from the style: 0, or 1 without an edit part or when the edit or the drop
    // button cannot be made. A list, frame or scroll bar that cannot be made ends the building
    // with 0: the combo works without it and the parts after it.
    std::int32_t Create(const ComboListStyle& style);
    // Shows or hides the list frame, the list and the scroll bar.
    void ShowList(bool show);

    bool IsOpen() const { return m_bOpen; }
    // The copy given to Create, with the sizes computed for the parts; its image pointers were
    // the caller's and may be gone (the parts copied what they show).
    const ComboListStyle& GetStyle() const { return m_style; }
    // The parts (owned by the combo's sprite tree), null when missing.
    VTextEditSprite* GetEdit() const { return m_pEdit; }
    VButtonSprite* GetDropButton() const { return m_pDropButton; }
    VStaticFrameSprite* GetListFrame() const { return m_pListFrame; }
    VListViewSprite* GetList() const { return m_pList; }
    VScrollBarSprite* GetListScrollBar() const { return m_pListScrollBar; }

    // The edit's text; empty without an edit.
    VWideString GetText() const override;
    void SetText(const VWideString& text) override;
    // The edit's and the list's face.
    void SetFontFace(const VWideString& face) override;
    bool OnLButtonDown(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    void Notify(VSpriteInterface* sender, std::int32_t notification, std::int32_t parameter) override;
    void OnKillFocus() override;

protected:
    // The parts' own factories, for controls that draw with other fonts.
    virtual std::unique_ptr<VTextEditSprite> NewEdit();
    virtual std::unique_ptr<VListViewSprite> NewList();

private:
    // The list, its frame and its scroll bar in the band from `top` down; stops at the first
    // that cannot be made.
    void CreateListParts(std::int32_t top);
    // The list parts close in the types that drop the list down.
    bool DropsDown() const { return m_style.type != kComboList; }

    const VFontFaceCatalog& m_catalog;
    ComboListStyle m_style{};
    VTextEditSprite* m_pEdit = nullptr;            // child, owned by the tree
    VButtonSprite* m_pDropButton = nullptr;        // child, owned by the tree
    VStaticFrameSprite* m_pListFrame = nullptr;    // child, owned by the tree
    VListViewSprite* m_pList = nullptr;            // child, owned by the tree
    VScrollBarSprite* m_pListScrollBar = nullptr;  // child, owned by the tree
    bool m_bOpen = false;
};

// The object as that class, or null.
VComboListSprite* VComboListSpriteCast(VSpriteInterface* control);
