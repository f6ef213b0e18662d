// The button sprite: a push button, check box or radio button showing one of seven state images,
// each made from the skin's picture of that state with the button text drawn on it. The state
// follows the mouse, the keyboard focus, the Space and arrow keys, enabling and checking; a press
// notifies the parent chain and may repeat while held, entering and pressing play the sounds that
// the creator resolved, and the shown state may be mirrored onto another control's image.
#pragma once
#include <cstdint>
#include <optional>

#include "graphics/animation/vzr_animation.h"
#include "graphics/image/vzr_image.h"
#include "platform/window.h"
#include "sound/source/wave_sound.h"
#include "sprite/style/style_records.h"
#include "sprite/text/static_text_sprite.h"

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

// What a state's mirror shows on the reflection target: the animation when there is one, else the
// image; neither means the state falls back to a nearer one. Both stay the creator's.
struct ButtonReflection {
    VZRAnimation* animation = nullptr;
    const ImageBufferInfo* image = nullptr;
};

class VButtonSprite : public VStaticTextSprite {
    TZK_DECLARE_CLASS(VButtonSprite, VStaticTextSprite)
public:
    // The catalog (not owned) resolves the face lists of style commands and must outlive the button.
    explicit VButtonSprite(const VFontFaceCatalog& catalog);

    // Null, or "画像バッファの生成に失敗しました。" (the states made so far stay).
    const char* CreateButton(const ButtonStyle& style);
    // 0, or 1 for types other than the two image buttons.
    std::int32_t CreateImageButton(const ButtonStyle& style);
    // Redraws every state image with the text: 0, or 1 for the image buttons, which have no text.
    std::int32_t RenderText(const VWideString& text);
    // A state outside 0…6 changes nothing.
    void SetState(std::int32_t state);

    bool IsChecked() const;
    // Check boxes and radio buttons only.
    void SetCheck(bool check);
    void SetStatusNotification(bool on, std::int32_t parameter);
    void SetRepeat(std::int32_t beforeRepeat, std::int32_t interval);
    // Drops the state images, the reflection target and the notification.
    void ResetImages();
    // The sounds of entering and of pressing (not owned; null: silent).
    void SetFocusSound(VWaveSound* sound) { m_pFocusSound = sound; }
    void SetPushedSound(VWaveSound* sound) { m_pPushedSound = sound; }
    // The cursor shown while the pointer is over the enabled button; none leaves it to the window.
    void SetCursor(std::optional<platform::SystemCursor> cursor) { m_cursor = cursor; }
    // The ID of the control that mirrors the shown state, and each state's image ID, as the
    // "status_reflection" command names them for the creator to resolve.
    void SetReflectionTarget(const VWideString& id) { m_strReflectionTarget = id; }
    const VWideString& GetReflectionTarget() const { return m_strReflectionTarget; }
    const VWideString& GetReflectionImageID(std::int32_t state) const;
    // What the state's image ID resolved to; a state outside 0…6 is ignored.
    void SetReflection(std::int32_t state, const ButtonReflection& reflection);

    std::int32_t GetType() const { return m_nType; }
    std::int32_t GetBaseState() const { return m_nBaseState; }
    std::int32_t GetDisplayedState() const { return m_nDisplayedState; }

    void Enable(bool enable) override;
    VWideString GetText() const override { return m_strText; }
    void SetText(const VWideString& text) override { RenderText(text); }
    // The first 31 bytes of the face name (no face list) in every state's style, then a redraw.
    void SetFontFace(const VWideString& face) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void OnMouseMove(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    void OnMouseLeave(std::uint32_t keys, std::int32_t x, std::int32_t y) override;
    bool OnSetCursor(std::int32_t x, std::int32_t y) override;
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
    // Clears state image i, puts its picture copy at the top left and draws the text (when not
    // empty) in the state's style, clipped to its layout rectangle.
    void DrawState(std::int32_t state, const char16_t* text);
    // Shows the displayed state's mirror on the reflection target.
    void ReflectState();

    ImageBuffer* m_pStateImages[kButtonStateCount] = {};  // in m_stateHolders
    ImageBuffer* m_pMaskImage = nullptr;                  // m_maskCopy's
    std::int32_t m_nType = kButtonImage;
    std::uint32_t m_nMaskRect = 0;
    std::int32_t m_nBaseState = kStateNormal;
    std::int32_t m_nDisplayedState = kStateNormal;
    bool m_bHighlight = false;
    bool m_bChecked = false;
    VZRImage m_stateHolders[kButtonStateCount];
    VZRImage m_pictureCopies[kButtonStateCount];  // true colour with alpha, kept for redrawing
    VZRImage m_maskCopy;
    StaticTextStyle m_textStyles[kButtonStateCount] = {};  // their text pointers are never kept
    VWideString m_strText;
    VWaveSound* m_pFocusSound = nullptr;   // not owned
    VWaveSound* m_pPushedSound = nullptr;  // not owned
    std::optional<platform::SystemCursor> m_cursor;
    bool m_bStatusNotification = false;
    std::int32_t m_nNotificationParameter = 0;
    VWideString m_strReflectionTarget;
    VWideString m_reflectionImageIDs[kButtonStateCount];
    ButtonReflection m_reflections[kButtonStateCount];
    std::uint32_t m_nNextRepeatTime = 0;
    std::int32_t m_nBeforeRepeat = -1;
    std::int32_t m_nInterval = 0;
};

// The object as that class, or null.
VButtonSprite* VButtonSpriteCast(VSpriteInterface* control);
