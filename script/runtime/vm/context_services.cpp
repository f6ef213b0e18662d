// The services that values ask of the context beyond its pools and stack: the root spaces of
// reference paths and the entry into image functions.
#include "script/runtime/image/execution_image.h"
#include "script/runtime/vm/qs_context.h"

namespace {

constexpr std::uint8_t kEnterOpcode = 4;
constexpr std::int32_t kStackRoot = 1;
constexpr std::int32_t kGlobalRoot = 3;
constexpr std::int32_t kDataRoot = 4;

}  // namespace

VQSObject* VQSContext::GetStorageRoot(std::int32_t kind) {
    if (kind == kStackRoot) return &stack_;
    if (image_ == nullptr) return nullptr;
    if (kind == kGlobalRoot) return &image_->GetGlobalVariables();
    return kind == kDataRoot ? &image_->GetDataObjects() : nullptr;
}

const std::int32_t* VQSContext::FindFunction(const char16_t* name) {
    return image_ != nullptr ? image_->FindFunction(name) : nullptr;
}

// The entry is checked before anything changes, so a bad address leaves the stack and the
// instruction pointer as they were. The call then goes on in the running loop: the function's
// Enter takes the arguments that the Call instruction left.
TZKError VQSContext::EnterMemberFunction(std::int32_t address) {
    if (image_ == nullptr || address < 0 || static_cast<std::uint32_t>(address) >= image_->GetCodeSize() ||
        image_->GetCode()[address] != kEnterOpcode) {
        return "不正な関数エントリです。";
    }
    VQSObject* returnAddress = NewIntegerValue(instructionPointer_);
    if (returnAddress == nullptr) return "オブジェクトを生成できませんでした。";
    PushObject(returnAddress);
    instructionPointer_ = address;
    MarkCallBoundary();
    return nullptr;
}
