// The SuperSprite as a script value: its names, its copy, its references and its save record
// (after the Sprite's: the effect record, the Resource reference and, for MeshWarp, the mesh).
#include <bit>
#include <vector>

#include "foundation/core/little_endian.h"
#include "foundation/core/text_compare.h"
#include "script/objects/visual/super/qs_super_sprite.h"
#include "script/runtime/values/qs_record_io.h"

namespace {

// A record cut short or one this class cannot take.
TZKError ShortRecord() {
    return MakeErrorCode(1);
}

// Writes the bit pattern of each float in 4 bytes, without a count. The reader has to know the
// length from the counts stored earlier. An empty list writes nothing and succeeds.
bool WriteFloats(TZKFileObject* file, const std::vector<float>& values) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    for (std::size_t k = 0; k < values.size(); ++k)
        WriteLittleEndian32(&bytes[4 * k], std::bit_cast<std::uint32_t>(values[k]));
    return bytes.empty() ||
           file->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == bytes.size();
}

// count floats, refused (false) unless the file still holds all of them.
bool ReadFloats(TZKFileObject* file, std::int64_t count, std::vector<float>* values) {
    // Checked before the allocation, so a damaged count cannot ask for a huge buffer: 1000 floats
    // need 4000 bytes still in the record. The negative test comes before the cast to unsigned.
    if (count < 0 || static_cast<std::uint64_t>(count) * 4 > GetRecordBytesLeft(file)) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * 4);
    if (!bytes.empty() && file->Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != bytes.size())
        return false;
    values->resize(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < values->size(); ++k)
        (*values)[k] = std::bit_cast<float>(ReadLittleEndian32(&bytes[4 * k]));
    return true;
}

}  // namespace

VQSSuperSprite* VQSSuperSpriteCast(VQSObject* object) {
    return TZKDynamicCast<VQSSuperSprite>(VQSObject::GetRealObject(object), "VQSSuperSprite");
}

const char16_t* VQSSuperSprite::GetTypeName() const {
    return u"SuperSprite";
}

VQSObject* VQSSuperSprite::QueryType(const char16_t* name) {
    if (name != nullptr && CompareWideTextNoCase(name, u"SuperSprite") == 0) return this;
    return VQSSprite::QueryType(name);
}

VQSObject* VQSSuperSprite::Duplicate() {
    auto* copy = new VQSSuperSprite;
    // Without an image the drawing parameters are not copied either, and the copy is a fresh
    // SuperSprite.
    if (ImageBuffer* image = GetImage()) {
        copy->CopyImage(image, 0);
        VSpriteParam param;
        GetParameter(&param);
        copy->SetParameter(param);
    }
    return copy;
}

// The effect's Resource is linked along with the Sprite's own elements; only the Sprite's result
// is returned.
std::int32_t VQSSuperSprite::LinkElements() {
    const std::int32_t result = VQSSprite::LinkElements();
    resource_.LinkElements();
    return result;
}

TZKError VQSSuperSprite::Save(TZKFileObject* file, VQSValueServices* context) {
    if (TZKError error = VQSSprite::Save(file, context)) return error;
    std::uint8_t record[kSuperEffectRecordSize];
    WriteSuperEffectRecord(record, param_);
    // The size goes ahead of the record, which lets Load accept a shorter one.
    if (!WriteRecordInt32(file, kSuperEffectRecordSize) ||
        file->Write(record, sizeof record) != sizeof record)
        return ShortRecord();
    if (TZKError error = resource_.Save(file, context)) return error;
    // Load decides by the type in the record whether a mesh follows, and here effect_ decides. The
    // two agree once InstallRecord has run, because it sets both from one record.
    if (effect_ != kEffectMeshWarp) return nullptr;
    // Stores points per row and rows of points, each one more than the columns and rows that
    // SetKeyFrames takes. The counts come first, then the source grid, then the key frames, and
    // Load reads in the same order.
    if (!WriteRecordInt32(file, mesh_.GetPointsPerRow()) ||
        !WriteRecordInt32(file, mesh_.GetRowsOfPoints()) || !WriteRecordInt32(file, mesh_.GetFrameCount()) ||
        !WriteFloats(file, mesh_.GetSourceGrid()) || !WriteFloats(file, mesh_.GetKeyFrames()))
        return ShortRecord();
    return nullptr;
}

TZKError VQSSuperSprite::Load(TZKFileObject* file, VQSValueServices* context) {
    if (TZKError error = VQSSprite::Load(file, context)) return error;
    std::int32_t size = 0;
    if (!ReadRecordInt32(file, &size)) return ShortRecord();
    // The negative test comes before the cast. A longer record is refused because it would not fit
    // the fixed buffer below.
    if (size < 0 || static_cast<std::uint32_t>(size) > kSuperEffectRecordSize) return ShortRecord();
    // A shorter stored record leaves the later fields at their defaults.
    std::uint8_t record[kSuperEffectRecordSize];
    WriteSuperEffectRecord(record, VSuperEffectParam{});
    if (file->Read(record, static_cast<std::uint32_t>(size)) != static_cast<std::uint32_t>(size))
        return ShortRecord();
    const VSuperEffectParam param = ReadSuperEffectRecord(record);
    if (TZKError error = resource_.Load(file, context)) return error;
    std::int32_t pointsPerRow = 0, rowsOfPoints = 0, frames = 0;
    std::vector<float> source, keyFrames;
    if (param.type == kEffectMeshWarp) {
        if (!ReadRecordInt32(file, &pointsPerRow) || !ReadRecordInt32(file, &rowsOfPoints) ||
            !ReadRecordInt32(file, &frames))
            return ShortRecord();
        // The counts multiplied in 64 bits and checked against the record before anything is
        // allocated.
        const std::int64_t points = MeshPointCount(pointsPerRow - 1, rowsOfPoints - 1);
        if (points < 0 || frames <= 0 || !ReadFloats(file, points * 2, &source) ||
            !ReadFloats(file, points * 2 * frames, &keyFrames))
            return ShortRecord();
    }
    // param_ and mesh_ change only after the whole record has been read, so a short record leaves
    // both as they were.
    param_ = param;
    effect_ = kEffectNothing;  // installed again once the references are committed
    mesh_.Clear();
    // Here mesh_ only carries the saved points to CommitAllReference, so the image size is passed
    // as 0. SetMeshWarp builds the mesh again there with the size of the sprite's image.
    if (param.type == kEffectMeshWarp)
        mesh_.SetKeyFrames(0, 0, pointsPerRow - 1, rowsOfPoints - 1, frames, keyFrames, source);
    return nullptr;
}

// Second half of loading: it installs the effect that Load left waiting in param_. The Resource
// reference has to be committed before its target is asked for the image, as the pointer is set
// from there.
TZKError VQSSuperSprite::CommitAllReference(VQSValueServices* context) {
    if (TZKError error = VQSSprite::CommitAllReference(context)) return error;
    if (TZKError error = resource_.CommitAllReference(context)) return error;
    VSuperEffectParam param = param_;
    param.image = GetEffectResourceImage(resource_.GetTarget());
    if (param.type == kEffectMeshWarp) {
        // A copy supplies the arguments, because SetMeshWarp replaces mesh_. It also drops
        // resource_, so a mesh warp keeps no Resource after loading.
        const VSuperMesh saved = mesh_;
        SetMeshWarp(saved.GetPointsPerRow() - 1, saved.GetRowsOfPoints() - 1, saved.GetFrameCount(),
                    saved.GetKeyFrames(), saved.GetSourceGrid());
        return nullptr;
    }
    // The reference survives the reinstallation: only the effect's other state is rebuilt.
    mesh_.Clear();
    // After Load effect_ is kEffectNothing, so InstallRecord takes the starting degree from the
    // Sprite.
    InstallRecord(param);
    return nullptr;
}
