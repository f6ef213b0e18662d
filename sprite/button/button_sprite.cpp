/*
 * Runs push, check, radio and image buttons as a machine of seven states. Creation prepares one
 * image per state, so a state change only swaps the attached image. Mouse, key, focus and timer
 * handlers do little more than choose a state and call SetState, which splits it into a base state
 * that lasts and a displayed state that also reflects highlight, pressing and disabling. SetState
 * then shows the image, unchecks the rest of a radio group and mirrors the state onto another
 * sprite. Notify tells of clicks, repeats and, on request, changes of the displayed state.
 */
#include "sprite/button/button_sprite.h"

#include <algorithm>
#include <cassert>
#include <string_view>

#include "graphics/convert/format_convert.h"
#include "graphics/draw/draw_context.h"
#include "graphics/draw/image_transfer.h"
#include "platform/clock.h"
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"
#include "sprite/animation/animation_sprite.h"

namespace {

constexpr const char* kBufferFailure = "画像バッファの生成に失敗しました。";

// In states 0 to 3 the bit of value 1 stands for focus and the bit of value 2 for pushed, so 3 is
// pushed_focus. States 4 to 6 do not follow this pattern.
bool HasBit(std::int32_t value, std::int32_t bit) {
    return (value & bit) != 0;
}

// The state whose picture and text style state i shows: its own when it has a picture, else the
// nearest state that stands in for it.
std::int32_t ChooseSourceState(const ButtonStyle& style, std::int32_t state) {
    // The answer may be a normal state without a picture, so the caller must still expect null.
    // With only normal and pushed pictures, push_disabled takes the pushed one.
    const auto has = [&style](std::int32_t i) { return style.images[i] != nullptr; };
    if (has(state)) return state;
    switch (state) {
        case kStatePushedFocus:
            return has(kStatePushed) ? kStatePushed : kStateNormal;
        case kStatePushDisabled:
            if (has(kStateDisabled)) return kStateDisabled;
            return has(kStatePushed) ? kStatePushed : kStateNormal;
        case kStateActivePushed:
            return has(kStatePushedFocus) ? kStatePushed : kStateNormal;
        default:
            return kStateNormal;
    }
}

// The picture converted to true colour with alpha into the holder; false when it cannot be.
bool ConvertPicture(VZRImage& holder, const ImageBufferInfo* picture) {
    ImageBuffer* copy = holder.CreateImage(kImageFormatAlphaRGB, picture->width, picture->height, 32, 0);
    return copy != nullptr && ImageConvertFormat(copy, picture, 0) == 0;
}

// The state names of the skin's status_reflection children, by state.
constexpr const char16_t* kStateNames[kButtonStateCount] = {
    u"normal", u"focus", u"pushed", u"pushed_focus", u"disabled", u"push_disabled", u"active_pushed"};

// The state whose mirror stands in for a state without one: focus falls back to normal, pushed to
// focus, pushed_focus to pushed, disabled to normal, push_disabled to pushed and active_pushed to
// pushed_focus (normal itself clears the target).
constexpr std::int32_t kReflectionFallback[kButtonStateCount] = {0, 0, 1, 2, 0, 2, 3};

// The view borrows the string's characters and must not outlive or survive a change of it.
std::u16string_view View(const VWideString& text) {
    return {text.GetText(), static_cast<std::size_t>(text.GetLength())};
}

void PlayEffect(VWaveSound* sound) {
    if (sound != nullptr) sound->Play(false, nullptr);
}

bool Contains(const ImageBuffer* image, ImagePoint p) {
    return image != nullptr && p.x >= 0 && p.y >= 0 && p.x < image->width && p.y < image->height;
}

}  // namespace

// Gives null for a control that is not a button, which also ends the walks in UncheckGroup.
VButtonSprite* VButtonSpriteCast(VSpriteInterface* control) {
    if (control == nullptr) return nullptr;
    return static_cast<VButtonSprite*>(control->DynamicCast("VButtonSprite"));
}

VButtonSprite::VButtonSprite(const VFontFaceCatalog& catalog) : VStaticTextSprite(catalog) {
    SetAttributeFlags(GetAttributeFlags() | kAttributeTabStop);
}

// Returns null on success and an error text otherwise. CreateImageButton gets the first try: it
// answers 0 when the type is one of the two image types and has been dealt with, and 1 when states
// must be drawn here.
const char* VButtonSprite::CreateButton(const ButtonStyle& style) {
    if (CreateImageButton(style) == 0) return nullptr;
    if (style.mask != nullptr) m_pMaskImage = m_maskCopy.CopyImage(style.mask, 0);
    m_nType = style.type;
    m_nMaskRect = style.flags & kButtonMaskRect;
    const char16_t* text = style.textStyles[kStateNormal].text;
    m_strText = VWideString(text != nullptr ? text : u"");
    for (std::int32_t i = 0; i < kButtonStateCount; ++i) {
        const std::int32_t source = ChooseSourceState(style, i);
        const ImageBufferInfo* picture = style.images[source];
        m_pStateImages[i] =
            m_stateHolders[i].CreateImage(kImageFormatAlphaRGB, style.width, style.height, 32, 0);
        if (m_pStateImages[i] == nullptr) return kBufferFailure;
        if (picture == nullptr) {
            // Drops a picture left from an earlier creation, which DrawState would otherwise
            // paint.
            m_pictureCopies[i].DeleteImage();
        } else if (!ConvertPicture(m_pictureCopies[i], picture)) {
            return kBufferFailure;
        }
        m_textStyles[i] = style.textStyles[source];
        // The style's text pointer belongs to the caller, so it is not kept; DrawState is given
        // the text on each call.
        m_textStyles[i].text = nullptr;
        DrawState(i, style.textStyles[source].text);
    }
    SetKeyInput(true);
    // The base state stays as it is, but its image is new, so SetState has to attach it.
    SetState(m_nBaseState);
    return nullptr;
}

// Composes one state image from scratch: cleared, then the picture, then the text on top. The kept
// picture copy makes this repeatable, so a new text never lands on the old one. Without text or a
// usable font the picture alone remains.
void VButtonSprite::DrawState(std::int32_t state, const char16_t* text) {
    ImageBuffer* image = m_pStateImages[state];
    ImageFill(image, 0);
    const ImageDrawContextPointer context(ImageCreateDrawContext());
    if (context == nullptr || ImageDrawSetTarget(context.get(), image, nullptr, nullptr) != 0) return;
    if (const ImageBuffer* picture = m_pictureCopies[state].GetImage()) {
        ImageTransferParam param{};
        param.source = picture;
        if (context->operations.prepareTransfer(context.get(), &param) == kDrawDone)
            context->operations.transfer(context.get());
    }
    if (text == nullptr || *text == u'\0') return;
    StaticTextStyle style = m_textStyles[state];
    style.text = text;
    VRealFontImage fontImage;
    fontImage.m_pFont = CreateStyleFont(style.font);
    if (fontImage.m_pFont == nullptr) return;
    LayoutStaticText(fontImage, style, nullptr);
    if (ImageDrawSetTarget(context.get(), image, &style.layout, nullptr) == 0)
        DrawStaticText(context.get(), fontImage, style);
}

// Answers 1 for the two image types, whose state images hold no drawn text. Otherwise it redraws
// all states with one text. The explicit Invalidate is needed because ShowState compares image
// pointers and these stay the same.
std::int32_t VButtonSprite::RenderText(const VWideString& text) {
    if (m_nType == kButtonImage || m_nType == kButtonImagePerState) return 1;
    m_strText = text;
    for (std::int32_t i = 0; i < kButtonStateCount; ++i) {
        if (m_pStateImages[i] != nullptr) DrawState(i, m_strText.GetText());
    }
    // The shown image changed in place.
    if (GetImage() != nullptr) Invalidate(nullptr);
    SetState(m_nBaseState);
    return 0;
}

// Writes the face into all seven styles, then draws the current text again; for the image types
// RenderText refuses and nothing is redrawn.
void VButtonSprite::SetFontFace(const VWideString& face) {
    const VString narrow = VString::VStringFromWideText(face.GetText(), face.GetLength());
    for (StaticTextStyle& style : m_textStyles) StoreFaceName(style.font, narrow.GetText());
    RenderText(m_strText);
}

std::int32_t VButtonSprite::CreateImageButton(const ButtonStyle& style) {
    if (style.type != kButtonImage && style.type != kButtonImagePerState) return 1;
    m_nType = style.type;
    m_nMaskRect = style.flags & kButtonMaskRect;
    m_pMaskImage = style.mask != nullptr ? m_maskCopy.CopyImage(style.mask, 0) : nullptr;
    // The style's pictures outlive only the creation: every state shows a copy of its own.
    for (std::int32_t i = 0; i < kButtonStateCount; ++i) {
        // Only kButtonImagePerState uses pictures beyond the first, and a state lacking one falls
        // back to picture 0.
        const bool own = style.type == kButtonImagePerState && style.images[i] != nullptr;
        const ImageBufferInfo* picture = style.images[own ? i : 0];
        m_pStateImages[i] = picture != nullptr ? m_stateHolders[i].CopyImage(picture, 0) : nullptr;
    }
    SetState(m_nBaseState);
    return 0;
}

void VButtonSprite::SetState(std::int32_t state) {
    // A state outside the seven has no image: nothing changes.
    if (state < kStateNormal || state > kStateActivePushed) return;
    const bool enabled = IsEnabled();
    // Only states 0 to 3 update the check mark. Pressing and disabling leave it, so the release
    // can tell what the button was before.
    if (state >= kStateNormal && state <= kStatePushedFocus) m_bChecked = HasBit(state, 2);
    std::int32_t base = m_nBaseState;
    // active_pushed is only displayed; the base state is kept so that the release has something to
    // return to.
    std::int32_t displayed = kStateActivePushed;
    if (state != kStateActivePushed) {
        // Setting the base state again keeps the current look, so a button held down stays pressed
        // when its text or focus changes. A caller that wants to end the press must first copy
        // m_nBaseState into m_nDisplayedState.
        displayed = state == m_nBaseState ? m_nDisplayedState : state;
        base = state;
        // Keyboard focus turns normal into focus and pushed into pushed_focus. Without it, a focus
        // look left from before gives way to the requested state.
        if (m_bHighlight) {
            if (displayed == kStateNormal) displayed = kStateFocus;
            if (displayed == kStatePushed) displayed = kStatePushedFocus;
        } else if (displayed == kStateFocus || displayed == kStatePushedFocus) {
            displayed = state;
        }
    }
    // Disabling changes only the look: base 3 shows push_disabled, base 0 disabled. The separate
    // comparison is needed because push_disabled, 5, lacks the bit of value 2.
    if (!enabled)
        displayed = HasBit(base, 2) || base == kStatePushDisabled ? kStatePushDisabled : kStateDisabled;
    // Called before the two fields are stored, and only if the displayed state really changes.
    if (m_bStatusNotification && displayed != m_nDisplayedState)
        Notify(this, displayed, m_nNotificationParameter);
    m_nBaseState = base;
    m_nDisplayedState = displayed;
    ShowState(displayed);
    // Must follow the store above, since IsCheckedLike reads m_nBaseState.
    if (m_nType == kButtonRadio && IsCheckedLike()) UncheckGroup();
    ReflectState();
}

void VButtonSprite::ReflectState() {
    VSpriteInterface* parent = GetParentInterface();
    if (m_strReflectionTarget.GetLength() == 0 || parent == nullptr) return;
    VSpriteInterface* found = parent->FindSpriteByID(m_strReflectionTarget, true);
    auto* target =
        found != nullptr ? static_cast<VAnimationSprite*>(found->DynamicCast("VAnimationSprite")) : nullptr;
    if (target == nullptr) return;
    // Follows the fallback table until a state has something to show, an animation going before an
    // image. Each step leads to a smaller number, such as 5, 2, 1, 0, and normal returns in every
    // case, so the loop ends.
    for (std::int32_t state = m_nDisplayedState;; state = kReflectionFallback[state]) {
        const ButtonReflection& reflection = m_reflections[state];
        if (reflection.animation != nullptr) {
            target->Invalidate(nullptr);
            target->AttachAnimation(reflection.animation);
            return;
        }
        if (reflection.image != nullptr) {
            target->CreateClipImage(reflection.image, nullptr);
            return;
        }
        if (state == kStateNormal) {
            target->Invalidate(nullptr);
            target->DeleteImage();
            return;
        }
    }
}

const VWideString& VButtonSprite::GetReflectionImageID(std::int32_t state) const {
    assert(state >= 0 && state < kButtonStateCount);
    return m_reflectionImageIDs[state];
}

// Only stores the entry; the target sprite changes the next time SetState runs.
void VButtonSprite::SetReflection(std::int32_t state, const ButtonReflection& reflection) {
    if (state < 0 || state >= kButtonStateCount) return;
    m_reflections[state] = reflection;
}

void VButtonSprite::ShowState(std::int32_t state) {
    ImageBuffer* image = m_pStateImages[state];
    // Repeated calls with an unchanged state end here, without a redraw.
    if (GetImage() == image) return;
    AttachImage(image);
    Invalidate(nullptr);
}

void VButtonSprite::UncheckGroup() {
    VSpriteInterface* parent = GetParentInterface();
    if (parent == nullptr) return;
    // Walks the group once in each direction. A walk ends at null, at a control that is not a
    // button, or back at this one if the neighbours form a ring.
    for (const bool forward : {false, true}) {
        VButtonSprite* neighbour = VButtonSpriteCast(parent->FindGroupNeighbour(this, forward));
        while (neighbour != nullptr && neighbour != this) {
            // Clearing the bit of value 2 keeps the focus half: 3 becomes 1 and 2 becomes 0.
            neighbour->SetState(neighbour->m_nBaseState & ~2);
            neighbour = VButtonSpriteCast(parent->FindGroupNeighbour(neighbour, forward));
        }
    }
}

bool VButtonSprite::IsCheckedLike() const {
    // Looks at the base state, so a check button held down still counts as what it was before the
    // press.
    return IsCheckType() && (m_nBaseState == kStatePushed || m_nBaseState == kStatePushedFocus ||
                             m_nBaseState == kStatePushDisabled);
}

bool VButtonSprite::IsChecked() const {
    return IsCheckedLike();
}

void VButtonSprite::SetCheck(bool check) {
    if (!IsCheckType()) return;
    // Needed for disabled buttons, as SetState does not touch m_bChecked for states 4 and 5.
    m_bChecked = check;
    if (check) {
        // A base above 3 is a disabled one and has its own checked and unchecked numbers. For the
        // others the bit is enough: 1 becomes 3 when checked and 1 again when cleared.
        SetState(m_nBaseState > kStatePushedFocus ? kStatePushDisabled : m_nBaseState | 2);
    } else {
        SetState(m_nBaseState > kStatePushedFocus ? kStateDisabled : m_nBaseState & ~2);
    }
}

void VButtonSprite::SetStatusNotification(bool on, std::int32_t parameter) {
    m_bStatusNotification = on;
    m_nNotificationParameter = parameter;
}

void VButtonSprite::SetRepeat(std::int32_t beforeRepeat, std::int32_t interval) {
    m_nBeforeRepeat = beforeRepeat;
    m_nInterval = interval;
    // The timer bit is only ever added here; OnTimer asks RepeatsEnabled again before it repeats.
    if (RepeatsEnabled()) SetAttributeFlags(GetAttributeFlags() | kAttributeTimer);
}

void VButtonSprite::ResetImages() {
    // The order matters: the state pointers and the attached image are let go before the holders
    // delete the buffers behind them. The target and the notification are cleared before SetState,
    // so this reset neither reaches the mirror sprite nor calls Notify.
    std::fill(std::begin(m_pStateImages), std::end(m_pStateImages), nullptr);
    AttachImage(nullptr);
    for (VZRImage& holder : m_stateHolders) holder.DeleteImage();
    m_strReflectionTarget = VWideString();
    m_bStatusNotification = false;
    SetState(m_nBaseState);
}

void VButtonSprite::Enable(bool enable) {
    // Comes first because SetState reads IsEnabled.
    VSpriteInterface::Enable(enable);
    // Without this SetState would keep the disabled look, as it is asked for the unchanged base
    // state. A press in progress survives a call that enables.
    if (!enable || m_nDisplayedState != kStateActivePushed) m_nDisplayedState = m_nBaseState;
    SetState(m_nBaseState);
}

// Tests the mask if there is one, else the normal image, so the sensitive area stays the same
// whichever state is shown. A 32-bit alpha pixel counts from 0x80 up; a key-coloured pixel or a
// grey 0 is a miss.
bool VButtonSprite::HitTest(std::int32_t x, std::int32_t y) {
    const ImagePoint p = PointToImage(x, y);
    const ImageBuffer* image = m_pMaskImage != nullptr ? m_pMaskImage : m_pStateImages[kStateNormal];
    if (Contains(image, p)) {
        const std::uint32_t pixel = ImageGetPixel(image, p.x, p.y);
        if ((image->formatType & kImageFormatAlpha) != 0) {
            if (image->bitsPerPixel == 32 && (pixel >> 24) >= 0x80) return true;
        } else if ((image->formatType & kImageFormatKeyColour) != 0) {
            if (pixel != image->flags) return true;  // the record's last word holds the key index
        } else if (image->formatType == kImageFormatGrey) {
            if (pixel != 0) return true;
        } else {
            return true;
        }
    }
    // Check types and buttons with kButtonMaskRect also accept the transparent parts, anywhere
    // inside the shown image.
    return (IsCheckType() || m_nMaskRect != 0) && Contains(GetImage(), p);
}

void VButtonSprite::OnMouseMove(std::uint32_t, std::int32_t, std::int32_t) {
    // The first move sets the focus bit in the base state, so further moves stop here and the
    // sound plays once per entry.
    if (!IsEnabled() || HasBit(m_nBaseState, 1)) return;
    PlayEffect(m_pFocusSound);
    SetState(IsCheckedLike() ? kStatePushedFocus : kStateFocus);
}

void VButtonSprite::OnMouseLeave(std::uint32_t, std::int32_t, std::int32_t) {
    // SetState would otherwise turn normal straight back into focus. When a hovered button is
    // pressed and the pointer leaves, the base goes from 1 to 0, the pressed look is dropped, and
    // OnLButtonUp then does nothing.
    m_bHighlight = false;
    SetState(IsCheckedLike() ? kStatePushed : kStateNormal);
}

void VButtonSprite::Press() {
    // Sets the time from which OnTimer measures the repeats of a held button.
    m_nNextRepeatTime = platform::GetTickCount() + static_cast<std::uint32_t>(m_nBeforeRepeat);
    SetState(kStateActivePushed);
}

void VButtonSprite::TakeFocus() {
    if (VSpriteInterface* parent = GetParentInterface()) parent->SetFocus(this);
}

bool VButtonSprite::OnSetCursor(std::int32_t, std::int32_t) {
    if (!IsEnabled() || !m_cursor.has_value()) return false;
    platform::SetSystemCursor(*m_cursor);
    return true;
}

bool VButtonSprite::OnLButtonDown(std::uint32_t, std::int32_t, std::int32_t) {
    // A disabled button still answers true, so the click counts as handled.
    if (!IsEnabled()) return true;
    PlayEffect(m_pPushedSound);
    // Check types take the focus at the press and never repeat; the others take it at the release.
    if (IsCheckType()) {
        TakeFocus();
        SetState(kStateActivePushed);
    } else {
        Press();
    }
    return true;
}

bool VButtonSprite::OnLButtonUp(std::uint32_t, std::int32_t, std::int32_t) {
    // A release counts only if the button still shows the press.
    if (!IsEnabled() || m_nDisplayedState != kStateActivePushed) return true;
    if (m_nType == kButtonCheck) {
        // m_bChecked still holds the value from before the press, so this toggles it. The focus
        // variants are used because the pointer is over the button.
        SetState(m_bChecked ? kStateFocus : kStatePushedFocus);
    } else if (m_nType == kButtonRadio) {
        SetState(kStatePushedFocus);
    } else {
        TakeFocus();
        // Ends the press; otherwise SetState would keep showing active_pushed for the unchanged
        // base.
        m_nDisplayedState = m_nBaseState;
        SetState(m_nBaseState);
    }
    Notify(this, 0, 0);
    return true;
}

bool VButtonSprite::OnTimer(std::uintptr_t timerId) {
    if (RepeatsEnabled() && m_nDisplayedState == kStateActivePushed && !IsCheckType() &&
        static_cast<std::int32_t>(platform::GetTickCount() - m_nNextRepeatTime) >= m_nInterval) {
        Notify(this, 0, 0);
        // Adds to the planned time, not to the current one, so a late timer does not shift the
        // rhythm.
        m_nNextRepeatTime += static_cast<std::uint32_t>(m_nInterval);
    }
    return VSpriteInterface::OnTimer(timerId);
}

// Space acts like the mouse button, and the arrow keys move the focus inside a radio group.
// Without key input, or when disabled, the base class decides.
bool VButtonSprite::OnKeyMessage(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam) {
    if (!IsKeyInput() || !IsEnabled()) return VSpriteInterface::OnKeyMessage(window, message, wParam, lParam);
    const bool previous = wParam == platform::VK_LEFT || wParam == platform::VK_UP;
    const bool next = wParam == platform::VK_RIGHT || wParam == platform::VK_DOWN;
    if (message == platform::WM_KEYDOWN && wParam == platform::VK_SPACE) {
        if (m_nType == kButtonCheck) {
            SetState(kStateActivePushed);
        } else if (m_nType == kButtonRadio) {
            SetState(kStateActivePushed);
            Notify(this, 0, 0);
        } else {
            Press();
        }
        return true;
    }
    if (message == platform::WM_KEYDOWN && m_nType == kButtonRadio && (previous || next)) {
        if (VSpriteInterface* parent = GetParentInterface()) {
            VSpriteInterface* neighbour = parent->FindGroupNeighbour(this, next);
            // Skips hidden and disabled members; coming back to this button means there is no
            // other to go to. The arrow key counts as handled even then.
            while (neighbour != nullptr && neighbour != this &&
                   !(neighbour->IsVisible() && neighbour->IsEnabled()))
                neighbour = parent->FindGroupNeighbour(neighbour, next);
            if (neighbour != nullptr && neighbour != this) parent->SetFocus(neighbour);
        }
        return true;
    }
    if (message == platform::WM_KEYUP && wParam == platform::VK_SPACE) {
        if (m_nType == kButtonCheck) {
            // The plain states suffice here, unlike for the mouse: SetState itself shows the focus
            // variant while m_bHighlight is set.
            SetState(m_bChecked ? kStateNormal : kStatePushed);
            Notify(this, 0, 0);
        } else if (m_nType == kButtonRadio) {
            SetState(kStatePushed);
        } else if (m_nDisplayedState != kStateNormal) {
            m_nDisplayedState = m_nBaseState;
            SetState(m_nBaseState);
            Notify(this, 0, 0);
        }
        TakeFocus();
        return true;
    }
    return VSpriteInterface::OnKeyMessage(window, message, wParam, lParam);
}

// Picks the button's own elements out of the description and ignores unknown ones, then passes the
// whole description to the base class.
std::int32_t VButtonSprite::SendCommand(const VDescription& description) {
    for (std::int32_t i = 0; i < description.GetChildCount(); ++i) {
        const VDescription* element = description.GetChildAt(i);
        const std::u16string_view name = View(element->GetTag());
        if (name == u"status_reflection") {
            element->GetString(m_strReflectionTarget, u"target", u"");
            for (std::int32_t j = 0; j < element->GetChildCount(); ++j) {
                const VDescription* mirror = element->GetChildAt(j);
                const auto* state =
                    std::find(std::begin(kStateNames), std::end(kStateNames), View(mirror->GetTag()));
                // A child whose tag is no state name is skipped. Only the image ID is recorded;
                // the picture or animation itself comes through SetReflection.
                if (state != std::end(kStateNames))
                    mirror->GetString(m_reflectionImageIDs[state - std::begin(kStateNames)], u"image", u"");
            }
            // Brings the newly named target up to date at once instead of at the next state
            // change.
            SetState(m_nBaseState);
        } else if (name == u"status_notification") {
            SetStatusNotification(true, element->GetInteger(u"parameter", 1));
        } else if (name == u"push_repeat") {
            SetRepeat(element->GetInteger(u"before_repeat", 0), element->GetInteger(u"interval", 0));
        }
    }
    return VStaticTextSprite::SendCommand(description);
}

void VButtonSprite::OnSetFocus() {
    // Only the look changes: base 0 shows focus and base 2 pushed_focus.
    m_bHighlight = true;
    SetState(m_nBaseState);
}

void VButtonSprite::OnKillFocus() {
    m_bHighlight = false;
    // Also removes the focus half that a hovering pointer put into the base: 3 becomes 2 and 1
    // becomes 0.
    SetState(m_bChecked ? kStatePushed : kStateNormal);
}
