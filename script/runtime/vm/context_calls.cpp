// Global function calls: a function of the image, a System function, a native function that the
// program exports as "vqs_" followed by the name, or one that a plug-in library exports under the
// name itself; and what call sites keep of what they found.
#include <cstring>
#include <typeinfo>

#include "platform/module.h"
#include "script/runtime/environment/environment.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/vm/plugin_hooks.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_str_tag_array.h"
#include "script/runtime/values/qs_structure.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/system_functions.h"

namespace {

// A function the program exports for scripts: null or a message; it delivers its result with
// VQSContext::PushObject.
using ProgramFunction = TZKError (*)(VQSContext* context, VQSElementArray* arguments);

// Whether a call site's structure type name is the structure's: the lengths first, then the units
// as bytes, which the library compares many at a time. A name with a NUL inside compares as unequal,
// which only makes the site look the function up again.
bool SameTypeName(const VWideString& known, const VWideString& name) {
    const std::int32_t length = known.GetLength();
    return length == name.GetLength() &&
           std::memcmp(known.GetText(), name.GetText(),
                       sizeof(char16_t) * static_cast<std::size_t>(length)) == 0;
}

}  // namespace

std::int32_t VQSContext::GetCallDepthLimit() const {
    return environment_ != nullptr ? environment_->GetCallDepthLimit()
                                   : VQSEnvironment::kDefaultCallDepthLimit;
}

TZKError VQSContext::ComposeCallDepthError(const char16_t* name) {
    VString text("関数 '");
    const bool whole = text.Append(VString::VStringFromWideText(name, -1)) &&
                       text.AppendText("' の呼び出しで、関数呼び出しの深さが上限の ") &&
                       text.Append(VString::VStringFromInteger(GetCallDepthLimit(), 0)) &&
                       text.AppendText(" を超えました。");
    return whole ? ComposeError(text) : kNoMemoryText;
}

TZKError VQSContext::CallGlobalFunctionAt(VQSDecodedInstruction& site) {
    if (site.functionEntry == nullptr) {
        // Only an image function is kept: the other kinds are looked for in their order each time.
        site.functionEntry = image_->FindFunction(site.name.GetText());
        if (site.functionEntry == nullptr) return CallGlobalFunction(site.name.GetText());
    }
    if (TZKError error = PushReturnAddress()) return error;
    instructionPointer_ = *site.functionEntry;
    MarkCallBoundary();
    return nullptr;
}

TZKError VQSContext::FindMemberFunctionAt(VQSDecodedInstruction& site, VQSObject* target,
                                          std::int32_t* number) {
    const char16_t* name = site.name.GetText();
    std::int32_t references = 0;
    VQSObject* real = target;
    while (real != nullptr && real->GetTypeTag() == kQSTypeReference) {
        real = static_cast<VQSReference*>(real)->GetTarget();
        ++references;
    }
    // Only the answers of the built-in values (their classes' tables) and of structures (the
    // image's functions of the type name) follow from the class alone: every other class, a
    // plug-in's above all, answers its own look-ups.
    const bool structure =
        real != nullptr && real->GetTypeTag() == kQSTypeObject && typeid(*real) == typeid(VQSStructure);
    if (real == nullptr || !(structure || real->IsPoolable()))
        return target->GetMemberFunctionIndex(this, number, name);
    if (site.memberKnown && site.memberReferences == references && site.memberTag == real->GetTypeTag() &&
        (!structure ||
         SameTypeName(site.memberTypeName, static_cast<VQSStructure*>(real)->GetTypeNameString()))) {
        *number = site.memberNumber;
        return nullptr;
    }
    site.memberKnown = false;
    const TZKError error = target->GetMemberFunctionIndex(this, number, name);
    if (error == nullptr && (!structure || site.memberTypeName.AssignText(real->GetTypeName()))) {
        site.memberKnown = true;
        site.memberReferences = references;
        site.memberTag = real->GetTypeTag();
        site.memberNumber = *number;
    }
    return error;
}

TZKError VQSContext::CallGlobalFunction(const char16_t* name) {
    if (image_ != nullptr) {
        if (const std::int32_t* entry = image_->FindFunction(name)) {
            if (TZKError error = PushReturnAddress()) return error;
            instructionPointer_ = *entry;
            MarkCallBoundary();
            return nullptr;
        }
    }
    const std::int32_t number = [&] {
        const VQSStrTagArray* table = VQurelloScript::GetMemberTable(kQSMembersSystem);
        return table != nullptr ? table->FindTag(name) : -1;
    }();
    if (number >= 0) {
        const TZKError result = VQSSystem::Call(this, number, GetArguments());
        DeleteArguments();
        return result;
    }
    const VString narrowName = VString::VStringFromWideText(name, -1);
    if (programModule_ != nullptr) {
        const VString exportName = ConcatTextAndString("vqs_", narrowName);
        if (void* function = platform::FindModuleSymbol(static_cast<platform::ModuleHandle>(programModule_),
                                                        exportName.GetText())) {
            const TZKError result = reinterpret_cast<ProgramFunction>(function)(this, GetArguments());
            DeleteArguments();
            return result;
        }
    }
    const VQSPluginHooks* plugins = GetPluginHooks();
    if (environment_ != nullptr && plugins != nullptr) {
        if (void* function = environment_->FindModuleFunction(narrowName.GetText())) {
            bool faulted = false;
            const TZKError result = plugins->callExport(this, function, GetArguments(), &faulted);
            DeleteArguments();
            if (!faulted) return result;
        }
    }
    // A function that does not exist, or a library's function that faulted.
    VString text("関数 '");
    const bool whole = text.Append(narrowName) && text.AppendText("' が見つかりません。");
    return whole ? ComposeError(text) : kNoMemoryText;
}
