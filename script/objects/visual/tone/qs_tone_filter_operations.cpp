// The value operations of a ToneFilter: copies, the operators it refuses, and its save record.
#include <cstring>

#include "foundation/core/little_endian.h"
#include "foundation/stream/file_object.h"
#include "script/objects/visual/tone/qs_tone_filter.h"
#include "script/runtime/values/qs_value_services.h"

const char16_t* VQSToneFilter::GetTypeName() const {
    return u"ToneFilter";
}

VQSObject* VQSToneFilter::Duplicate() {
    auto* copy = new VQSToneFilter;
    // The copy has its own tables, so later changes to either filter do not reach the other.
    if (copy != nullptr) copy->CopyFrom(*this);
    return copy;
}

TZKError VQSToneFilter::Assign(VQSValueServices* context, VQSObject* source) {
    // The source may stand for another object, so the real one is resolved before the cast.
    const VQSToneFilter* value = VQSToneFilterCast(GetRealObject(source));
    if (value == nullptr) return "ToneFilter オブジェクトへ変換できません。";
    if (value != this) CopyFrom(*value);
    // Freed only after the copy, since value may point into source. When the cast fails, source is
    // not freed here.
    context->FreeObject(source);
    return nullptr;
}

TZKError VQSToneFilter::UnaryOperate(VQSValueServices*, std::int32_t) {
    return "ToneFilter に単項演算子は定義されていません。";
}

TZKError VQSToneFilter::BinaryOperate(VQSValueServices*, std::int32_t, VQSObject*) {
    return "ToneFilter に二項演算子は定義されていません。";
}

TZKError VQSToneFilter::Compare(VQSValueServices*, std::int32_t*, std::int32_t, VQSObject*) {
    return "ToneFilter に比較演算子は定義されていません。";
}

TZKError VQSToneFilter::Save(TZKFileObject* file, VQSValueServices*) {
    // Flags in bytes 0 to 3, then blue, green, red and alpha at 4, 260, 516 and 772, 1028 bytes in
    // all. Changing the channel order or table size would break existing saves.
    std::uint8_t record[kRecordSize];
    WriteLittleEndian32(record, flags_);
    std::memcpy(record + 4, tables_, sizeof tables_);
    if (file->Write(record, kRecordSize) != kRecordSize) return "オブジェクトの保存に失敗しました。";
    return nullptr;
}

TZKError VQSToneFilter::Load(TZKFileObject* file, VQSValueServices*) {
    // Read into a local record first, so a short read returns before any member changes.
    std::uint8_t record[kRecordSize];
    if (file->Read(record, kRecordSize) != kRecordSize) return "データの読み込みに失敗しました。";
    flags_ = ReadLittleEndian32(record);
    std::memcpy(tables_, record + 4, sizeof tables_);
    return nullptr;
}

std::int32_t VQSToneFilter::DumpObject(VStreamBuffer*, std::int32_t, VQSValueServices*) {
    return 0;
}
