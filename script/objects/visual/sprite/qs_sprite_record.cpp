// The Sprite's save record: version, the held script objects, the engine part's settings and
// drawing parameters, what it shows, its frame animation and its activation. Pixels are not
// saved: a created image comes back blank, a shown Resource image is shown again on commit.
#include <cstring>

#include "codec/file/jvk_records.h"
#include "foundation/stream/file_object.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_record_io.h"

namespace {

// Writes a Sprite as a plain sequence of values and reads it back in the same sequence. The fields
// carry no names, so Save and Load must change together, and Load refuses any version but this
// one. Save first brings the parent reference in line with the engine, then writes the held
// objects, the settings and the playback state. Load rebuilds created images before it applies the
// settings, while the frame animation's values are only put aside in savedAnimation_, not started.
// Both return null for success.
constexpr std::int32_t kRecordVersion = 1;

// The bits are copied, not converted, so the value comes back exactly: 1.0 is stored as the
// integer 1065353216. A numeric cast would drop the fraction.
bool WriteFloat(TZKFileObject* file, float value) {
    std::int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return WriteRecordInt32(file, bits);
}

// The target is left untouched when the read fails.
bool ReadFloat(TZKFileObject* file, float* value) {
    std::int32_t bits = 0;
    if (!ReadRecordInt32(file, &bits)) return false;
    std::memcpy(value, &bits, sizeof bits);
    return true;
}

// Writes from left to right and stops at the first failure; what was written before it stays in
// the file.
bool WriteInts(TZKFileObject* file, std::initializer_list<std::int32_t> values) {
    for (std::int32_t value : values)
        if (!WriteRecordInt32(file, value)) return false;
    return true;
}

// Targets are filled in list order, so after a failure the earlier ones already hold new values.
bool ReadInts(TZKFileObject* file, std::initializer_list<std::int32_t*> values) {
    for (std::int32_t* value : values)
        if (!ReadRecordInt32(file, value)) return false;
    return true;
}

// The 56 bytes of the drawing parameters, field by field.
bool WriteParam(TZKFileObject* file, const VSpriteParam& p) {
    // Five integers, four floats, three integers, a float and an integer: 14 values of four bytes
    // make the 56. The sequence has to match ReadParam.
    return WriteInts(file, {static_cast<std::int32_t>(p.nFlags), p.ptDstPos.x, p.ptDstPos.y, p.ptRevCenter.x,
                            p.ptRevCenter.y}) &&
           WriteFloat(file, p.rHorzUnit) && WriteFloat(file, p.rVertUnit) && WriteFloat(file, p.rRevAngle) &&
           WriteFloat(file, p.rCrossingAngle) &&
           WriteInts(file, {static_cast<std::int32_t>(p.rgbDimColor),
                            static_cast<std::int32_t>(p.rgbLightColor), p.nTransparency}) &&
           WriteFloat(file, p.rZOrder) && WriteRecordInt32(file, static_cast<std::int32_t>(p.rgbColorParam1));
}

// The unsigned fields pass through signed locals because ReadInts fills signed integers; the casts
// at the end restore the same bits, so a colour of 0xFF000000 stored as -16777216 comes back
// unchanged. The other fields are written directly, so on failure the structure may be partly
// filled.
bool ReadParam(TZKFileObject* file, VSpriteParam* p) {
    std::int32_t flags = 0;
    std::int32_t dim = 0;
    std::int32_t light = 0;
    std::int32_t colour = 0;
    if (!ReadInts(file, {&flags, &p->ptDstPos.x, &p->ptDstPos.y, &p->ptRevCenter.x, &p->ptRevCenter.y}) ||
        !ReadFloat(file, &p->rHorzUnit) || !ReadFloat(file, &p->rVertUnit) ||
        !ReadFloat(file, &p->rRevAngle) || !ReadFloat(file, &p->rCrossingAngle) ||
        !ReadInts(file, {&dim, &light, &p->nTransparency}) || !ReadFloat(file, &p->rZOrder) ||
        !ReadRecordInt32(file, &colour)) {
        return false;
    }
    p->nFlags = static_cast<std::uint32_t>(flags);
    p->rgbDimColor = static_cast<std::uint32_t>(dim);
    p->rgbLightColor = static_cast<std::uint32_t>(light);
    p->rgbColorParam1 = static_cast<std::uint32_t>(colour);
    return true;
}

// The text is a length followed by its units. Length 0 has no units to read, so the old text is
// released instead of being left in place.
bool ReadText(TZKFileObject* file, VWideString* text) {
    std::int32_t length = 0;
    if (!ReadRecordInt32(file, &length)) return false;
    if (length == 0) {
        text->FreeBuffer();
        return true;
    }
    return ReadRecordUnits(file, length, text);
}

const TZKError kDamaged = MakeErrorCode(1);
constexpr const char* kSaveFailed = "オブジェクトの保存に失敗しました。";

}  // namespace

TZKError VQSSprite::Save(TZKFileObject* file, VQSValueServices* context) {
    // The engine's owner decides, not what parent_ held before: the link is renewed just before it
    // is written. An owner that is no script Sprite is recorded as no parent.
    VQSSprite* parent = GetOwner() != nullptr ? VQSSpriteCast(GetOwner()) : nullptr;
    if (parent != nullptr)
        parent_.LinkTarget(parent, nullptr);
    else
        parent_.DetachFromTarget();
    if (!WriteRecordInt32(file, kRecordVersion)) return kSaveFailed;
    if (TZKError error = parent_.Save(file, context)) return error;
    // Only the format of the Z-buffer is kept, with 0 standing for none.
    const ImageBuffer* depth = GetZBuffer().GetImage();
    if (!WriteInts(file, {createdFormat_, createdWidth_, createdHeight_,
                          depth != nullptr ? static_cast<std::int32_t>(depth->formatType) : 0}) ||
        !WriteRecordText(file, formPageName_)) {
        return kSaveFailed;
    }
    if (TZKError error = formManager_.Save(file, context)) return error;
    if (TZKError error = VQSResource::Save(file, context)) return error;
    if (TZKError error = childAttributes_->Save(file, context)) return error;
    if (TZKError error = toneFilterReference_.Save(file, context)) return error;
    VSpriteParam param;
    GetParameter(&param);
    const float* screen = GetScreenPosition();
    // This block must stay in step with the one long read in Load. The 0 ahead of frameIndex_ is a
    // reserved value that Load insists on.
    if (!WriteInts(file, {static_cast<std::int32_t>(GetAttributeFlags()), IsBackFill() ? 1 : 0,
                          static_cast<std::int32_t>(GetBackColor()), IsDynamicModeEnabled() ? 1 : 0,
                          GetPriority(), IsVisibleFlag() ? 1 : 0}) ||
        !WriteParam(file, param) || !WriteInts(file, {alphaDegree_, blendDegree_}) ||
        !WriteFloat(file, screen[0]) || !WriteFloat(file, screen[1]) || !WriteFloat(file, screen[2]) ||
        !WriteInts(file, {static_cast<std::int32_t>(GetDrawFunctionFlags()),
                          static_cast<std::int32_t>(GetRenderFunctionFlags())}) ||
        !WriteRecordText(file, GetID()) ||
        !WriteInts(file, {0, frameIndex_, sourceRect_.left, sourceRect_.top, sourceRect_.right,
                          sourceRect_.bottom})) {
        return kSaveFailed;
    }
    if (TZKError error = imageResource_.Save(file, context)) return error;
    if (TZKError error = alphaResource_.Save(file, context)) return error;
    // The final 0 closes the record; Load reads it back without testing its value.
    if (!WriteInts(file, {GetLoopCounter(), GetCurrentPosition(), GetLoopStartFrame(), GetLoopEndFrame(),
                          static_cast<std::int32_t>(GetEndTime())}) ||
        !activation_.Save(file) || !WriteRecordInt32(file, 0)) {
        return kSaveFailed;
    }
    return nullptr;
}

// Stops at the first error and undoes nothing, so a sprite whose load failed holds a mixture of
// old and new state. The parent comes back as a reference only; no call here adds this sprite to
// it.
TZKError VQSSprite::Load(TZKFileObject* file, VQSValueServices* context) {
    std::int32_t version = 0;
    if (!ReadRecordInt32(file, &version) || version != kRecordVersion) return kDamaged;
    if (TZKError error = parent_.Load(file, context)) return error;
    std::int32_t format = -1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depthFormat = 0;
    if (!ReadInts(file, {&format, &width, &height, &depthFormat}) || !ReadText(file, &formPageName_))
        return kDamaged;
    // A created size is checked before anything is allocated for it.
    const bool created = format != -1 && width != 0 && height != 0;
    if (created && !IsImageSizeAllowed(width, height)) return kDamaged;
    if (TZKError error = formManager_.Load(file, context)) return error;
    {
        // Reloading the Resource part's file lets go only of what that file replaces.
        restoring_ = true;
        const TZKError error = VQSResource::Load(file, context);
        // Cleared before the error is looked at, so a failed load does not leave the flag set.
        restoring_ = false;
        if (error != nullptr) return error;
    }
    if (created) {
        // Has to follow the Resource part's load, which may replace what the sprite holds. The
        // three created values are set only after success, so that the next Save records the same
        // image.
        if (CreateImage(static_cast<std::uint32_t>(format), width, height, 32, 0) == nullptr)
            return kNoMemoryText;
        createdFormat_ = format;
        createdWidth_ = width;
        createdHeight_ = height;
    }
    // A stored 0, or any other format, creates no Z-buffer.
    if (depthFormat == static_cast<std::int32_t>(kImageFormatDepth)) CreateZBuffer();
    if (TZKError error = childAttributes_->Load(file, context)) return error;
    if (TZKError error = toneFilterReference_.Load(file, context)) return error;

    // Most settings are gathered in locals so that the setters run only once the whole block has
    // been read. The two degrees, the frame index and the source rectangle go straight into their
    // members.
    std::int32_t attributes = 0;
    std::int32_t fill = 0;
    std::int32_t backColour = 0;
    std::int32_t dynamic = 0;
    std::int32_t priority = 0;
    std::int32_t visible = 0;
    VSpriteParam param;
    float screen[3] = {};
    std::int32_t drawFlags = 0;
    std::int32_t renderFlags = 0;
    VWideString id;
    std::int32_t reserved = 0;
    if (!ReadInts(file, {&attributes, &fill, &backColour, &dynamic, &priority, &visible}) ||
        !ReadParam(file, &param) || !ReadInts(file, {&alphaDegree_, &blendDegree_}) ||
        !ReadFloat(file, &screen[0]) || !ReadFloat(file, &screen[1]) || !ReadFloat(file, &screen[2]) ||
        !ReadInts(file, {&drawFlags, &renderFlags}) || !ReadText(file, &id) ||
        !ReadRecordInt32(file, &reserved) || reserved != 0 ||
        !ReadInts(file, {&frameIndex_, &sourceRect_.left, &sourceRect_.top, &sourceRect_.right,
                         &sourceRect_.bottom})) {
        return kDamaged;
    }
    // The qualified name calls the base class's version directly, past any override. It runs
    // before the other setters, so where they touch the same state, their value is the one that
    // stays.
    VAnimationSprite::SetAttributeFlags(static_cast<std::uint32_t>(attributes));
    SetBackColor(static_cast<std::uint32_t>(backColour), fill != 0);
    EnableDynamicMode(dynamic != 0);
    SetPriority(priority);
    SetVisible(visible != 0);
    // Position and transparency return with these parameters, which is why neither has an entry of
    // its own in the record.
    SetParameter(param);
    SetScreenPosition(screen[0], screen[1], screen[2]);
    SetDrawFunctionFlags(static_cast<std::uint32_t>(drawFlags));
    SetRenderFunctionFlags(static_cast<std::uint32_t>(renderFlags));
    SetID(id);

    if (TZKError error = imageResource_.Load(file, context)) return error;
    if (TZKError error = alphaResource_.Load(file, context)) return error;
    // The end time is unsigned in savedAnimation_, so it is read through a signed local and cast
    // back.
    std::int32_t endTime = 0;
    if (!ReadInts(file, {&savedAnimation_.loopCounter, &savedAnimation_.position, &savedAnimation_.loopStart,
                         &savedAnimation_.loopEnd, &endTime})) {
        return kDamaged;
    }
    savedAnimation_.endTime = static_cast<std::uint32_t>(endTime);
    // Load of the activation returns its own error, which is passed on, while its Save reports
    // only success or failure.
    if (TZKError error = activation_.Load(file)) return error;
    if (!ReadRecordInt32(file, &reserved)) return kDamaged;
    return nullptr;
}
