// Names in expressions: storage classes, local variables, globals and data objects of the current
// image, external names and members of "this", resolved at compile time to a storage class and,
// where possible, a slot number.
#include "foundation/core/text_compare.h"
#include "script/compiler/code_writer.h"
#include "script/compiler/compiler.h"
#include "script/compiler/expression_text.h"
#include "script/compiler/token_text.h"

namespace {

// A call's kind is the storage class written before its name.
static_assert(std::int32_t{kCallMember} == kQSStorageThis &&
              std::int32_t{kCallGlobalClass} == kQSStorageGlobal &&
              std::int32_t{kCallThisMember} == kStorageAuto);

constexpr const char* kNoThisMessage = "この関数には this オブジェクトは存在しません。";
// The AUTO space exists only for the compiler: loaded as a value it always fails at run time.
constexpr const char* kAutoSpaceMessage = "AUTO 記憶クラスそのものを値として参照することはできません。";

constexpr const char16_t* kBuiltInTypeNames[] = {u"Reference", u"Array", u"Hash",
                                                 u"Integer",   u"Real",  u"String"};

// Whether a built-in name starts with the capital: FindTypeTag passes over other words at once.
constexpr bool StartsBuiltInType(char16_t capital) {
    return capital == u'R' || capital == u'A' || capital == u'H' || capital == u'I' || capital == u'S';
}
static_assert([] {
    for (const char16_t* name : kBuiltInTypeNames) {
        if (!StartsBuiltInType(name[0])) return false;
    }
    return true;
}());

}  // namespace

std::int32_t VQSCompiler::FindTypeTag(const char16_t* name) const {
    if (name == nullptr || *name == 0) return -1;
    // Most words are no type: their first unit already tells the table holds no name like them.
    if (((typeInitials_ >> InitialBit(*name)) & 1) != 0) {
        const std::int32_t tag = typeNames_.FindTag(name);
        if (tag >= 0) return tag;
    }
    const char16_t first = *name >= u'a' && *name <= u'z' ? static_cast<char16_t>(*name - 0x20) : *name;
    if (!StartsBuiltInType(first)) return -1;
    const char16_t second =
        name[1] >= u'A' && name[1] <= u'Z' ? static_cast<char16_t>(name[1] + 0x20) : name[1];
    for (std::int32_t i = 0; i < 6; ++i) {
        // The built-in names are written capital first, the rest small: two units settle most words.
        if (kBuiltInTypeNames[i][0] == first && kBuiltInTypeNames[i][1] == second &&
            CompareWideTextNoCase(name, kBuiltInTypeNames[i]) == 0)
            return i + 1;
    }
    return -1;
}

std::int32_t VQSCompiler::FindStorageClass(const VWideString& word) const {
    // The table holds the names in capitals: comparing without regard to ASCII case spares an
    // upper-case copy of every word, and the length and the first letter settle most words.
    if (word.IsEmpty()) return -1;
    const char16_t unit = word.GetData()[0];
    const char16_t first = unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
    if (((storageInitials_ >> InitialBit(first)) & 1) == 0 || word.GetLength() > longestStorageClass_)
        return -1;
    for (std::int32_t storageClass = kQSStorageStack; storageClass <= kStorageAuto; ++storageClass) {
        const VWideString* name = storageClasses_.GetTag(storageClass);
        if (name != nullptr && name->GetLength() == word.GetLength() && name->GetData()[0] == first &&
            word.CompareNoCase(name->GetData()) == 0)
            return storageClass;
    }
    return -1;
}

std::int32_t VQSCompiler::FindLocalVariable(const char16_t* name) {
    const CompilerBlock* block = controlBlocks_.GetFromTop(0);
    while (block != nullptr) {
        // Frames of the enclosing blocks, down to the function's own, lie below this one's.
        const std::int32_t number = block->FindLocalName(name);
        if (number >= 0) return block->localBase + number;
        block = block->outerScope;
    }
    return -1;
}

bool VQSCompiler::FunctionHasThis() {
    return FindLocalVariable(u"this") >= 0;
}

TZKError VQSCompiler::CompileStorageClass(VQSSourceStream* stream, std::int32_t storageClass) {
    if (storageClass == kQSStorageThis && !FunctionHasThis()) return kNoThisMessage;
    if (stream->ReadCharOf(u".") != 0) {
        const TokenText name(stream, nullptr);
        return CompileNameUse(stream, name.Get(), storageClass);
    }
    if (storageClass == kStorageAuto) return kAutoSpaceMessage;
    CodeWriter code(currentImage_);
    code.Byte(kOpLoad).Byte(storageClass).Byte(kLoadSpace);
    if (stream->ReadCharOf(u"[") == 0) return code.GetResult();
    if (TZKError error = CompileExpression(stream, 0, u"]")) return error;
    code.Byte(kOpElementIndirect);
    if (stream->ReadCharOf(u"]") == 0) return "'[' に対応する ']' が見つかりません。";
    return code.GetResult();
}

TZKError VQSCompiler::CompileNameUse(VQSSourceStream* stream, const VWideString& name,
                                     std::int32_t storageClass) {
    CodeWriter code(currentImage_);
    if (stream->ReadCharOf(u"(") != 0) {
        if (storageClass == kQSStorageStack || storageClass == kQSStorageData) {
            return "関数の呼び出しが不正な記憶クラスを伴っています。";
        }
        // A call through THIS passes the this object first.
        if (storageClass == kQSStorageThis) code.Byte(kOpLoad).Byte(kQSStorageThis).Byte(kLoadSpace);
        std::int32_t count = 0;
        if (TZKError error = CompileArgumentList(&count, stream)) return error;
        if (storageClass == kQSStorageThis) ++count;
        return code.Byte(kOpCall).Byte(storageClass).Int32(count).ConstString(name).GetResult();
    }

    // The position of the slot operand that a Load by number writes.
    const std::int32_t position = static_cast<std::int32_t>(currentImage_->GetCodeLength()) + 3;
    std::int32_t slot = -1;
    switch (storageClass) {
        case kQSStorageStack:
            slot = FindLocalVariable(name.GetText());
            break;
        case kQSStorageThis:
            if (!FunctionHasThis()) return kNoThisMessage;
            return code.Byte(kOpLoad).Byte(kQSStorageThis).Byte(kLoadName).String(name).GetResult();
        case kQSStorageGlobal:
            slot = ResolveImageSlot(VQSExecutionImage::kGlobalSpace, name, position);
            break;
        case kQSStorageData:
            slot = ResolveImageSlot(VQSExecutionImage::kDataSpace, name, position);
            break;
        default:
            slot = FindLocalVariable(name.GetText());
            if (slot >= 0) {
                // Inside a handler the exception's values are reached by name.
                const CompilerBlock* top = controlBlocks_.GetFromTop(0);
                if (top != nullptr && top->inCatch) {
                    return code.Byte(kOpLoad).Byte(kQSStorageStack).Byte(kLoadName).String(name).GetResult();
                }
                storageClass = kQSStorageStack;
                break;
            }
            slot = ResolveImageSlot(VQSExecutionImage::kGlobalSpace, name, position);
            if (slot >= 0) {
                storageClass = kQSStorageGlobal;
                break;
            }
            slot = ResolveImageSlot(VQSExecutionImage::kDataSpace, name, position);
            if (slot >= 0) {
                storageClass = kQSStorageData;
                break;
            }
            if (externalNames_.FindTag(name.GetText()) >= 0) {
                return code.Byte(kOpLoad).Byte(kQSStorageGlobal).Byte(kLoadName).String(name).GetResult();
            }
            if (FunctionHasThis()) {
                const VString warning =
                    ComposeNameText("定義されていない変数名 '", name,
                                    "' が指定されていますが、動的に名前を解決します。this "
                                    "オブジェクトのメンバであれば明示してください。");
                if (TZKError stop =
                        ReportWarning(warning.GetText(), sourceFileName_.GetText(), currentLine_)) {
                    return stop;
                }
                return code.Byte(kOpLoad).Byte(kQSStorageThis).Byte(kLoadName).String(name).GetResult();
            }
            break;
    }
    if (slot < 0)
        return ComposeMessage(ComposeNameText("定義されていない変数名 '", name, "' が指定されています。"));
    return code.Byte(kOpLoad).Byte(storageClass).Byte(kLoadSlot).Int32(slot).GetResult();
}

std::int32_t VQSCompiler::FindSpaceName(VQSExecutionImage* image, std::int32_t space, const char16_t* name) {
    const VQSGlobal& names =
        space == VQSExecutionImage::kGlobalSpace ? image->GetDeclaredGlobals() : image->GetDataObjects();
    SpaceNameIndex* indexes = image == targetImage_         ? targetSpaces_
                              : image == &initializerImage_ ? initializerSpaces_
                                                            : nullptr;
    if (indexes == nullptr) return names.GetNames().FindTag(name);
    return indexes[space].Find(names.GetNames(), name);
}

std::int32_t VQSCompiler::ResolveImageSlot(std::int32_t space, const VWideString& name,
                                           std::int32_t position) {
    const auto imageSpace = static_cast<VQSExecutionImage::Space>(space);
    const std::int32_t number = FindSpaceName(currentImage_, space, name.GetText());
    if (number >= 0) {
        currentImage_->AddResolvedReference(imageSpace, position);
        return number;
    }
    // A name declared elsewhere is bound when the images are linked.
    return currentImage_->AddUnresolvedReference(imageSpace, name.GetText(), position) ? 0 : -1;
}
