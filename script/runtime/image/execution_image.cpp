#include "script/runtime/image/execution_image.h"

#include <atomic>

#include "foundation/core/little_endian.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/image/image_tables.h"
#include "script/runtime/values/qs_string.h"

namespace {

constexpr std::int32_t kDefaultHeaderWord = 1;
constexpr std::int32_t kDefaultIntegerWidth = 64;
constexpr std::uint32_t kSlotSize = 4;

// The message for a failure that has no message of its own (memory that cannot be had).
constexpr const char* kInternalError = "内部エラーが発生しました。";

// The variable's value when the space knows the name.
bool LookUpVariable(VQSGlobal& space, VQSString& name, VQSObject** value) {
    std::int32_t index = 0;
    if (space.GetElementIndex(&index, &name) != nullptr) return false;
    *value = space.GetElementAt(index);
    return true;
}

}  // namespace

VQSExecutionImage::VQSExecutionImage() {
    MarkCodeChanged();
}

VQSExecutionImage::~VQSExecutionImage() = default;

// One counter for all images: a stamp is never handed out twice in a process.
void VQSExecutionImage::MarkCodeChanged() {
    static std::atomic<std::uint64_t> lastStamp{0};
    codeStamp_ = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

void VQSExecutionImage::Clear() {
    MarkCodeChanged();
    headerWord_ = kDefaultHeaderWord;
    integerWidth_ = kDefaultIntegerWidth;
    code_ = nullptr;
    codeSize_ = 0;
    globalVariables_.RemoveAll();
    dataObjects_.RemoveAll();
    declaredGlobals_.RemoveAll();
    constStrings_.DeleteAll();
    ForgetCodeTail();
    codeBuffer_.RemoveAll();
    initializers_.RemoveAll();
    secondaryEntries_.RemoveAll();
    functions_.DeleteAll();
    unresolvedGlobals_.DeleteAll();
    unresolvedData_.DeleteAll();
    constStringRefs_.DeleteAll();
    resolvedGlobals_.RemoveAll();
    resolvedData_.RemoveAll();
}

std::int32_t* VQSExecutionImage::FindFunction(const char16_t* name) const {
    const VQSTagEntry* entry = functions_.Find(name);
    return entry != nullptr ? static_cast<VQSAddressCell*>(entry->GetValue())->GetAddress() : nullptr;
}

VQSObject* VQSExecutionImage::FindVariable(const char16_t* name) {
    VQSString index(name);
    VQSObject* value = nullptr;
    if (LookUpVariable(globalVariables_, index, &value) || LookUpVariable(dataObjects_, index, &value)) {
        return value;
    }
    return nullptr;
}

VQSString* VQSExecutionImage::GetConstString(std::int32_t number) const {
    return constStrings_.GetAt(number);
}

std::int32_t VQSExecutionImage::GetConstStringCount() const {
    return constStrings_.GetCount();
}

std::uint32_t VQSExecutionImage::GetCodeLength() const {
    return codeBuffer_.GetLength() + codeTailUsed_;
}

// A view that cannot be made contiguous is left empty rather than claiming bytes it cannot show.
void VQSExecutionImage::UpdateCodeView() {
    ForgetCodeTail();
    const std::uint32_t length = codeBuffer_.GetLength();
    code_ = length != 0 ? codeBuffer_.GetRangePointer(0, length) : nullptr;
    codeSize_ = code_ != nullptr ? length : 0;
    MarkCodeChanged();
}

TZKError VQSExecutionImage::ComposeError(const VString& text) {
    if (!errorText_.Assign(text)) return kInternalError;
    return errorText_.GetText();
}

bool VQSExecutionImage::IsSlotInCode(std::int64_t position) const {
    return position >= 0 && position + kSlotSize <= codeSize_;
}

std::int32_t VQSExecutionImage::ReadSlot(std::int32_t position) const {
    return static_cast<std::int32_t>(ReadLittleEndian32(code_ + position));
}

// The view is this image's own code buffer: binding rewrites the slots in place.
void VQSExecutionImage::WriteSlot(std::int32_t position, std::int32_t number) {
    MarkCodeChanged();
    WriteLittleEndian32(const_cast<std::uint8_t*>(code_) + position, static_cast<std::uint32_t>(number));
}
