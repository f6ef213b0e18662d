// The stack's save record and text dump.
#include "foundation/stream/stream_buffer.h"
#include "script/runtime/values/qs_container_dump.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qs_stack.h"

namespace {

constexpr const char* kWriteFailed = "オブジェクトの保存に失敗しました。";
// flags, name length, base, variable end, handler address and the name count.
constexpr std::uint64_t kSmallestNamespaceRecord = 24;

}  // namespace

TZKError VQSStack::Save(TZKFileObject* file, VQSValueServices* context) {
    if (TZKError error = VQSArray::Save(file, context)) return error;
    const std::int32_t count = namespaces_.GetCount();
    if (!WriteRecordInt32(file, count)) return kWriteFailed;
    for (std::int32_t i = 0; i < count; ++i) {
        VNamespace* space = namespaces_.GetAt(i);
        if (space == nullptr) {
            space = new VNamespace();
            if (space == nullptr) return kNoMemoryText;
            namespaces_.SetAt(i, space);
        }
        if (!WriteRecordInt32(file, static_cast<std::int32_t>(space->flags)) ||
            !WriteRecordText(file, space->name) || !WriteRecordInt32(file, space->base) ||
            !WriteRecordInt32(file, space->variableEnd) || !WriteRecordInt32(file, space->handlerAddress) ||
            space->Write(file) != 0) {
            return kWriteFailed;
        }
    }
    return nullptr;
}

VQSStack::VNamespace* VQSStack::LoadNamespace(TZKFileObject* file, std::int32_t height,
                                              std::int32_t lowestBase) {
    auto* space = new VNamespace();
    if (space == nullptr) return nullptr;
    std::int32_t flags = 0;
    std::int32_t length = 0;
    const bool read = ReadRecordInt32(file, &flags) && ReadRecordInt32(file, &length) &&
                      ReadRecordUnits(file, length, &space->name) && ReadRecordInt32(file, &space->base) &&
                      ReadRecordInt32(file, &space->variableEnd) &&
                      ReadRecordInt32(file, &space->handlerAddress) && ReadWholeNameList(file, space);
    space->flags = static_cast<std::uint32_t>(flags);
    // Namespaces nest: each starts within the slots, at or above the one below it, and its
    // variables and names lie within the slots.
    const bool valid =
        read && space->base >= lowestBase && space->base <= height &&
        (space->variableEnd == 0 || (space->variableEnd >= space->base && space->variableEnd <= height)) &&
        space->GetCount() <= height - space->base;
    if (!valid) {
        delete space;
        return nullptr;
    }
    space->thisEntry = space->FindTag(u"this");
    return space;
}

// The namespaces go first, so that none is ever left above the slots that remain. A damaged
// namespace record ends the load with the general error, keeping the namespaces before it.
TZKError VQSStack::Load(TZKFileObject* file, VQSValueServices* context) {
    namespaces_.DeleteAll();
    if (TZKError error = VQSArray::Load(file, context)) return error;
    const TZKError kDamaged = MakeErrorCode(kErrorCodeGeneral);
    std::int32_t count = 0;
    if (!ReadRecordInt32(file, &count)) return kDamaged;
    if (count < 0 || count > kMaxLoadedNamespaces ||
        static_cast<std::uint64_t>(count) * kSmallestNamespaceRecord > GetRecordBytesLeft(file)) {
        return kDamaged;
    }
    const std::int32_t height = GetHeight();
    std::int32_t lowestBase = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        VNamespace* space = LoadNamespace(file, height, lowestBase);
        if (space == nullptr) return kDamaged;
        space->callDepth = GetNextCallDepth();  // not saved: it follows from the flags below
        if (namespaces_.Add(space) < 0) {
            delete space;
            return kDamaged;
        }
        lowestBase = space->base;
    }
    return nullptr;
}

std::int32_t VQSStack::DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) {
    const std::int32_t count = GetHeight();
    WriteDumpCount(buffer, count);
    const VNamespace* current = nullptr;
    std::int32_t next = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        // The first namespace is announced before slot 0, every other one before its base.
        while (next < namespaces_.GetCount() && (next == 0 || namespaces_.GetAt(next)->base <= i)) {
            current = namespaces_.GetAt(next++);
            VString line("名前空間 : ");
            line.Append(VString::VStringFromWideText(current->name.GetText(), current->name.GetLength()));
            line.AppendText("\r\n");
            WriteDumpText(buffer, line);
        }
        const VWideString* name = current != nullptr ? current->GetTag(i - current->base) : nullptr;
        if (std::int32_t result =
                DumpElementLine(buffer, depth, i, name, " = ", GetElements().GetAt(i), true, context)) {
            return result;
        }
    }
    return 0;
}
