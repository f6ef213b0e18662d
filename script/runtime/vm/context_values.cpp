// Value records: a type byte (255: no value), the type name of script-class objects, then the
// value's own record.
#include "foundation/stream/file_object.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qs_value_factory.h"

namespace {

constexpr std::uint8_t kNoValue = 255;
constexpr const char* kSaveFailed = "オブジェクトの保存に失敗しました。";
constexpr const char* kLoadFailed = "オブジェクトの読み込みに失敗しました。";

// Values nest through containers and every level of a record is read by a nested call: a record
// nested deeper than this is refused rather than allowed to exhaust the thread's stack.
constexpr std::int32_t kMaxLoadDepth = 1000;
thread_local std::int32_t loadDepth = 0;

class LoadDepthGuard {
public:
    LoadDepthGuard() { ++loadDepth; }
    ~LoadDepthGuard() { --loadDepth; }
    LoadDepthGuard(const LoadDepthGuard&) = delete;
    LoadDepthGuard& operator=(const LoadDepthGuard&) = delete;
    bool TooDeep() const { return loadDepth > kMaxLoadDepth; }
};

}  // namespace

TZKError VQSContext::SaveObject(TZKFileObject* file, VQSObject* object) {
    if (object == nullptr) return file->Write(&kNoValue, 1) == 1 ? nullptr : kSaveFailed;
    object->LinkElements();
    const auto type = static_cast<std::uint8_t>(object->GetTypeTag());
    if (file->Write(&type, 1) != 1) return kSaveFailed;
    if (type == kQSTypeObject) {
        const char16_t* name = object->GetTypeName();
        const VWideString text = VWideString::VWideStringWithLength(name, -1);
        if (!WriteRecordText(file, text)) return kSaveFailed;
    }
    return object->Save(file, this);
}

TZKError VQSContext::LoadObject(TZKFileObject* file, VQSObject** out) {
    *out = nullptr;
    const LoadDepthGuard depth;
    if (depth.TooDeep()) return kLoadFailed;
    std::uint8_t type;
    if (file->Read(&type, 1) != 1) return kLoadFailed;
    VQSObject* object;
    switch (type) {
        case kQSTypeObject: {
            std::int32_t length;
            VWideString name;
            if (!ReadRecordInt32(file, &length) || !ReadRecordUnits(file, length, &name)) return kLoadFailed;
            object = CreateObject(kQSTypeObject, name.GetText(), nullptr);
            break;
        }
        case kNoValue:
            return nullptr;
        default:
            if (!IsQSValueType(type)) return "オブジェクトの型が不正です。";
            object = NewQSValue(type);
            break;
    }
    if (object == nullptr) return "オブジェクトを生成できませんでした。";
    *out = object;
    if (const TZKError error = object->Load(file, this)) {
        delete object;
        *out = nullptr;
        return error;
    }
    return nullptr;
}
