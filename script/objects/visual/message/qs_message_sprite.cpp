// The MessageSprite's object: construction and destruction, the engine operations it replaces,
// the surface and the style reference.
#include "script/objects/visual/message/qs_message_sprite.h"

#include "foundation/core/text_compare.h"
#include "foundation/text/narrow_string.h"
#include "script/objects/frame/dump_lines.h"
#include "script/objects/visual/resource_manager/qs_resource_manager.h"
#include "script/objects/visual/sprite/sprite_lock.h"

VQSMessageSprite::VQSMessageSprite() = default;

// The characters go first, while the sprite that holds them as children is still whole.
VQSMessageSprite::~VQSMessageSprite() {
    ClearCharacters();
    VQSResource::ReleaseResource();
    VQSSprite::DeleteImage();
    m_styleReference.DetachFromTarget();
}

const char16_t* VQSMessageSprite::GetTypeName() const {
    return u"MessageSprite";
}

VQSObject* VQSMessageSprite::QueryType(const char16_t* name) {
    if (name != nullptr && CompareWideTextNoCase(name, u"MessageSprite") == 0) return this;
    return VQSSprite::QueryType(name);
}

VQSObject* VQSMessageSprite::Duplicate() {
    auto* copy = new VQSMessageSprite;
    if (copy == nullptr) return nullptr;
    // Without a surface the copy gets none, but the drawing parameters are still carried over.
    if (ImageBuffer* image = GetImage()) copy->CopyImage(image, 0);
    VSpriteParam param;
    GetParameter(&param);
    copy->SetParameter(param);
    return copy;
}

std::int32_t VQSMessageSprite::DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices*) {
    const VWideString& text = m_message.GetMessageText();
    const VString line = VString::VStringFromWideText(text.GetText(), text.GetLength());
    VQSDumpLines lines(buffer, depth);
    return lines.Add(line.GetText(), static_cast<std::uint32_t>(line.GetLength())) ? 0 : 1;
}

std::int32_t VQSMessageSprite::AdvanceTime(std::int32_t milliseconds) {
    m_message.AdvanceTime(milliseconds);
    return VQSSprite::AdvanceTime(milliseconds);
}

std::int32_t VQSMessageSprite::DeleteImage() {
    m_message.DeleteCharacters();
    return VQSSprite::DeleteImage();
}

void VQSMessageSprite::DetachAllSprites() {
    // The message holds plain pointers to the child sprites, so it is told before the Sprite lets
    // them go.
    m_message.ForgetCharacters();
    VQSSprite::DetachAllSprites();
}

void VQSMessageSprite::DeleteAllSprites() {
    // Empties the message's list before the children are deleted; otherwise the next AdvanceTime
    // would work on deleted sprites.
    ClearCharacters();
    VQSSprite::DeleteAllSprites();
}

void VQSMessageSprite::SetFontFace(const VWideString& face) {
    m_message.SetFontFace(face);
}

void VQSMessageSprite::ReleaseResource() {
    ClearCharacters();
    VQSSprite::ReleaseResource();
    VQSSprite::DeleteImage();
    m_styleReference.DetachFromTarget();
    // The style source points into the referenced manager, so it is given up together with the
    // reference.
    m_message.SetStyleSource(nullptr);
}

std::int32_t VQSMessageSprite::CreateMessageArea(std::int32_t width, std::int32_t height,
                                                 const ImageRect* area, bool clip) {
    ClearCharacters();
    // Remembered by the Sprite, so that the surface is made again after loading.
    if (!CreateOwnImage(kAlphaImageFormat, width, height)) return 1;
    ImageFill(GetImage(), 0);
    if (area != nullptr) {
        // Without clipping the given bottom is dropped, and AdvanceTime scrolls at the surface's
        // edge instead. With clipping the bottom is kept and AdvanceTime does not scroll.
        m_message.SetArea({area->left, area->top, area->right, clip ? area->bottom : kMessageNoLimit}, clip);
    } else {
        // Edges are inclusive, so a width of 640 gives a right edge of 639.
        m_message.SetArea({0, 0, width - 1, kMessageNoLimit}, clip);
    }
    m_message.RealizeStyle();
    // The first clear placed the cursor by the old area; this one places it at the start of the
    // area just set.
    ClearCharacters();
    return 0;
}

std::int32_t VQSMessageSprite::ParseMessage(const VWideString& text) {
    return m_message.ParseMessage(text);
}

std::int32_t VQSMessageSprite::FlushCharacters() {
    return m_message.FlushCharacters();
}

std::int32_t VQSMessageSprite::ClearCharacters() {
    return m_message.ClearCharacters();
}

void VQSMessageSprite::TakeStyleSource() {
    // If the target is no such manager the source becomes null, which CommitAllReference checks
    // before it rebuilds the message.
    m_message.SetStyleSource(TZKDynamicCast<VFormResourceManager>(GetRealObject(m_styleReference.GetTarget()),
                                                                  "VFormResourceManager"));
}

std::int32_t VQSMessageSprite::AttachMessageStyle(VQSResourceManager* manager, const VWideString& name,
                                                  VQSValueServices* context) {
    // The manager must be linked and made the style source before the name is looked up. If the
    // name is not found the link stays, so only the result tells the caller.
    m_styleReference.LinkTarget(manager, context);
    TakeStyleSource();
    return m_message.AttachStyle(name) ? 0 : 1;
}
