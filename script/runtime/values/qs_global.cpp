/*
 * Keeps named variables as an Array with a parallel list of names, where tag i in names_ belongs
 * to element i. AddVariable, RemoveAll, Duplicate, Save and Load handle both lists so that the
 * positions keep matching. GetElementIndex turns a name into the slot number by which an element
 * is reached. The inherited Array methods that add or remove slots know nothing of the names, so
 * code using them here has to keep the two lists in step. Assignment, operators and comparison are
 * answered with an error text.
 */
#include "script/runtime/values/qs_global.h"

#include "foundation/core/text_compare.h"
#include "script/runtime/values/qs_container_dump.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qs_string.h"

namespace {

constexpr const char* kUndefinedFunction = "定義されていない関数の呼び出しです。";
constexpr std::int32_t kMemberGetLength = 0;
constexpr std::int32_t kMemberGetTagName = 1;

// A copy of the name for a name list (null stays null); false when memory runs out.
bool CopyName(const VWideString* name, VWideString** copy) {
    *copy = name != nullptr ? new VWideString(*name) : nullptr;
    // A null copy means failure only when there was a name to copy.
    return name == nullptr || *copy != nullptr;
}

}  // namespace

VQSGlobal::VQSGlobal() {
    // Undoes the pooling that the Array constructor switched on. No type tag is set here, so the
    // one given by the base stays in force.
    SetPoolable(false);
}

VQSGlobal::~VQSGlobal() {
    // The elements are not touched here; they go afterwards with the base's own element store.
    names_.RemoveAll();
}

const char16_t* VQSGlobal::GetTypeName() const {
    return u"Global";
}

VQSObject* VQSGlobal::Duplicate() {
    auto* copy = new VQSGlobal();
    if (copy == nullptr) return nullptr;
    bool ok = copy->AppendCopies(*this);
    // Names follow in slot order, and a slot without a name gets a null tag, so later names do not
    // slip to the wrong element. The first failure discards the whole copy.
    for (std::int32_t i = 0; i < names_.GetCount() && ok; ++i) {
        VWideString* name = nullptr;
        ok = CopyName(names_.GetTag(i), &name) && copy->names_.AddTag(name) >= 0;
    }
    if (!ok) {
        delete copy;
        return nullptr;
    }
    return copy;
}

TZKError VQSGlobal::Assign(VQSValueServices*, VQSObject*) {
    return "定義されていない代入操作です。";
}

TZKError VQSGlobal::UnaryOperate(VQSValueServices*, std::int32_t) {
    return "定義されていない単項演算子です。";
}

TZKError VQSGlobal::BinaryOperate(VQSValueServices*, std::int32_t, VQSObject*) {
    return "定義されていない演算操作です。";
}

TZKError VQSGlobal::Compare(VQSValueServices*, std::int32_t*, std::int32_t, VQSObject*) {
    return "定義されていない比較操作です。";
}

TZKError VQSGlobal::GetElementIndex(std::int32_t* index, VQSObject* indexObject) {
    // A missing index object is given the plain object type and so ends in the type error below.
    // References are not followed here, so the index must already be an Integer or a String.
    const std::int32_t type = indexObject != nullptr ? indexObject->GetTypeTag() : kQSTypeObject;
    if (type == kQSTypeInteger) {
        *index = static_cast<std::int32_t>(static_cast<VQSInteger*>(indexObject)->GetValue());
        return nullptr;
    }
    if (type != kQSTypeString) return "定義されていないグローバル空間への要素参照です。";
    const std::int32_t number = names_.FindTag(static_cast<VQSString*>(indexObject)->GetText().GetText());
    // An unknown name is an error here; the lookup does not create a variable.
    if (number < 0) return "指標が範囲外です。";
    *index = number;
    return nullptr;
}

// The space has no member-name table: its two members are told apart by exact comparison.
TZKError VQSGlobal::GetMemberFunctionIndex(VQSValueServices*, std::int32_t* number, const char16_t* name) {
    if (CompareWideText(name, u"GetLength") == 0) {
        *number = kMemberGetLength;
    } else if (CompareWideText(name, u"GetTagName") == 0) {
        *number = kMemberGetTagName;
    } else {
        *number = -1;
        // The -1 set with this error matches neither member in CallMemberFunction.
        return kUndefinedFunction;
    }
    return nullptr;
}

TZKError VQSGlobal::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                       VQSElementArray* arguments) {
    if (number == kMemberGetLength) return MemberGetLength(context, arguments);
    if (number == kMemberGetTagName) return MemberGetTagName(context, arguments);
    // The Array's other members are not reachable by number: 2, which is Find for an Array, ends
    // here.
    return kUndefinedFunction;
}

TZKError VQSGlobal::MemberGetTagName(VQSValueServices* context, VQSElementArray* arguments) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 0)) return error;
    std::int32_t index = 0;
    if (TZKError error = VQSValueServices::GetArgInteger(&index, arguments, 1, 0)) return error;
    const VWideString* name = names_.GetTag(index);
    // A null tag gives an empty string and no error, so a script cannot tell a nameless variable
    // from one named with empty text.
    PushStringResult(context, name != nullptr ? name->GetText() : u"");
    return nullptr;
}

// On failure the caller keeps the value.
TZKError VQSGlobal::AddVariable(const char16_t* name, VQSObject* value) {
    // A null name is allowed and is stored as a null tag. Names already present are not looked
    // for, so adding the same name twice makes two slots.
    VWideString* copy = nullptr;
    if (name != nullptr && (copy = new VWideString(name)) == nullptr) return kNoMemoryText;
    if (GetElements().Add(value) < 0) {
        delete copy;
        return kNoMemoryText;
    }
    if (names_.AddTag(copy) < 0) {
        // The value just added is in the last slot. Taking that slot out without deleting the
        // value brings both lists back to the same length and leaves the value with the caller.
        GetElements().RemoveAt(GetCount() - 1);
        return kNoMemoryText;
    }
    return nullptr;
}

void VQSGlobal::RemoveAll() {
    RemoveAllElements();
    names_.RemoveAll();
}

TZKError VQSGlobal::Save(TZKFileObject* file, VQSValueServices* context) {
    // The names go ahead of the element record, and Load reads them in that order.
    if (names_.Write(file) != 0) return "オブジェクトの保存に失敗しました。";
    return VQSArray::Save(file, context);
}

// The names are appended to those there; callers empty the space first.
TZKError VQSGlobal::Load(TZKFileObject* file, VQSValueServices* context) {
    // The element load empties the old elements itself, but nothing here clears the names. With 2
    // old names left, the first loaded element would sit beside an old name and each loaded name
    // would be 2 places off.
    if (!ReadWholeNameList(file, &names_)) return "配列オブジェクトの読み込みに失敗しました。";
    return VQSArray::Load(file, context);
}

std::int32_t VQSGlobal::DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) {
    const std::int32_t count = GetCount();
    WriteDumpCount(buffer, count);
    for (std::int32_t i = 0; i < count; ++i) {
        // Empty slots get a line too, unlike in the Array's dump, and the last line also has a
        // line end. A nested result other than 0 stops the dump.
        if (std::int32_t result = DumpElementLine(buffer, depth, i, names_.GetTag(i), " = ",
                                                  GetElements().GetAt(i), true, context)) {
            return result;
        }
    }
    return 0;
}

VQSGlobal* VQSGlobalCast(VQSObject* object) {
    // Goes by the class and not by the type tag, which the constructor does not set for this
    // class.
    return TZKDynamicCast<VQSGlobal>(object, "VQSGlobal");
}
