// The services that values ask of the context beyond its pools and stack: the root spaces of
// reference paths and the entry into image functions.
#include "script/runtime/image/execution_image.h"
#include "script/runtime/image/qs_instructions.h"
#include "script/runtime/vm/qs_context.h"

VQSObject* VQSContext::GetStorageRoot(VQSStorageClass storage) {
    if (storage == kQSStorageStack) return &stack_;
    if (image_ == nullptr) return nullptr;
    if (storage == kQSStorageGlobal) return &image_->GetGlobalVariables();
    return storage == kQSStorageData ? &image_->GetDataObjects() : nullptr;
}

const std::int32_t* VQSContext::FindFunction(const char16_t* name) {
    return image_ != nullptr ? image_->FindFunction(name) : nullptr;
}

// The entry is checked before anything changes, so a bad address leaves the stack and the
// instruction pointer as they were. The call then goes on in the running loop: the function's
// Enter takes the arguments that the Call instruction left.
TZKError VQSContext::EnterMemberFunction(std::int32_t address) {
    if (image_ == nullptr || address < 0 || static_cast<std::uint32_t>(address) >= image_->GetCodeSize() ||
        image_->GetCode()[address] != kOpEnter) {
        return "不正な関数エントリです。";
    }
    VQSObject* returnAddress = NewIntegerValue(instructionPointer_);
    if (returnAddress == nullptr) return kNoMemoryText;
    PushObject(returnAddress);
    instructionPointer_ = address;
    MarkCallBoundary();
    return nullptr;
}
