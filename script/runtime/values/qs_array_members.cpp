// The Array's member functions.
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qurello_script.h"

// The number found is a position in the member table of the Array row; CallMemberFunction takes it
// back as its index into kHandlers.
TZKError VQSArray::GetMemberFunctionIndex(VQSValueServices*, std::int32_t* number, const char16_t* name) {
    return FindMemberFunction(VQurelloScript::GetMemberTable(kQSMembersArray), number, name,
                              "定義されていない関数を呼び出しています。");
}

TZKError VQSArray::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                      VQSElementArray* arguments) {
    // The slots follow kArrayNames, so number 0 runs MemberGetLength and number 6 runs
    // MemberDetach. Changing one list without the other would make a script name run the wrong
    // member.
    static const VQSMemberHandler<VQSArray> kHandlers[] = {
        &VQSArray::MemberGetLength, &VQSArray::MemberIsEmpty, &VQSArray::MemberFind,   &VQSArray::MemberSwap,
        &VQSArray::MemberInsert,    &VQSArray::MemberRemove,  &VQSArray::MemberDetach, &VQSArray::MemberMerge,
    };
    return CallMemberHandler(this, kHandlers, context, number, arguments,
                             "不正な関数を呼び出そうとしました。");
}

TZKError VQSArray::MemberGetLength(VQSValueServices* context, VQSElementArray* arguments) {
    // The count takes in slot 0, which no member here reads. The script's own arguments start at
    // index 1, so a call without arguments is checked as 1.
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 0)) return error;
    PushIntegerResult(context, elements_.GetCount());
    return nullptr;
}

// Asks about one slot, not about the whole array. The test is on the slot's pointer, so a stored
// Integer 0 or an empty String counts as filled.
TZKError VQSArray::MemberIsEmpty(VQSValueServices* context, VQSElementArray* arguments) {
    std::int32_t index = 0;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 0)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&index, arguments, 1, 0)) return error;
    PushIntegerResult(context, elements_.GetAt(index) == nullptr ? kQSTrue : kQSFalse);
    return nullptr;
}

// Searches forward from the start index, 0 when omitted, and pushes the index of the first match
// or -1. A negative start begins at 0, and a search value that resolves to nothing gives -1
// without a look at the elements. For the Integers 5, 7, 5, a search for 5 from index 1 gives 2.
TZKError VQSArray::MemberFind(VQSValueServices* context, VQSElementArray* arguments) {
    std::int32_t start = 0;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 3)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&start, arguments, 2, 0)) return error;
    VQSObject* value = GetRealObject(arguments->GetAt(1));
    std::int32_t found = -1;
    for (std::int32_t i = start > 0 ? start : 0; value != nullptr && i < elements_.GetCount(); ++i) {
        VQSObject* element = elements_.GetAt(i);
        if (element == nullptr) continue;
        // Elements that cannot be compared with the value are passed over.
        std::int32_t equal = 0;
        // The element is the left side, so its type decides what equality means. A null result
        // says the comparison was possible, and equal says how it came out; both are needed for a
        // match.
        if (element->Compare(context, &equal, kQSCompareEqual, value) == nullptr && equal != 0) {
            found = i;
            break;
        }
    }
    PushIntegerResult(context, found);
    return nullptr;
}

TZKError VQSArray::MemberSwap(VQSValueServices* context, VQSElementArray* arguments) {
    std::int32_t first = 0;
    std::int32_t second = 0;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 3, 0)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&first, arguments, 1, 0)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&second, arguments, 2, 0)) return error;
    elements_.Swap(first, second);  // nothing when either index lies outside
    // The same 0 is pushed whether or not anything was exchanged, so the result does not tell a
    // script about a bad index.
    PushIntegerResult(context, 0);
    return nullptr;
}

TZKError VQSArray::MemberInsert(VQSValueServices* context, VQSElementArray* arguments) {
    std::int32_t index = 0;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 3, 0)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&index, arguments, 1, 0)) return error;
    VQSObject* value = arguments->GetAt(2);
    if (value == nullptr) return "第2引数が指定されていません。";
    // A reference gives its copy (a temporary: its target's value; a variable: a new reference to
    // the same target); a plain value leaves the argument array and is inserted itself.
    const bool isReference = value->GetTypeTag() == kQSTypeReference;
    VQSObject* element = isReference ? value->Duplicate() : value;
    if (element == nullptr) return "オブジェクトを生成できませんでした。";
    // A negative index inserts at the front: -3 becomes 0.
    if (!elements_.InsertAt(index > 0 ? index : 0, element)) {
        // Only the copy made above is deleted. A plain value is still in the argument array, which
        // owns it, and deleting it here would free it twice.
        if (isReference) delete element;
        return kNoMemoryText;
    }
    // Cleared only once the insert has succeeded, because from then on the array owns the value
    // and both would otherwise delete it. A reference keeps its slot, since only its copy went in.
    if (!isReference) arguments->SetAt(2, nullptr);
    PushIntegerResult(context, 0);
    return nullptr;
}

TZKError VQSArray::MemberRemove(VQSValueServices* context, VQSElementArray* arguments) {
    std::int32_t start = 0;
    std::int32_t count = -1;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 3)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&start, arguments, 1, 0)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&count, arguments, 2, -1)) return error;
    // The start is raised to 0 before the count is derived from it. With 5 elements and start 2, a
    // count of -1 becomes 3 and slots 2 to 4 go; a start left at -1 would have given 6.
    if (start < 0) start = 0;
    // Counts below -1 remove nothing.
    if (count == -1) count = elements_.GetCount() - start;
    elements_.DeleteRange(start, count);
    PushIntegerResult(context, 0);
    return nullptr;
}

TZKError VQSArray::MemberDetach(VQSValueServices* context, VQSElementArray* arguments) {
    std::int32_t index = 0;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 0)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&index, arguments, 1, 0)) return error;
    VQSObject* element = elements_.GetAt(index);
    // The slot goes but the object is not deleted, so the pointer fetched before this line stays
    // good and ownership passes on with the push below.
    elements_.RemoveAt(index);  // nothing outside the store
    // An empty slot still has to give the call a result, so a new Reference takes the place of the
    // missing element.
    if (element == nullptr) element = context->AllocateObject(kQSTypeReference);
    context->PushObject(element);
    return nullptr;
}

TZKError VQSArray::MemberMerge(VQSValueServices* context, VQSElementArray* arguments) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 0)) return error;
    VQSObject* source = GetRealObject(arguments->GetAt(1));
    if (source == nullptr || source->GetTypeTag() != kQSTypeArray) return "引数が指定されていません。";
    // The source keeps its elements, as only copies are added. Merging an array with itself works
    // because the copies are gathered before they are moved in: 1, 2 becomes 1, 2, 1, 2.
    if (!AppendCopies(*static_cast<VQSArray*>(source))) return "オブジェクトを生成できませんでした。";
    PushIntegerResult(context, 0);
    return nullptr;
}
