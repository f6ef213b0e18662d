// The MessageSprite across a save and load: the style reference, then its own record (style name,
// current style as XML, speeds, flags, area, appearance effect, message text). After every object
// is loaded the message is shown again at rest.
#include <bit>

#include "foundation/description/description.h"
#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/text/text_encoding.h"
#include "script/objects/visual/message/qs_message_sprite.h"
#include "script/runtime/values/qs_record_io.h"

namespace {

constexpr char kSaveFailed[] = "オブジェクトの保存に失敗しました。";

// Stores the bit pattern, so the value comes back exactly, without rounding through text.
bool WriteRecordReal(TZKFileObject* file, double value) {
    return WriteRecordWord64(file, std::bit_cast<std::uint64_t>(value));
}

bool ReadRecordReal(TZKFileObject* file, double* value) {
    std::uint64_t word = 0;
    // The caller's value is left as it was when the read fails.
    if (!ReadRecordWord64(file, &word)) return false;
    *value = std::bit_cast<double>(word);
    return true;
}

// A length-counted text of UTF-16 units, checked against what the record holds.
bool ReadRecordText(TZKFileObject* file, VWideString* text) {
    std::int32_t length = 0;
    if (!ReadRecordInt32(file, &length)) return false;
    // An empty text has no units behind its length, so the result is emptied here and nothing more
    // is read.
    if (length == 0) {
        *text = VWideString();
        return true;
    }
    return ReadRecordUnits(file, length, text);
}

// The style is written to memory first, because its length goes in front of it and is known only
// afterwards. A null from WriteDescription means success.
bool WriteStyle(TZKFileObject* file, const VDescription& style) {
    VMemoryFile text;
    if (style.WriteDescription(&text, 0, kDescriptionModeDeclaration, kTextEncodingShiftJIS) != nullptr)
        return false;
    const std::uint32_t length = text.GetLength();
    return WriteRecordInt32(file, static_cast<std::int32_t>(length)) &&
           (length == 0 || file->Write(text.GetBuffer(), length) == length);
}

bool ReadStyle(TZKFileObject* file, VDescription* style) {
    std::int32_t length = 0;
    // The length is checked before a buffer is asked for, so a damaged record that claims 5000
    // bytes with 300 left fails here and allocates nothing.
    if (!ReadRecordInt32(file, &length) || length < 0 ||
        static_cast<std::uint64_t>(length) > GetRecordBytesLeft(file))
        return false;
    VStreamBuffer text;
    std::uint8_t* bytes = length > 0 ? text.GetWriteBuffer(static_cast<std::uint32_t>(length)) : nullptr;
    if (length > 0 && (bytes == nullptr || file->Read(bytes, static_cast<std::uint32_t>(length)) !=
                                               static_cast<std::uint32_t>(length)))
        return false;
    // The bytes were read straight into the buffer's memory; they count as its content only once
    // committed, which must come before the parse.
    if (length > 0) text.CommitWriteBuffer(static_cast<std::uint32_t>(length));
    // The mode and encoding must stay the same as in WriteStyle, or saved styles could not be read
    // back.
    return style->ReadDescription(text, kDescriptionModeDeclaration, kTextEncodingShiftJIS) == nullptr;
}

}  // namespace

std::int32_t VQSMessageSprite::LinkElements() {
    VQSSprite::LinkElements();
    return m_styleReference.LinkElements();
}

void VQSMessageSprite::ReleaseReference(VQSValueServices* context) {
    m_styleReference.ReleaseReference(context);
    VQSSprite::ReleaseReference(context);
}

// The order of the writes is the record's format, with no tags between the fields. Load reads the
// same sequence, so a field added or moved here must change there too.
TZKError VQSMessageSprite::Save(TZKFileObject* file, VQSValueServices* context) {
    if (TZKError error = VQSSprite::Save(file, context)) return error;
    if (TZKError error = m_styleReference.Save(file, context)) return error;
    const VMessageText& m = m_message;
    const ImageRect& area = m.GetArea();
    const VMessageEffect& effect = m.GetEffect();
    // The chain stops at the first write that fails, and the whole save is then reported as
    // failed.
    const bool written =
        WriteRecordText(file, m.GetStyleName()) && WriteStyle(file, m.GetCurrentStyle()) &&
        WriteRecordInt32(file, m.GetDefaultDelay()) && WriteRecordInt32(file, m.GetDelay()) &&
        WriteRecordInt32(file, m.GetDefaultDuration()) && WriteRecordInt32(file, m.GetDuration()) &&
        WriteRecordInt32(file, m.IsBordering() ? 1 : 0) && WriteRecordInt32(file, m.IsClip() ? 1 : 0) &&
        WriteRecordInt32(file, area.left) && WriteRecordInt32(file, area.top) &&
        WriteRecordInt32(file, area.right) && WriteRecordInt32(file, area.bottom) &&
        WriteRecordReal(file, effect.dx) && WriteRecordReal(file, effect.dy) &&
        WriteRecordReal(file, effect.zoomX) && WriteRecordReal(file, effect.zoomY) &&
        WriteRecordReal(file, effect.rotation) && WriteRecordText(file, m.GetMessageText());
    return written ? nullptr : kSaveFailed;
}

TZKError VQSMessageSprite::Load(TZKFileObject* file, VQSValueServices* context) {
    if (TZKError error = VQSSprite::Load(file, context)) return error;
    if (TZKError error = m_styleReference.Load(file, context)) return error;
    VWideString styleName;
    VDescription style;
    // Default delay, delay, default duration, duration: the order in which Save writes them and
    // SetDelays takes them.
    std::int32_t speeds[4] = {};
    std::int32_t bordering = 0;
    std::int32_t clip = 0;
    ImageRect area{};
    VMessageEffect effect;
    VWideString text;
    // Nothing changes unless the whole record is there.
    const bool read = ReadRecordText(file, &styleName) && ReadStyle(file, &style) &&
                      ReadRecordInt32(file, &speeds[0]) && ReadRecordInt32(file, &speeds[1]) &&
                      ReadRecordInt32(file, &speeds[2]) && ReadRecordInt32(file, &speeds[3]) &&
                      ReadRecordInt32(file, &bordering) && ReadRecordInt32(file, &clip) &&
                      ReadRecordInt32(file, &area.left) && ReadRecordInt32(file, &area.top) &&
                      ReadRecordInt32(file, &area.right) && ReadRecordInt32(file, &area.bottom) &&
                      ReadRecordReal(file, &effect.dx) && ReadRecordReal(file, &effect.dy) &&
                      ReadRecordReal(file, &effect.zoomX) && ReadRecordReal(file, &effect.zoomY) &&
                      ReadRecordReal(file, &effect.rotation) && ReadRecordText(file, &text);
    if (!read) return MakeErrorCode(1);
    // Only the name is kept for now. The manager it belongs to may not be loaded yet, so the
    // lookup waits for CommitAllReference.
    m_message.SetStyleName(styleName);
    m_message.ReplaceCurrentStyle(style);
    // The delay in use is restored as saved and not worked out again from the default and a ratio.
    m_message.SetDelays(speeds[0], speeds[1], speeds[2], speeds[3]);
    m_message.SetBordering(bordering != 0);
    m_message.SetArea(area, clip != 0);
    m_message.SetEffect(effect);
    m_message.SetMessageText(text);
    return nullptr;
}

TZKError VQSMessageSprite::CommitAllReference(VQSValueServices* context) {
    if (TZKError error = VQSSprite::CommitAllReference(context)) return error;
    if (TZKError error = m_styleReference.CommitAllReference(context)) return error;
    // Possible only now that the reference has been resolved to its loaded manager.
    TakeStyleSource();
    const ImageBuffer* surface = GetImage();
    // Without a surface of its own or a style source there is nothing to build the characters
    // from, so the loaded values stay as they are and this is no error.
    if (GetCreatedFormat() == -1 || surface == nullptr || m_message.GetStyleSource() == nullptr)
        return nullptr;
    // These are copies because the calls below overwrite the originals: clearing empties the
    // message text, and attaching the style comes before the saved one is put back.
    const VDescription style(m_message.GetCurrentStyle());
    const VWideString text = m_message.GetMessageText();
    const ImageRect area = m_message.GetArea();
    // The saved area passes through unchanged: a clipped one keeps its bottom, and an unclipped
    // one gets the same missing limit again.
    CreateMessageArea(surface->width, surface->height, &area, m_message.IsClip());
    m_message.AttachStyle(m_message.GetStyleName());
    // Laid over the attached style, so that changes made to the current style before the save are
    // kept.
    m_message.ReplaceCurrentStyle(style);
    // Works out the start position again before parsing, since in vertical text it depends on the
    // line height.
    ClearCharacters();
    ParseMessage(text);
    // Shows the characters at rest at once, so a loaded message does not fade in a second time.
    FlushCharacters();
    return nullptr;
}
