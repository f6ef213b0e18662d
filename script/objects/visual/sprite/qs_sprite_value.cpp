// The Sprite as a script value: its type, copies of what it shows, the operators a script may not
// apply, and its dump text.
#include "foundation/core/text_compare.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/text/narrow_string.h"
#include "script/objects/frame/dump_lines.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/objects/visual/sprite/sprite_lock.h"
#include "script/runtime/values/qs_value_services.h"

const char16_t* VQSSprite::GetTypeName() const {
    return u"Sprite";
}

// Letter case is ignored, so "sprite" and "RESOURCE" match as well. The result is this same
// object, not a copy; a null or different name gives null.
VQSObject* VQSSprite::QueryType(const char16_t* name) {
    if (name != nullptr &&
        (CompareWideTextNoCase(name, u"Sprite") == 0 || CompareWideTextNoCase(name, u"Resource") == 0)) {
        return this;
    }
    return nullptr;
}

// The parameters follow the image, so the source's values win over those CopyImage may set. A
// source without an image still passes on its parameters and leaves the present image alone, which
// is why Assign releases the old one first.
void VQSSprite::CopyShownImage(VQSSprite& source) {
    if (ImageBuffer* image = source.GetImage()) CopyImage(image, 0);
    VSpriteParam param;
    source.GetParameter(&param);
    SetParameter(param);
}

// The copy gets the image and drawing parameters only. Held references, child sprites and the file
// name are not carried over by this function.
VQSObject* VQSSprite::Duplicate() {
    auto* copy = new VQSSprite;
    if (copy != nullptr) copy->CopyShownImage(*this);
    return copy;
}

TZKError VQSSprite::Assign(VQSValueServices* context, VQSObject* source) {
    VQSSprite* other = VQSSpriteCast(source);
    if (other == nullptr) return "Sprite への代入元オブジェクトが Sprite ではありません。";
    // Assigning a sprite to itself skips the copy, because ReleaseResource would drop the very
    // image about to be copied. The source still goes to FreeObject in that case; after a type
    // error it does not.
    if (other != this) {
        VQSSpriteLockScope lock;
        ReleaseResource();
        CopyShownImage(*other);
    }
    context->FreeObject(source);
    return nullptr;
}

// This and the next three functions refuse whatever operand they get. They return a message and
// leave their output arguments unwritten.
TZKError VQSSprite::UnaryOperate(VQSValueServices*, std::int32_t) {
    return "Sprite の定義されていない単項演算子です。";
}

TZKError VQSSprite::BinaryOperate(VQSValueServices*, std::int32_t, VQSObject*) {
    return "Sprite の定義されていない二項演算子です。";
}

TZKError VQSSprite::Compare(VQSValueServices*, std::int32_t*, std::int32_t, VQSObject*) {
    return "Sprite の定義されていない比較演算子です。";
}

TZKError VQSSprite::GetElementIndex(std::int32_t*, VQSObject*) {
    return "Sprite の定義されていないメンバ参照です。";
}

// Returns 0 when every line was accepted and 1 otherwise. Once a line fails, the && tests keep
// later lines from being added.
std::int32_t VQSSprite::DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices*) {
    VQSDumpLines lines(buffer, depth);
    bool written = true;
    // A 640 by 480 image at 32 bits gives "<画像サイズ = 640x480 32bpp>".
    if (const ImageBuffer* image = GetImage()) {
        VString line("<画像サイズ = ");
        line.Append(VString::VStringFromInteger(image->width, 0));
        line.AppendText("x");
        line.Append(VString::VStringFromInteger(image->height, 0));
        line.AppendText(" ");
        line.Append(VString::VStringFromInteger(static_cast<std::int32_t>(image->bitsPerPixel), 0));
        line.AppendText("bpp>");
        written = lines.Add(line.GetText(), static_cast<std::uint32_t>(line.GetLength()));
    } else {
        written = lines.Add("<画像未設定>");
    }
    if (!GetFileName().IsEmpty()) {
        VString line("ファイル = \"");
        line.Append(VString::VStringFromWideText(GetFileName().GetText(), -1));
        line.AppendText("\"");
        written = written && lines.Add(line.GetText(), static_cast<std::uint32_t>(line.GetLength()));
    }
    VSpriteParam param;
    GetParameter(&param);
    VString position("表示座標 = (");
    position.Append(VString::VStringFromInteger(param.ptDstPos.x, 0));
    position.AppendText(",");
    position.Append(VString::VStringFromInteger(param.ptDstPos.y, 0));
    position.AppendText(")");
    VString transparency("透明度 = ");
    transparency.Append(VString::VStringFromInteger(param.nTransparency, 0));
    VString priority("表示優先度 = ");
    priority.Append(VString::VStringFromInteger(GetPriority(), 0));
    for (const VString* line : {&position, &transparency, &priority})
        written = written && lines.Add(line->GetText(), static_cast<std::uint32_t>(line->GetLength()));
    return written ? 0 : 1;
}
