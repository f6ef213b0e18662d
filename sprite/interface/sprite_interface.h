// The sprite interface: the base of every control and of a window's sprite tree. A server with an
// ID and an index of its children by ID, enabled state, input switches, keyboard focus, mouse hover
// and capture. Events travel down (each level maps the point into its own image and hands it to the
// capture child, the child under the point or the focus child); notifications and requests travel
// up to the window.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/description/description.h"
#include "foundation/text/wide_string.h"
#include "sprite/server/sprite_server.h"

class VWindow;

// Attribute flag bits.
constexpr std::uint32_t kAttributeTabStop = 0x01;
constexpr std::uint32_t kAttributeGroupStart = 0x02;
constexpr std::uint32_t kAttributeTimer = 0x04;
constexpr std::uint32_t kAttributeHitTransparency = 0x08;
constexpr std::uint32_t kAttributeModalFirst = 0x10;
constexpr std::uint32_t kAttributeModalEnd = 0x20;

class VFormResourceManager;

class VSpriteInterface : public VSpriteServer {
    TZK_DECLARE_CLASS(VSpriteInterface, VSpriteServer)
public:
    VSpriteInterface() = default;
    ~VSpriteInterface() override;

    void AddSprite(std::int32_t priority, VSprite* sprite) override;
    // Also forgets focus, hover, capture and the ID entry of the child (DeleteSprite runs it too).
    std::int32_t DetachSprite(VSprite* sprite) override;
    void DetachAllSprites() override;
    void DeleteAllSprites() override;

    virtual void Enable(bool enable);
    virtual bool IsEnabled() const { return m_bEnabled; }
    virtual VWideString GetText() const { return VWideString(); }
    virtual void SetText(const VWideString& text) {}
    virtual void SetFontFace(const VWideString& face) {}
    // The point is in the owner's coordinates.
    virtual bool HitTest(std::int32_t x, std::int32_t y);
    virtual void OnMouseMove(std::uint32_t keys, std::int32_t x, std::int32_t y);
    virtual void OnMouseLeave(std::uint32_t keys, std::int32_t x, std::int32_t y);
    virtual bool OnSetCursor(std::int32_t x, std::int32_t y);
    virtual bool OnMouseWheel(std::uint32_t keys, std::int32_t delta, std::int32_t x, std::int32_t y);
    virtual bool OnLButtonDown(std::uint32_t keys, std::int32_t x, std::int32_t y);
    virtual bool OnLButtonUp(std::uint32_t keys, std::int32_t x, std::int32_t y);
    virtual bool OnLButtonDblClk(std::uint32_t keys, std::int32_t x, std::int32_t y);
    virtual bool OnRButtonDown(std::uint32_t keys, std::int32_t x, std::int32_t y);
    virtual bool OnRButtonUp(std::uint32_t keys, std::int32_t x, std::int32_t y);
    virtual bool OnRButtonDblClk(std::uint32_t keys, std::int32_t x, std::int32_t y);
    virtual bool OnTimer(std::uintptr_t timerId);
    virtual bool OnKeyMessage(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam);
    virtual void Notify(VSpriteInterface* sender, std::int32_t notification, std::int32_t parameter);
    // Reads the attribute elements "basic_flag" and "input"; 0.
    virtual std::int32_t SendCommand(const VDescription& description);
    virtual void SetCapture(VSpriteInterface* child);
    // Nothing when another child holds the capture; null releases whatever holds it.
    virtual void ReleaseCapture(VSpriteInterface* child);
    virtual void CancelCapture();
    virtual void OnSetFocus();
    virtual void OnKillFocus();
    // 1 when nothing above handles the request.
    virtual std::int32_t SetMouseCursor(std::int32_t cursorId);
    virtual std::int32_t PlaySoundEffect(std::int32_t soundId, std::int32_t parameter);
    virtual std::int32_t GetVertScrollPos() const { return 0; }
    virtual void SetVertScrollPos(std::int32_t) {}
    virtual std::int32_t GetVertScrollRange() const { return 0; }
    virtual void SetVertScrollRange(std::int32_t) {}
    virtual std::int32_t GetHorzScrollPos() const { return 0; }
    virtual void SetHorzScrollPos(std::int32_t) {}
    virtual std::int32_t GetHorzScrollRange() const { return 0; }
    virtual void SetHorzScrollRange(std::int32_t) {}
    // The first child from the front (or after `after`) that is a visible control (enabled when
    // asked) hit at the point, which is in this control's image coordinates.
    virtual VSpriteInterface* GetSpriteAtPoint(std::int32_t x, std::int32_t y, VSpriteInterface* after,
                                               bool enabledOnly);
    // Maps a point of this control up to the window's buffer: 0, or 1 outside a window.
    virtual std::int32_t ToWindowPosition(ImagePoint* point);
    virtual std::uint32_t SetAttributeFlags(std::uint32_t flags);

    const VWideString& GetID() const { return m_strID; }
    // Before the control is added: the parent indexes IDs when it adds.
    void SetID(const VWideString& id);
    // Sets the ID, adds the control behind those added before and takes its tab stop.
    void AddControl(const VWideString& id, VSpriteInterface* control);
    void SetControlCounter(std::int32_t counter) { m_nControlCounter = counter; }
    std::uint32_t GetAttributeFlags() const { return m_nAttributeFlags; }
    VSpriteInterface* FindSpriteByID(const VWideString& id, bool recursive) const;
    // 0, or 1 when no control has the ID.
    std::int32_t GetChildText(const VWideString& id, VWideString* text) const;
    std::int32_t SetChildText(const VWideString& id, const VWideString& text);
    std::int32_t SetChildFontFace(const VWideString& id, const VWideString& face);
    // The child's index, 0 when it is not a child.
    std::int32_t FindChildIndex(const VSprite* child) const;
    void SetFocus(VSpriteInterface* target);
    void KillFocus(VSpriteInterface* control);
    bool MoveFocus(bool forward);
    VSpriteInterface* FindGroupNeighbour(VSpriteInterface* child, bool forward) const;
    VSpriteInterface* FindWindowSprite();
    VSpriteInterface* GetParentInterface() const;
    VSpriteInterface* GetFocus() const { return m_pFocus; }
    VSpriteInterface* GetHover() const { return m_pHover; }
    VSpriteInterface* GetCapture() const { return m_pCapture; }
    bool IsKeyInput() const { return m_bKeyInput; }
    void SetKeyInput(bool on) { m_bKeyInput = on; }
    bool IsWheelInput() const { return m_bWheelInput; }
    void SetWheelInput(bool on) { m_bWheelInput = on; }
    // The skin that built this form, through which its controls resolve image references later;
    // null for none, and again once the image is released.
    VFormResourceManager* GetFormResourceManager() const { return m_pFormLink; }
    void SetFormResourceManager(VFormResourceManager* skin) { m_pFormLink = skin; }
    std::int32_t DeleteImage() override;

protected:
    using MouseHandler = bool (VSpriteInterface::*)(std::uint32_t, std::int32_t, std::int32_t);
    // Maps the point and hands the event to the capture child or the enabled child under it.
    bool RouteMouse(MouseHandler handler, std::uint32_t keys, std::int32_t x, std::int32_t y,
                    VSpriteInterface** target);
    // The button press: routed, then a focus elsewhere is cleared.
    bool RoutePress(MouseHandler handler, std::uint32_t keys, std::int32_t x, std::int32_t y);
    // Clears focus, hover and capture references to every child.
    void ForgetAllChildren();

private:
    struct IndexEntry {
        VWideString id;
        VSpriteInterface* control;  // not owned
    };
    // The first entry not ordered before the ID, and whether it holds the ID.
    std::size_t FindIndexEntry(const VWideString& id, bool* found) const;

    VWideString m_strID;
    std::uint32_t m_nAttributeFlags = kAttributeGroupStart | kAttributeTimer;
    bool m_bEnabled = true;
    bool m_bKeyInput = true;
    bool m_bWheelInput = true;
    VSpriteInterface* m_pFocus = nullptr;    // child, not owned
    VSpriteInterface* m_pHover = nullptr;    // child, not owned
    VSpriteInterface* m_pCapture = nullptr;  // child, not owned
    std::vector<IndexEntry> m_index;
    std::int32_t m_nControlCounter = 0;
    VFormResourceManager* m_pFormLink = nullptr;  // not owned
};

// The object as that class, or null.
VSpriteInterface* VSpriteInterfaceCast(TZKObject* object);
