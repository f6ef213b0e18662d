// The script class "MessageSprite": a Sprite whose own image is the message surface and whose
// children are the characters of a message (message_text.h) that fade in on the window's ticks.
// Styles and inline images come from a ResourceManager that the sprite keeps alive by reference.
//
// Ownership: the message text part points at the characters, which the sprite holds as children;
// the style source is the referenced ResourceManager's form part.
#pragma once
#include <cstdint>

#include "script/objects/visual/message/message_text.h"
#include "script/objects/visual/sprite/qs_sprite.h"

class VQSMessageSprite : public VQSSprite {
    TZK_DECLARE_CLASS(VQSMessageSprite, VQSSprite)
public:
    using VMsgImageSprite = ::VMsgImageSprite;

    static constexpr std::int32_t kMemberCount = 14;

    VQSMessageSprite();
    ~VQSMessageSprite() override;

    // --- value operations ---
    const char16_t* GetTypeName() const override;
    // This object for "MessageSprite", else the Sprite's answer.
    VQSObject* QueryType(const char16_t* name) override;
    // A new, empty message sprite with a copy of the surface and the drawing parameters.
    VQSObject* Duplicate() override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    std::int32_t LinkElements() override;
    void ReleaseReference(VQSValueServices* context) override;
    // Rebuilds the surface and shows the saved message at rest.
    TZKError CommitAllReference(VQSValueServices* context) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    // The message text in the system's code page.
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;

    // --- the engine sprite's operations ---
    // The appearance step, then the Sprite's.
    std::int32_t AdvanceTime(std::int32_t milliseconds) override;
    // The characters go with the image.
    std::int32_t DeleteImage() override;
    void DetachAllSprites() override;
    void DeleteAllSprites() override;
    // Only with an attached style: the shared style element's face and the current style's.
    void SetFontFace(const VWideString& face) override;
    void ReleaseResource() override;

    // --- the message ---
    // The surface of width × height with the area (null: the width from 0, no bottom limit):
    // 0, or 1 when its image cannot be made.
    virtual std::int32_t CreateMessageArea(std::int32_t width, std::int32_t height, const ImageRect* area,
                                           bool clip);
    // The characters consumed.
    virtual std::int32_t ParseMessage(const VWideString& text);
    virtual std::int32_t FlushCharacters();
    virtual std::int32_t ClearCharacters();

    // Points the style reference at the manager and looks the style up: 0 when found, 1 when not.
    std::int32_t AttachMessageStyle(VQSResourceManager* manager, const VWideString& name,
                                    VQSValueServices* context);
    VMessageText& GetMessage() { return m_message; }

private:
    // Members 96-109 (qs_message_sprite_members.cpp).
    TZKError MemberCreateMessage(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberOutputMessage(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberFlushMessage(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberClearMessage(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsMessagePending(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberAttachMessageStyle(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetDefaultMsgSpeed(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetMessageEffect(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetShadowTransparency(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetFontBordering(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetFontStyle(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetCursorPos(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberMoveCursorPos(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetCharacterCount(VQSContext* context, VQSElementArray* arguments);

    // The referenced manager's form part becomes the style source.
    void TakeStyleSource();

    VMessageText m_message{*this};
    VQSReference m_styleReference;
};

// Registers "MessageSprite" with the object factory and its member names with the run time.
// Before VQurelloScript::Initialize.
void RegisterMessageSpriteClass();
