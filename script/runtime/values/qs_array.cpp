#include "script/runtime/values/qs_array.h"

#include <algorithm>

#include "foundation/text/narrow_string.h"
#include "foundation/stream/stream_buffer.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_record_io.h"

namespace {

constexpr const char* kMissingSource = "代入元オブジェクトが存在しません。";
// A copy fails for want of memory, or for an array that holds itself.
constexpr const char* kNotCopied = "オブジェクトを生成できませんでした。";
constexpr const char* kReadFailed = "配列オブジェクトの読み込みに失敗しました。";

void WriteText(VStreamBuffer* buffer, const VString& text) {
    buffer->Write(text.GetText(), static_cast<std::uint32_t>(text.GetLength()));
}

}  // namespace

VQSArray::VQSArray() {
    SetTypeTag(kQSTypeArray);
    SetPoolable(true);
}

VQSArray::~VQSArray() = default;

const char16_t* VQSArray::GetTypeName() const {
    return u"Array";
}

VQSObject* VQSArray::Duplicate() {
    auto* copy = new VQSArray();
    if (copy == nullptr) return nullptr;
    if (!copy->AppendCopies(*this)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

bool VQSArray::CopyElements(VQSElementArray& target, const VQSArray& source, std::int32_t start,
                            std::int32_t count) {
    // An array that holds a reference to itself would otherwise be copied without end.
    if (source.copying_) return false;
    const std::int32_t total = source.elements_.GetCount();
    if (start < 0) start = 0;
    std::int32_t end = total;
    if (count >= 0 && start <= total && count < total - start) end = start + count;
    if (start >= end) return true;
    if (!target.SetLimit(target.GetCount() + (end - start))) return false;
    source.copying_ = true;
    bool ok = true;
    for (std::int32_t i = start; i < end && ok; ++i) {
        VQSObject* element = source.elements_.GetAt(i);
        VQSObject* copy = element != nullptr ? element->Duplicate() : nullptr;
        if (element != nullptr && copy == nullptr) {
            ok = false;
        } else if (target.Add(copy) < 0) {
            delete copy;
            ok = false;
        }
    }
    source.copying_ = false;
    return ok;
}

// All or nothing: the copies are gathered apart, so a failure leaves the elements as they were
// and the source may be this array itself.
bool VQSArray::AppendCopies(const VQSArray& source, std::int32_t start, std::int32_t count) {
    VQSElementArray copies;
    return CopyElements(copies, source, start, count) &&
           elements_.MoveRange(copies, 0, copies.GetCount(), elements_.GetCount());
}

void VQSArray::RemoveAllElements() {
    elements_.DeleteAll();
}

// Room for the new elements is had before anything is deleted, so the move cannot fail.
bool VQSArray::ReplaceElements(VQSElementArray& replacement) {
    if (!elements_.SetLimit(std::max(elements_.GetCount(), replacement.GetCount()))) return false;
    elements_.DeleteRange(0, elements_.GetCount());
    return elements_.MoveRange(replacement, 0, replacement.GetCount(), 0);
}

TZKError VQSArray::Assign(VQSValueServices* context, VQSObject* source) {
    VQSObject* value = GetRealObject(source);
    if (value == nullptr) return kMissingSource;
    if (value->GetTypeTag() != kQSTypeArray) return "定義されていない Array 型への変換です。";
    if (value != this) {
        // The copies are made before the own elements go: the source may be one of them.
        VQSElementArray copies;
        if (!CopyElements(copies, *static_cast<VQSArray*>(value))) return kNotCopied;
        if (!ReplaceElements(copies)) return kNoMemoryText;
    }
    context->FreeObject(source);
    return nullptr;
}

TZKError VQSArray::UnaryOperate(VQSValueServices*, std::int32_t) {
    return "定義されていない Array 型の単項演算子です。";
}

TZKError VQSArray::BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) {
    if (code != kQSBinaryAdd) return "定義されていない Array 型の演算です。";
    if (right == nullptr) return kMissingSource;
    VQSObject* value = right->GetTypeTag() == kQSTypeReference ? GetRealObject(right) : nullptr;
    if (value == nullptr) {
        // A plain value, or a reference that leads nowhere, becomes the element itself.
        return elements_.Add(right) >= 0 ? nullptr : kNoMemoryText;
    }
    VQSObject* copy = value->Duplicate();
    if (copy == nullptr) return kNotCopied;
    if (elements_.Add(copy) < 0) {
        delete copy;
        return kNoMemoryText;
    }
    context->FreeObject(right);
    return nullptr;
}

TZKError VQSArray::Compare(VQSValueServices*, std::int32_t*, std::int32_t, VQSObject*) {
    return "定義されていない Array 型の比較演算です。";
}

TZKError VQSArray::GetElementIndex(std::int32_t* index, VQSObject* indexObject) {
    if (indexObject == nullptr || indexObject->GetTypeTag() != kQSTypeInteger) {
        return "Array 型の指標は整数型でなければなりません。";
    }
    *index = static_cast<std::int32_t>(static_cast<VQSInteger*>(indexObject)->GetValue());
    return nullptr;
}

VQSObject* VQSArray::GetElementAt(std::int32_t index) {
    return elements_.GetAt(index);
}

VQSObject* VQSArray::SetElementAt(std::int32_t index, VQSObject* object) {
    if (index < 0) return nullptr;
    // An append, the common store past the end, grows the slots as a store would.
    if (index == elements_.GetCount()) return elements_.Add(object) >= 0 ? object : nullptr;
    VQSObject* old = elements_.GetAt(index);
    if (old == object) return object;
    if (old != nullptr) {
        elements_.SetAt(index, nullptr);
        delete old;
    }
    return elements_.SetAt(index, object) ? object : nullptr;
}

std::int32_t VQSArray::LinkElements() {
    const std::int32_t count = elements_.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        if (VQSObject* element = elements_.GetAt(i)) {
            element->SetContainer(this, i);
            element->LinkElements();
        }
    }
    return count;
}

void VQSArray::ReleaseReference(VQSValueServices* context) {
    for (std::int32_t i = 0; i < elements_.GetCount(); ++i) {
        if (VQSObject* element = elements_.GetAt(i)) element->ReleaseReference(context);
    }
    VQSObject::ReleaseReference(context);
}

// Every element is committed; the first failure is reported, so that a reference whose path
// leads nowhere does not pass for a loaded one.
TZKError VQSArray::CommitAllReference(VQSValueServices* context) {
    TZKError first = nullptr;
    for (std::int32_t i = 0; i < elements_.GetCount(); ++i) {
        VQSObject* element = elements_.GetAt(i);
        if (element == nullptr) continue;
        const TZKError error = element->CommitAllReference(context);
        if (first == nullptr) first = error;
    }
    return first;
}

TZKError VQSArray::Save(TZKFileObject* file, VQSValueServices* context) {
    const std::int32_t count = elements_.GetCount();
    if (!WriteRecordInt32(file, count)) return "オブジェクトの保存に失敗しました。";
    for (std::int32_t i = 0; i < count; ++i) {
        if (TZKError error = context->SaveObject(file, elements_.GetAt(i))) return error;
    }
    return nullptr;
}

TZKError VQSArray::Load(TZKFileObject* file, VQSValueServices* context) {
    std::int32_t count = 0;
    if (!ReadRecordInt32(file, &count) || count < 0) return kReadFailed;
    RemoveAllElements();
    // Every element record takes at least its type byte. A count beyond the bytes left cannot
    // be met: its slots are made only as elements arrive, and the read that runs past the end
    // reports the failure.
    const bool possible = static_cast<std::uint64_t>(count) <= GetRecordBytesLeft(file);
    if (!elements_.SetSize(possible ? count : 0)) return kReadFailed;
    for (std::int32_t i = 0; i < count; ++i) {
        VQSObject* element = nullptr;
        if (TZKError error = context->LoadObject(file, &element)) return error;
        if (!elements_.SetAt(i, element)) {
            delete element;
            return kReadFailed;
        }
    }
    return nullptr;
}

std::int32_t VQSArray::DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) {
    const std::int32_t count = elements_.GetCount();
    WriteText(buffer, VString("要素数 = ").Concat(VString::VStringFromInteger(count, 0)).ConcatText("\r\n"));
    const VString indent = VString("\t").Repeat(depth > 0 ? depth : 0);
    for (std::int32_t i = 0; i < count; ++i) {
        VQSObject* element = elements_.GetAt(i);
        if (element == nullptr) continue;
        VString line = indent.ConcatText("\t[");
        line.Append(VString::VStringFromInteger(i, 0));
        line.AppendText("] = ");
        line.Append(VString::VStringFromWideText(element->GetTypeName(), -1));
        line.AppendText(" : ");
        WriteText(buffer, line);
        element->DumpObject(buffer, depth + 1, context);
        if (i != count - 1) WriteText(buffer, VString("\r\n"));
    }
    return 0;
}
