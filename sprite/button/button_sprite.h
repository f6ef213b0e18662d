// The button sprite: a push button, check box or radio button showing one of seven state images.
// The state follows the mouse, the keyboard focus, the Space and arrow keys, enabling and checking;
// a press notifies the parent chain and may repeat while held.
#pragma once
#include <cstdint>

#include "graphics/image/vzr_image.h"
#include "sprite/interface/sprite_interface.h"
#include "sprite/style/style_records.h"

// The states, in the order of the state images.
enum ButtonState : std::int32_t {
    kStateNormal,
    kStateFocus,
    kStatePushed,
    kStatePushedFocus,
    kStateDisabled,
    kStatePushDisabled,
    kStateActivePushed
};

class VButtonSprite : public VSpriteInterface {
    TZK_DECLARE_CLASS(VButtonSprite, VSpriteInterface)
public:
    VButtonSprite();

    // Null, or "画像バッファの生成に失敗しました。" (the states made so far stay).
    const char* CreateButton(const ButtonStyle& style);
    // 0, or 1 for types other than the two image buttons.
    std::int32_t CreateImageButton(const ButtonStyle& style);
    // A state outside 0…6 changes nothing.
    void SetState(std::int32_t state);

    bool IsChecked() const;
    // Check boxes and radio buttons only.
    void SetCheck(bool check);
    void SetStatusNotification(bool on, std::int32_t parameter);
    void SetRepeat(std::int32_t beforeRepeat, std::int32_t interval);
    // Drops the state images and the notification.
    void ResetImages();

    std::int32_t GetType() const { return m_nType; }
    std::int32_t GetBaseState() const { return m_nBaseState; }
    std::int32_t GetDisplayedState() const { return m_nDisplayedState; }

    void Enable(bool enable) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void OnMouseMove(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    void OnMouseLeave(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    bool OnLButtonDown(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    bool OnLButtonUp(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    bool OnTimer(std::uintptr_t timerId) override;
    bool OnKeyMessage(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                      std::intptr_t lParam) override;
    std::int32_t SendCommand(const VDescription& description) override;
    void OnSetFocus() override;
    void OnKillFocus() override;

private:
    bool IsCheckType() const { return m_nType == kButtonCheck || m_nType == kButtonRadio; }
    // A check box or radio button whose base is a checked state.
    bool IsCheckedLike() const;
    bool RepeatsEnabled() const { return m_nBeforeRepeat >= 0 && m_nInterval > 0; }
    // Starts a press: the first repeat is due before_repeat from now.
    void Press();
    // The parent gives this button the focus.
    void TakeFocus();
    void ShowState(std::int32_t state);
    void UncheckGroup();

    ImageBuffer* m_pStateImages[kButtonStateCount] = {};  // in m_stateHolders or the style's
    ImageBuffer* m_pMaskImage = nullptr;                  // m_maskCopy's
    std::int32_t m_nType = kButtonImage;
    std::uint32_t m_nMaskRect = 0;
    std::int32_t m_nBaseState = kStateNormal;
    std::int32_t m_nDisplayedState = kStateNormal;
    bool m_bHighlight = false;
    bool m_bChecked = false;
    VZRImage m_stateHolders[kButtonStateCount];
    VZRImage m_maskCopy;
    bool m_bStatusNotification = false;
    std::int32_t m_nNotificationParameter = 0;
    std::uint32_t m_nNextRepeatTime = 0;
    std::int32_t m_nBeforeRepeat = -1;
    std::int32_t m_nInterval = 0;
};

// The object as that class, or null.
VButtonSprite* VButtonSpriteCast(VSpriteInterface* control);
