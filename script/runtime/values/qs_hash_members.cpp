// The Hash's member functions, numbered in the order of its member-name list.
#include "foundation/text/wide_string.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qurello_script.h"

TZKError VQSHash::GetMemberFunctionIndex(VQSValueServices*, std::int32_t* number, const char16_t* name) {
    return FindMemberFunction(VQurelloScript::GetMemberTable(kQSMembersHash), number, name,
                              "定義されていない関数を呼び出しています。");
}

TZKError VQSHash::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                     VQSElementArray* arguments) {
    // A handler inserted or moved here without the same change in the name table would make
    // scripts run a different member.
    static const VQSMemberHandler<VQSHash> kHandlers[] = {
        &VQSHash::MemberGetLength,    &VQSHash::MemberIsEmpty,           &VQSHash::MemberGetTagName,
        &VQSHash::MemberFindTagIndex, &VQSHash::MemberOrderIndex,        &VQSHash::MemberRemove,
        &VQSHash::MemberRemoveAll,    &VQSHash::MemberSetDefaultElement,
    };
    return CallMemberHandler(this, kHandlers, context, number, arguments,
                             "不正な関数を呼び出そうとしました。");
}

// Position 0 is included in the count checked, so a member with one script argument asks for 2 and
// reads it at position 1. The length includes entries that a lookup made but nothing has filled
// yet.
TZKError VQSHash::MemberGetLength(VQSValueServices* context, VQSElementArray* arguments) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 0)) return error;
    PushIntegerResult(context, entries_.GetCount());
    return nullptr;
}

// Asks about one element, not the whole hash: the argument is a position or a tag. A tag goes
// through FindTag rather than GetElementIndex, because the latter would make the entry being asked
// about.
TZKError VQSHash::MemberIsEmpty(VQSValueServices* context, VQSElementArray* arguments) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 0)) return error;
    VQSObject* index = GetRealObject(arguments->GetAt(1));
    if (index == nullptr) return "指標が指定されていません。";
    const VQSTagEntry* entry = nullptr;
    if (index->GetTypeTag() == kQSTypeInteger) {
        entry = entries_.GetAt(static_cast<std::int32_t>(static_cast<VQSInteger*>(index)->GetValue()));
    } else if (index->GetTypeTag() == kQSTypeString) {
        std::int32_t position = 0;
        if (entries_.FindTag(static_cast<VQSString*>(index)->GetText().GetText(), &position)) {
            entry = entries_.GetAt(position);
        }
    } else {
        return "指標は整数、または文字列でなければなりません。";
    }
    // An absent entry and one without a value both count as empty, even when a default element is
    // set that a read would fill in.
    PushIntegerResult(context, entry == nullptr || entry->GetValue() == nullptr ? kQSTrue : kQSFalse);
    return nullptr;
}

// With GetLength this walks the tags in sorted order: for {apple, pear}, 0 gives apple and 1 gives
// pear. A position without an entry gives an empty text instead of an error.
TZKError VQSHash::MemberGetTagName(VQSValueServices* context, VQSElementArray* arguments) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 0)) return error;
    std::int32_t index = 0;
    if (TZKError error = VQSValueServices::GetArgInteger(&index, arguments, 1, 0)) return error;
    const VQSTagEntry* entry = entries_.GetAt(index);
    PushStringResult(context, entry != nullptr ? entry->GetTag().GetText() : u"");
    return nullptr;
}

TZKError VQSHash::MemberFindTagIndex(VQSValueServices* context, VQSElementArray* arguments) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 0)) return error;
    VWideString tag;
    if (TZKError error = VQSValueServices::GetArgString(&tag, arguments, 1, nullptr)) return error;
    std::int32_t position = 0;
    // FindTag has to succeed before GetAt is used, since the position names the tag's entry only
    // then. A tag without a value gives -1, like an absent one.
    const bool found =
        entries_.FindTag(tag.GetText(), &position) && entries_.GetAt(position)->GetValue() != nullptr;
    PushIntegerResult(context, found ? position : -1);
    return nullptr;
}

TZKError VQSHash::MemberOrderIndex(VQSValueServices* context, VQSElementArray* arguments) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 0)) return error;
    VWideString tag;
    if (TZKError error = VQSValueServices::GetArgString(&tag, arguments, 1, nullptr)) return error;
    std::int32_t position = 0;
    // The result of FindTag is ignored and the position it leaves is reported, so a tag that has
    // an entry but no value gets its position here and -1 from FindTagIndex.
    entries_.FindTag(tag.GetText(), &position);
    PushIntegerResult(context, position);
    return nullptr;
}

TZKError VQSHash::MemberRemove(VQSValueServices* context, VQSElementArray* arguments) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 0)) return error;
    VWideString tag;
    if (TZKError error = VQSValueServices::GetArgString(&tag, arguments, 1, nullptr)) return error;
    std::int32_t position = 0;
    // Later entries move down, so positions a script has kept go out of date: removing a from {a,
    // b, c} puts b at 0 and c at 1. An absent tag is no error.
    if (entries_.FindTag(tag.GetText(), &position)) entries_.DeleteRange(position, 1);
    PushIntegerResult(context, 0);
    return nullptr;
}

TZKError VQSHash::MemberRemoveAll(VQSValueServices* context, VQSElementArray* arguments) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 0)) return error;
    RemoveAllEntries();
    PushIntegerResult(context, 0);
    return nullptr;
}

TZKError VQSHash::MemberSetDefaultElement(VQSValueServices* context, VQSElementArray* arguments) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 2)) return error;
    VQSObject* prototype = GetRealObject(arguments->GetAt(1));
    VQSObject* copy = nullptr;
    if (prototype != nullptr) {
        // The copy is made before the old default is deleted, so a failed duplication leaves the
        // old one in force. A null prototype ends with no default; elements filled earlier keep
        // their values.
        copy = prototype->Duplicate();
        if (copy == nullptr) return "オブジェクトを生成できませんでした。";
    }
    delete defaultElement_;
    defaultElement_ = copy;
    PushIntegerResult(context, 0);
    return nullptr;
}
