// The script members of ResourceManager: argument checks, the call of the manager's operation,
// and the Integer result pushed for the script.
#include "script/objects/frame/member_arguments.h"
#include "script/objects/system/file/qs_file.h"
#include "script/objects/visual/resource_manager/form_sprite.h"
#include "script/objects/visual/resource_manager/qs_resource_manager.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/builtin_classes.h"
#include "script/runtime/vm/qs_context.h"

namespace {

constexpr const char* kNotStringArgument = "文字列型引数に不正な型のオブジェクトが渡されました。";
constexpr const char* kNoSprite = "Sprite オブジェクトが指定されていません。";
constexpr const char* kNoFormSprite = "この Sprite にはフォームを組み立てられません。";
constexpr const char* kUnknownMember =
    "ResourceManager 型の定義されていないメンバ関数を呼び出そうとしています。";
constexpr const char* kInvalidMemberNumber =
    "ResourceManager 型の定義されていないメンバ関数を呼び出そうとしました。";

// The order here is a contract with kHandlers in CallMemberFunction, because a member is found by
// name in this list but called by its number. A new member goes at the same position in both, with
// kMemberCount raised to match.
const char16_t* const kResourceManagerMemberNames[] = {
    u"LoadResource",
    u"DeleteContents",
    u"CreateFormPage",
    nullptr,
};
// The extra one is the closing null: three members make four entries.
static_assert(sizeof kResourceManagerMemberNames / sizeof kResourceManagerMemberNames[0] ==
              VQSResourceManager::kMemberCount + 1);

}  // namespace

// The lookup goes through the registered table, not the array above, so
// RegisterResourceManagerClass must have run before a script can call a member.
TZKError VQSResourceManager::GetMemberFunctionIndex(VQSValueServices*, std::int32_t* number,
                                                    const char16_t* name) {
    return FindMemberFunction(VQurelloScript::GetMemberTable(kQSMembersResourceManager), number, name,
                              kUnknownMember);
}

TZKError VQSResourceManager::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                                VQSElementArray* arguments) {
    // Handlers stand in the order of kResourceManagerMemberNames. The assertion below catches a
    // missing handler but not two that are swapped.
    static constexpr VQSMemberHandler<VQSResourceManager, VQSContext> kHandlers[] = {
        &VQSResourceManager::MemberLoadResource,
        &VQSResourceManager::MemberDeleteContents,
        &VQSResourceManager::MemberCreateFormPage,
    };
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == kMemberCount);
    return CallMemberHandler(this, kHandlers, VQSContext::Of(context), number, arguments,
                             kInvalidMemberNumber);
}

// Takes one argument, either a File object or a path string. A skin that cannot be opened or read
// is no script error: the script gets the Integer 1, and the earlier contents are gone by then.
TZKError VQSResourceManager::MemberLoadResource(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    // The File case is tried first, and a File without a current file is rejected here, before the
    // manager's contents are touched.
    if (VQSObject* value = VQSContext::GetArgObject(arguments, 1, u"File")) {
        VQSFile* file = VQSFileCast(value);
        TZKFileObject* current = file != nullptr ? file->GetCurrentFile() : nullptr;
        if (current == nullptr) return kNotStringArgument;
        // Loading this way leaves path_ empty, so a manager filled from a File saves an empty path
        // and comes back empty after a load.
        return PushIntegerMemberResult(context, LoadSkinFromFile(current));
    }
    VWideString path;
    // The path is read into a local because LoadSkinFile frees path_ before it opens the new file.
    if (TZKError error = VQSContext::GetArgString(&path, arguments, 1, nullptr)) return error;
    return PushIntegerMemberResult(context, LoadSkinFile(path.GetText(), context));
}

TZKError VQSResourceManager::MemberDeleteContents(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    DeleteAllContents();
    return PushIntegerMemberResult(context, 0);
}

// The checks run from the sprite to the form id to the sprite's form interface, and each stops
// with an error before the sprite is changed. Past them, an unknown form id or a failed build is
// reported to the script as the Integer 1.
TZKError VQSResourceManager::MemberCreateFormPage(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 2, 2)) return error;
    VQSObject* sprite = VQSContext::GetArgObject(arguments, 1, u"Sprite");
    if (sprite == nullptr) return kNoSprite;
    VWideString formId;
    if (TZKError error = VQSContext::GetArgString(&formId, arguments, 2, nullptr)) return error;
    // Only a Sprite that gives its form face can take a form.
    auto* face = static_cast<VQSFormSprite*>(sprite->GetInterface(kFormSpriteInterface));
    if (face == nullptr) return kNoFormSprite;
    return PushIntegerMemberResult(context, BuildFormPage(face, formId));
}

// The names are stored under the same table key that GetMemberFunctionIndex reads. The factory
// function ignores its context and hands out a new, empty manager for each object.
void RegisterResourceManagerClass() {
    VQurelloScript::RegisterMemberNames(kQSMembersResourceManager, kResourceManagerMemberNames);
    RegisterBuiltinClass(u"ResourceManager",
                         [](VQSContext*) -> VQSObject* { return new VQSResourceManager; });
}
