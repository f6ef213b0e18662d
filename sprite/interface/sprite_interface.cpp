/*
 * Ties controls into a tree and passes input down it and notifications up it. Each level stores
 * just its own direct child for focus, hover and mouse capture, so the focused or capturing
 * control is found by following these pointers from the top. Mouse points are converted with
 * PointToImage at each level before they go to a child, and capture takes precedence over the hit
 * test. Setting focus or capture updates the ancestors as well, so that the whole path stays
 * consistent. Children with an ID are also kept in a sorted index, and a child must be taken out
 * of these pointers and the index before the base class detaches or deletes it.
 */
#include "sprite/interface/sprite_interface.h"

#include <string_view>

namespace {

// The view borrows the string's buffer, so the string must outlive it and stay unchanged
// meanwhile.
std::u16string_view View(const VWideString& text) {
    return std::u16string_view(text.GetText(), static_cast<std::size_t>(text.GetLength()));
}

bool IsKeyMessage(std::uint32_t message) {
    // The range covers the Windows key and character messages. Input-method composition messages
    // lie above it and so escape the key-input switch in OnKeyMessage.
    return message >= 0x100 && message <= 0x108;
}

// A description attribute read as "true" or not.
bool ReadSwitch(const VDescription& element, const char16_t* name, bool current) {
    VWideString value;
    // The current value serves as the default for a missing attribute. A value that is present
    // counts as off unless it is exactly "true", case included.
    element.GetString(value, name, current ? u"true" : u"false");
    return View(value) == u"true";
}

}  // namespace

std::int32_t VSpriteInterface::DeleteImage() {
    m_pFormLink = nullptr;
    return VSpriteServer::DeleteImage();
}

VSpriteInterface* VSpriteInterfaceCast(TZKObject* object) {
    if (object == nullptr) return nullptr;
    return static_cast<VSpriteInterface*>(object->DynamicCast("VSpriteInterface"));
}

VSpriteInterface::~VSpriteInterface() {
    m_index.clear();
}

VSpriteInterface* VSpriteInterface::GetParentInterface() const {
    // An owner that is not a control counts as no parent, so focus, capture and notifications stop
    // there.
    VSprite* owner = GetOwner();
    return owner != nullptr ? VSpriteInterfaceCast(owner) : nullptr;
}

void VSpriteInterface::SetID(const VWideString& id) {
    // A parent copies the ID into its index when the control is added, so the ID has to be set
    // before that, as AddControl does.
    if (&id != &m_strID) m_strID.Assign(id);
}

// Binary search that returns the entry, or the place where it would have to be inserted. With "a"
// and "c" held, "b" first meets "c" (high becomes 1), then "a" (low becomes 1), and 1 is returned
// with found false.
std::size_t VSpriteInterface::FindIndexEntry(const VWideString& id, bool* found) const {
    const std::u16string_view key = View(id);
    std::size_t low = 0, high = m_index.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        const std::u16string_view held = View(m_index[middle].id);
        if (held < key) {
            low = middle + 1;
        } else if (key < held) {
            high = middle;
        } else {
            *found = true;
            return middle;
        }
    }
    *found = false;
    return low;
}

void VSpriteInterface::AddSprite(std::int32_t priority, VSprite* sprite) {
    VSpriteInterface* control = sprite != nullptr && sprite != this ? VSpriteInterfaceCast(sprite) : nullptr;
    // A sprite that is already a child is not indexed again. This test has to run before the base
    // call below, which makes the sprite a child.
    if (control != nullptr && !control->m_strID.IsEmpty() && FindSpriteIndex(sprite) < 0) {
        bool found = false;
        const std::size_t at = FindIndexEntry(control->m_strID, &found);
        if (!found) {
            m_index.insert(m_index.begin() + static_cast<std::ptrdiff_t>(at),
                           IndexEntry{control->m_strID, control});
        } else if (m_index[at].control == nullptr) {
            // The first control with an ID keeps the entry; a later one with the same ID becomes a
            // child but FindSpriteByID does not reach it through the index.
            m_index[at].control = control;
        }
    }
    VSpriteServer::AddSprite(priority, sprite);
}

std::int32_t VSpriteInterface::DetachSprite(VSprite* sprite) {
    // For a sprite that is not a child here the focus, hover, capture and index stay as they are.
    VSpriteInterface* control = FindSpriteIndex(sprite) >= 0 ? VSpriteInterfaceCast(sprite) : nullptr;
    if (control != nullptr) {
        if (control == m_pFocus) {
            // Called while the control is still attached, so that a notification it sends on
            // losing the focus can still climb through this parent.
            control->OnKillFocus();
            m_pFocus = nullptr;
        }
        if (control == m_pHover) {
            control->OnMouseLeave(0, 0, 0);
            m_pHover = nullptr;
        }
        if (control == m_pCapture) ReleaseCapture(control);
        if (!control->m_strID.IsEmpty()) {
            bool found = false;
            const std::size_t at = FindIndexEntry(control->m_strID, &found);
            // Only the control's own entry goes: a later control of the same ID was never indexed,
            // and detaching it must not lose the first one.
            if (found && m_index[at].control == control)
                m_index.erase(m_index.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    return VSpriteServer::DetachSprite(sprite);
}

void VSpriteInterface::ForgetAllChildren() {
    // The children are told while they still exist: DeleteAllSprites calls the base only after
    // this.
    if (m_pFocus != nullptr) m_pFocus->OnKillFocus();
    if (m_pHover != nullptr) m_pHover->OnMouseLeave(0, 0, 0);
    m_pFocus = m_pHover = nullptr;
    // Null releases the capture whichever child holds it.
    ReleaseCapture(nullptr);
    m_index.clear();
}

void VSpriteInterface::DetachAllSprites() {
    ForgetAllChildren();
    VSpriteServer::DetachAllSprites();
}

void VSpriteInterface::DeleteAllSprites() {
    ForgetAllChildren();
    VSpriteServer::DeleteAllSprites();
}

void VSpriteInterface::AddControl(const VWideString& id, VSpriteInterface* control) {
    control->SetID(id);
    // The counter gives each added control a higher priority value than the one before.
    AddSprite(m_nControlCounter++, control);
    // A container becomes a tab stop once it receives a child that is one, so that MoveFocus of
    // its own parent can enter it. The bit is taken at this moment; a child that becomes a tab
    // stop later does not pass it on.
    m_nAttributeFlags |= control->m_nAttributeFlags & kAttributeTabStop;
}

VSpriteInterface* VSpriteInterface::FindSpriteByID(const VWideString& id, bool recursive) const {
    bool found = false;
    // The control's own children are tried through the index before any subtree is searched, so a
    // direct child wins over a deeper control with the same ID. Below that the search is depth
    // first in child order.
    const std::size_t at = FindIndexEntry(id, &found);
    if (found && m_index[at].control != nullptr) return m_index[at].control;
    if (!recursive) return nullptr;
    for (std::int32_t i = 0; i < GetSpriteCount(); ++i) {
        VSpriteInterface* child = VSpriteInterfaceCast(GetSpriteAt(i));
        if (child == nullptr) continue;
        if (VSpriteInterface* hit = child->FindSpriteByID(id, true)) return hit;
    }
    return nullptr;
}

std::int32_t VSpriteInterface::GetChildText(const VWideString& id, VWideString* text) const {
    const VSpriteInterface* control = FindSpriteByID(id, true);
    if (control == nullptr) return 1;
    text->Assign(control->GetText());
    return 0;
}

std::int32_t VSpriteInterface::SetChildText(const VWideString& id, const VWideString& text) {
    VSpriteInterface* control = FindSpriteByID(id, true);
    if (control == nullptr) return 1;
    control->SetText(text);
    return 0;
}

std::int32_t VSpriteInterface::SetChildFontFace(const VWideString& id, const VWideString& face) {
    VSpriteInterface* control = FindSpriteByID(id, true);
    if (control == nullptr) return 1;
    control->SetFontFace(face);
    return 0;
}

std::int32_t VSpriteInterface::FindChildIndex(const VSprite* child) const {
    const std::int32_t index = FindSpriteIndex(child);
    // A sprite that is not a child gives 0, the same as the first child; use FindSpriteIndex where
    // the difference matters.
    return index < 0 ? 0 : index;
}

void VSpriteInterface::Enable(bool enable) {
    // Only a control on the focus path gives the focus up; the focus of a sibling stays.
    if (m_bEnabled && !enable) {
        const VSpriteInterface* parent = GetParentInterface();
        if (parent == nullptr || parent->m_pFocus == this) KillFocus(this);
    }
    m_bEnabled = enable;
}

// Sets the focus at this level, then makes each ancestor focus the control below it:
// panel->SetFocus(edit) stores edit in the panel, then the panel in its window. A null target, or
// the control itself, clears the focus here, and since the target then stays null, in every
// ancestor too.
void VSpriteInterface::SetFocus(VSpriteInterface* target) {
    VSpriteInterface* control = this;
    while (control != nullptr) {
        VSpriteInterface* p = target == control ? nullptr : target;
        if (p != control->m_pFocus) {
            if (control->m_pFocus != nullptr) control->m_pFocus->OnKillFocus();
            control->m_pFocus = p;
            // If the path above changes as well, the ancestor's child gets OnSetFocus in its turn
            // and by default forwards it, so the target can receive the call more than once.
            if (p != nullptr) p->OnSetFocus();
        }
        target = p != nullptr ? control : nullptr;
        control = control->GetParentInterface();
    }
}

void VSpriteInterface::KillFocus(VSpriteInterface* control) {
    (control != nullptr ? control : this)->SetFocus(nullptr);
}

void VSpriteInterface::OnSetFocus() {
    // The container remembers its focused child while it has no focus itself, so regaining the
    // focus restores the same child.
    if (m_pFocus != nullptr) m_pFocus->OnSetFocus();
}

void VSpriteInterface::OnKillFocus() {
    if (m_pFocus != nullptr) m_pFocus->OnKillFocus();
}

// Moves the focus to the next or previous tab stop, innermost level first. False means that this
// level had no candidate or went past its end, and it tells the caller one level up to move on to
// its own next control.
bool VSpriteInterface::MoveFocus(bool forward) {
    const std::int32_t n = GetSpriteCount();
    std::int32_t index;
    if (m_pFocus != nullptr) {
        if (m_pFocus->IsEnabled() && m_pFocus->IsVisible()) {
            if (m_pFocus->MoveFocus(forward)) return true;
            const std::uint32_t modal = kAttributeModalFirst | kAttributeModalEnd;
            // A child with both modal bits keeps the focus inside: its own call has already
            // wrapped to its other end where it could, and reporting success stops this level from
            // leaving it.
            if ((m_pFocus->m_nAttributeFlags & modal) == modal) return true;
        }
        index = FindSpriteIndex(m_pFocus);
    } else {
        // Starts just outside the list, so that the first step lands on child 0 going forward or
        // on the last child going back.
        index = forward ? -1 : n;
    }
    bool wrapped = false;
    VSpriteInterface* candidate = nullptr;
    // At most n steps, so each child is looked at once and the focused one last. With three
    // children and the focus on index 2, forward tries 0, 1 and 2, with wrapped set from the first
    // step.
    for (std::int32_t step = 0; step < n && candidate == nullptr; ++step) {
        index += forward ? 1 : -1;
        if (index >= n || index < 0) {
            index = forward ? 0 : n - 1;
            wrapped = true;
        }
        VSpriteInterface* c = VSpriteInterfaceCast(GetSpriteAt(index));
        if (c != nullptr && c->IsEnabled() && c->IsVisible() &&
            (c->m_nAttributeFlags & kAttributeTabStop) != 0)
            candidate = c;
    }
    if (candidate == nullptr) return false;
    SetFocus(candidate);
    // A container with no remembered focus passes it on to its first or last tab stop, depending
    // on the direction. A control without children finds no candidate and keeps the focus itself.
    if (candidate->m_pFocus == nullptr) candidate->MoveFocus(forward);
    return !wrapped;
}

// A group runs from a control with the group-start bit up to the next such control. With A
// (start), B and C (start), B has A before it and nothing after it, and C has nothing before it.
// Sprites that are not controls are skipped.
VSpriteInterface* VSpriteInterface::FindGroupNeighbour(VSpriteInterface* child, bool forward) const {
    const std::int32_t index = FindSpriteIndex(child);
    if (index < 0) return nullptr;
    if (!forward) {
        if ((child->m_nAttributeFlags & kAttributeGroupStart) != 0) return nullptr;
        for (std::int32_t i = index - 1; i >= 0; --i)
            if (VSpriteInterface* c = VSpriteInterfaceCast(GetSpriteAt(i))) return c;
        return nullptr;
    }
    for (std::int32_t i = index + 1; i < GetSpriteCount(); ++i) {
        if (VSpriteInterface* c = VSpriteInterfaceCast(GetSpriteAt(i)))
            return (c->m_nAttributeFlags & kAttributeGroupStart) != 0 ? nullptr : c;
    }
    return nullptr;
}

VSpriteInterface* VSpriteInterface::FindWindowSprite() {
    for (VSpriteInterface* c = this; c != nullptr; c = c->GetParentInterface())
        if (c->IsKindOf("VWindowSpriteInterface")) return c;
    return nullptr;
}

VSpriteInterface* VSpriteInterface::GetSpriteAtPoint(std::int32_t x, std::int32_t y, VSpriteInterface* after,
                                                     bool enabledOnly) {
    std::int32_t start = 0;
    if (after != nullptr) {
        const std::int32_t index = FindSpriteIndex(after);
        // Passing the previous hit continues the search behind it, which lets a caller walk
        // through overlapping controls. An `after` that is no child restarts at 0.
        if (index >= 0) start = index + 1;
    }
    for (std::int32_t i = start; i < GetSpriteCount(); ++i) {
        VSpriteInterface* c = VSpriteInterfaceCast(GetSpriteAt(i));
        if (c != nullptr && c->IsVisible() && (!enabledOnly || c->IsEnabled()) && c->HitTest(x, y)) return c;
    }
    return nullptr;
}

bool VSpriteInterface::HitTest(std::int32_t x, std::int32_t y) {
    const ImageBuffer* image = GetImage();
    if (image == nullptr || (m_nAttributeFlags & kAttributeHitTransparency) != 0) return false;
    const ImagePoint p = PointToImage(x, y);
    if (p.x < 0 || p.y < 0 || p.x >= image->width || p.y >= image->height) return false;
    const std::uint32_t pixel = ImageGetPixel(image, p.x, p.y);
    if ((image->formatType & kImageFormatAlpha) != 0) {
        // Half opaque is the limit: alpha 0x80 hits, while 0x7F falls through to the children.
        if (image->bitsPerPixel == 32 && (pixel >> 24) >= 0x80) return true;
    } else if ((image->formatType & kImageFormatKeyColour) == 0) {
        return true;
    } else if (pixel != image->flags) {  // the record's last word holds the key palette index
        return true;
    }
    // A see-through pixel still counts when a visible child lies there, even a disabled one,
    // because otherwise the press would never be routed down to this control's children.
    return GetSpriteAtPoint(p.x, p.y, nullptr, false) != nullptr;
}

bool VSpriteInterface::RouteMouse(MouseHandler handler, std::uint32_t keys, std::int32_t x, std::int32_t y,
                                  VSpriteInterface** target) {
    *target = nullptr;
    if (!m_bEnabled) return false;
    // The handler gets the point in this control's image coordinates, which the child converts
    // again with its own PointToImage. A capturing child gets it even when the point lies outside
    // the child.
    const ImagePoint p = PointToImage(x, y);
    *target = m_pCapture != nullptr ? m_pCapture : GetSpriteAtPoint(p.x, p.y, nullptr, true);
    if (*target == nullptr) return false;
    return ((*target)->*handler)(keys, p.x, p.y);
}

bool VSpriteInterface::RoutePress(MouseHandler handler, std::uint32_t keys, std::int32_t x, std::int32_t y) {
    VSpriteInterface* target = nullptr;
    const bool handled = RouteMouse(handler, keys, x, y, &target);
    // The target's handler has run by now and may have taken the focus itself; then nothing
    // changes here. Otherwise a press elsewhere, also on empty space, takes the focus from the old
    // child.
    if (m_pFocus != nullptr && m_pFocus != target) {
        VSpriteInterface* old = m_pFocus;
        // Cleared before the call, so that code run by the handler no longer finds the old child
        // as the focus.
        m_pFocus = nullptr;
        old->OnKillFocus();
    }
    return handled;
}

bool VSpriteInterface::OnLButtonDown(std::uint32_t keys, std::int32_t x, std::int32_t y) {
    return RoutePress(&VSpriteInterface::OnLButtonDown, keys, x, y);
}
bool VSpriteInterface::OnRButtonDown(std::uint32_t keys, std::int32_t x, std::int32_t y) {
    return RoutePress(&VSpriteInterface::OnRButtonDown, keys, x, y);
}
bool VSpriteInterface::OnLButtonUp(std::uint32_t keys, std::int32_t x, std::int32_t y) {
    VSpriteInterface* target;
    return RouteMouse(&VSpriteInterface::OnLButtonUp, keys, x, y, &target);
}
bool VSpriteInterface::OnLButtonDblClk(std::uint32_t keys, std::int32_t x, std::int32_t y) {
    VSpriteInterface* target;
    return RouteMouse(&VSpriteInterface::OnLButtonDblClk, keys, x, y, &target);
}
bool VSpriteInterface::OnRButtonUp(std::uint32_t keys, std::int32_t x, std::int32_t y) {
    VSpriteInterface* target;
    return RouteMouse(&VSpriteInterface::OnRButtonUp, keys, x, y, &target);
}
bool VSpriteInterface::OnRButtonDblClk(std::uint32_t keys, std::int32_t x, std::int32_t y) {
    VSpriteInterface* target;
    return RouteMouse(&VSpriteInterface::OnRButtonDblClk, keys, x, y, &target);
}

bool VSpriteInterface::OnSetCursor(std::int32_t x, std::int32_t y) {
    if (!m_bEnabled) return false;
    const ImagePoint p = PointToImage(x, y);
    VSpriteInterface* target = m_pCapture != nullptr ? m_pCapture : GetSpriteAtPoint(p.x, p.y, nullptr, true);
    return target != nullptr && target->OnSetCursor(p.x, p.y);
}

bool VSpriteInterface::OnMouseWheel(std::uint32_t keys, std::int32_t delta, std::int32_t x, std::int32_t y) {
    if (!m_bEnabled || !m_bWheelInput) return false;
    const ImagePoint p = PointToImage(x, y);
    VSpriteInterface* target =
        m_pCapture != nullptr ? m_pCapture : GetSpriteAtPoint(p.x, p.y, nullptr, false);
    // Disabled controls take part in the hit test above, so one that lies on top stops the wheel
    // instead of letting it reach a control beneath it.
    if (target == nullptr || !target->IsEnabled() || !target->IsWheelInput()) return false;
    return target->OnMouseWheel(keys, delta, p.x, p.y);
}

void VSpriteInterface::OnMouseMove(std::uint32_t keys, std::int32_t x, std::int32_t y) {
    if (!m_bEnabled) return;
    const ImagePoint p = PointToImage(x, y);
    VSpriteInterface* target =
        m_pCapture != nullptr ? m_pCapture : GetSpriteAtPoint(p.x, p.y, nullptr, false);
    // The old control hears of the leave before the new one gets its move. With a capture the
    // target stays the capturing child, so no other child becomes hovered.
    if (m_pHover != nullptr && m_pHover != target) m_pHover->OnMouseLeave(keys, p.x, p.y);
    if (target != nullptr) target->OnMouseMove(keys, p.x, p.y);
    m_pHover = target;
}

void VSpriteInterface::OnMouseLeave(std::uint32_t keys, std::int32_t x, std::int32_t y) {
    if (m_pHover == nullptr) return;
    const ImagePoint p = PointToImage(x, y);
    VSpriteInterface* hover = m_pHover;
    m_pHover = nullptr;
    hover->OnMouseLeave(keys, p.x, p.y);
}

bool VSpriteInterface::OnTimer(std::uintptr_t timerId) {
    // Only timer 1 is passed on, and only through levels that carry the timer bit: a container
    // without it cuts off its whole subtree. The result stays false even when children have used
    // the tick.
    if (timerId != 1 || (m_nAttributeFlags & kAttributeTimer) == 0) return false;
    for (std::int32_t i = 0; i < GetSpriteCount(); ++i) {
        VSpriteInterface* c = VSpriteInterfaceCast(GetSpriteAt(i));
        if (c != nullptr && (c->m_nAttributeFlags & kAttributeTimer) != 0) c->OnTimer(1);
    }
    return false;
}

bool VSpriteInterface::OnKeyMessage(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                                    std::intptr_t lParam) {
    if (m_pFocus == nullptr || !m_pFocus->IsEnabled()) return false;
    // Both this control and the focused child must accept key input. Other messages that arrive
    // here need just an enabled focus.
    if (IsKeyMessage(message) && (!m_bKeyInput || !m_pFocus->IsKeyInput())) return false;
    return m_pFocus->OnKeyMessage(window, message, wParam, lParam);
}

void VSpriteInterface::Notify(VSpriteInterface* sender, std::int32_t notification, std::int32_t parameter) {
    // The sender stays the original control all the way up. An ancestor that overrides this
    // decides whether it goes further; without a parent the notification is dropped.
    if (VSpriteInterface* parent = GetParentInterface()) parent->Notify(sender, notification, parameter);
}

std::int32_t VSpriteInterface::SendCommand(const VDescription& description) {
    for (std::int32_t i = 0; i < description.GetChildCount(); ++i) {
        const VDescription* element = description.GetChildAt(i);
        const std::u16string_view tag = View(element->GetTag());
        if (tag == u"basic_flag") {
            const struct {
                const char16_t* name;
                std::uint32_t bit;
            } flags[] = {{u"hit_transparency", kAttributeHitTransparency},
                         {u"modal_first", kAttributeModalFirst},
                         {u"modal_end", kAttributeModalEnd}};
            for (const auto& flag : flags) {
                // A flag missing from the element is read as false and cleared, so a basic_flag
                // element sets all three bits anew. The input switches below keep their value when
                // missing.
                if (ReadSwitch(*element, flag.name, false)) {
                    m_nAttributeFlags |= flag.bit;
                } else {
                    m_nAttributeFlags &= ~flag.bit;
                }
            }
        } else if (tag == u"input") {
            m_bKeyInput = ReadSwitch(*element, u"key", m_bKeyInput);
            m_bWheelInput = ReadSwitch(*element, u"wheel", m_bWheelInput);
        }
    }
    return 0;
}

// Points every level above at the child on the path, so that mouse input entering at the top
// reaches the capturing control. Passing the control itself means that it captures and none of its
// children does.
void VSpriteInterface::SetCapture(VSpriteInterface* child) {
    VSpriteInterface* next = child == this ? nullptr : child;
    // Cancelling runs down the old branch, so no stale capture is left below a child that has lost
    // it.
    if (m_pCapture != nullptr && m_pCapture != next) m_pCapture->CancelCapture();
    m_pCapture = next;
    if (VSpriteInterface* parent = GetParentInterface()) parent->SetCapture(this);
}

void VSpriteInterface::ReleaseCapture(VSpriteInterface* child) {
    if (child != nullptr && child != m_pCapture) return;
    if (VSpriteInterface* parent = GetParentInterface()) {
        // The release climbs to the topmost control and clears the path from there downwards.
        // Clearing just this level would leave the ancestors still directing the mouse here.
        parent->ReleaseCapture(nullptr);
        return;
    }
    CancelCapture();
}

void VSpriteInterface::CancelCapture() {
    VSpriteInterface* capture = m_pCapture;
    // Cleared before descending, so that an override that calls back finds the capture already
    // gone.
    m_pCapture = nullptr;
    if (capture != nullptr) capture->CancelCapture();
}

std::int32_t VSpriteInterface::SetMouseCursor(std::int32_t cursorId) {
    VSpriteInterface* parent = GetParentInterface();
    // The request climbs until an ancestor overrides it; 1 means that none did.
    return parent != nullptr ? parent->SetMouseCursor(cursorId) : 1;
}

std::int32_t VSpriteInterface::PlaySoundEffect(std::int32_t soundId, std::int32_t parameter) {
    VSpriteInterface* parent = GetParentInterface();
    return parent != nullptr ? parent->PlaySoundEffect(soundId, parameter) : 1;
}

std::int32_t VSpriteInterface::ToWindowPosition(ImagePoint* point) {
    // Applies each level's own transfer, from this control outwards. With 0 the point is in the
    // coordinates of the window control reached; with 1 the chain ended first, and the point has
    // still been converted through the levels passed.
    for (VSpriteInterface* level = this;;) {
        *point = TransformSpritePoint(point->x, point->y, level->GetTransfer());
        VSpriteInterface* parent = level->GetParentInterface();
        if (parent == nullptr) return 1;
        if (parent->IsKindOf("VWindowInterface")) return 0;
        level = parent;
    }
}

std::uint32_t VSpriteInterface::SetAttributeFlags(std::uint32_t flags) {
    // Replaces the whole set instead of adding bits. The result is what was stored, which can
    // differ from the request where a derived class forces a bit, as the text edit does with the
    // timer.
    m_nAttributeFlags = flags;
    return flags;
}
