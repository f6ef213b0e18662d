// Function and structure definitions: entry points in the target image's function table. A
// structure's body is its constructor "S::S"; member functions and operator overloads of a type T
// are functions named "T::m". While a definition is open, code goes to the target image.
#include <memory>
#include <optional>

#include "script/compiler/code_writer.h"
#include "script/compiler/compiler.h"
#include "script/compiler/expression_text.h"
#include "script/compiler/token_text.h"
#include "script/runtime/image/image_tables.h"

namespace {

constexpr const char* kBadFunctionNameMessage = "関数名に不正な文字が使用されています。";

// CompileStructure passes the same name twice to get the constructor: "S" and "S" give "S::S".
VWideString MemberName(const VWideString& type, const VWideString& member) {
    return type.ConcatText(u"::").Concat(member);
}

// A function that runs off its end (or a constructor) returns the Integer 0; a constructor's
// return carries no value.
TZKError EmitFallThroughReturn(VQSExecutionImage* image, std::int32_t mode) {
    // The mode is 1 from CompileEndStruct and 0 from CompileEndFunc.
    return CodeWriter(image)
        .Byte(kOpLoad)
        .Byte(kQSStorageImmediate)
        .Byte(kLoadInteger)
        .Int32(0)
        .Byte(kOpReturn)
        .Byte(mode)
        .GetResult();
}

}  // namespace

// Links the block to the one below it and pushes it. The links are worked out from the state of
// the stack at this moment, so the kind must be set beforehand. On false the block is not on the
// stack and still belongs to the caller; currentBlockKind_ is left for the caller to set.
bool VQSCompiler::AddControlBlock(CompilerBlock* block) {
    CompilerBlock* below = controlBlocks_.GetFromTop(0);
    const bool definition = block->kind == kStatementStructure || block->kind == kStatementFunction;
    if (below != nullptr && block->kind != kStatementFunction) {
        // A search for a local passes over blocks without locals and ends at the function's block.
        const bool searched = below->localNames.GetCount() > 0 || below->kind == kStatementFunction;
        block->outerScope = searched ? below : below->outerScope;
        // Slots continue after those of the block below: a base of 2 with 3 locals gives 5 here,
        // so FindLocalVariable answers 6 for this block's local number 1. The base is not updated
        // if the lower block gains locals later.
        block->localBase = below->localBase + below->localNames.GetCount();
    }
    // Both flags are inherited, so the top block alone answers for the whole nest: PopControlBlock
    // picks the image by inDefinition, and CompileNameUse picks access by name by inCatch.
    block->inDefinition = definition || (below != nullptr && below->inDefinition);
    block->inCatch = block->kind == kStatementCatch || (below != nullptr && below->inCatch);
    return controlBlocks_.Add(block) >= 0;
}

// Hands out a block that the caller owns until AddControlBlock succeeds. A spare was reset when
// PopControlBlock stored it, so only its kind is set here; taking the last spare leaves the others
// in place.
CompilerBlock* VQSCompiler::NewControlBlock(std::int32_t kind) {
    const std::int32_t spares = spareBlocks_.GetCount();
    if (spares == 0) return new CompilerBlock(kind);
    CompilerBlock* block = spareBlocks_.GetAt(spares - 1);
    spareBlocks_.RemoveAt(spares - 1);
    block->kind = kind;
    return block;
}

// Closes the innermost block and brings currentBlockKind_ and currentImage_ back in line with the
// one beneath. At least one block must be open. Pointers to the popped block or its labels must
// not be used afterwards, since it is emptied and kept for reuse, or deleted if the spare list
// cannot take it.
void VQSCompiler::PopControlBlock() {
    const std::int32_t last = controlBlocks_.GetCount() - 1;
    CompilerBlock* popped = controlBlocks_.GetAt(last);
    controlBlocks_.RemoveAt(last);
    if (popped != nullptr) {
        // Its locals, labels and prototypes go now, as when a block was deleted here.
        popped->Reset();
        if (spareBlocks_.Add(popped) < 0) delete popped;
    }
    const CompilerBlock* top = controlBlocks_.GetFromTop(0);
    // With no block left the kind is -1, and code goes to the initializer image again.
    currentBlockKind_ = top != nullptr ? top->kind : -1;
    // A definition that a refused nested one sat in keeps receiving its own code.
    currentImage_ = top != nullptr && top->inDefinition ? targetImage_ : &initializerImage_;
}

TZKError VQSCompiler::CompileStructure(VQSSourceStream* statement) {
    std::int32_t kind = kTokenNone;
    const VWideString name = statement->GetToken(&kind);
    if (kind != kTokenWord) return "構造体名に不正な文字が使用されています。";

    currentImage_ = targetImage_;
    const VWideString constructor = MemberName(name, name);
    if (targetImage_->FindFunction(constructor.GetText()) != nullptr) {
        return ComposeMessage(ComposeNameText("構造体 '", name, "' は既に定義されています。"));
    }
    // The entry point is the code length before anything is written, so it falls exactly on the
    // Enter instruction that follows.
    if (TZKError error = targetImage_->AddFunction(
            constructor.GetText(), static_cast<std::int32_t>(targetImage_->GetCodeLength()))) {
        return error;
    }
    if (TZKError error = AddTypeName(name)) return error;

    CodeWriter code(currentImage_);
    code.Byte(kOpEnter).String(constructor).Int32(1).Byte(kQSTypeReference).String(VWideString(u"this"));
    const VWideString token = statement->GetToken(nullptr);
    if (!token.IsEmpty()) {
        // The derivation is optional: an empty token means the statement ended after the name.
        if (token.Compare(u":") != 0) return "構造体の派生構文に誤りがあります。";
        const VWideString parent = statement->GetToken(nullptr);
        const std::int32_t tag = FindTypeTag(parent.GetText());
        if (tag < 0) return ComposeMessage(ComposeNameText("'", parent, "' は宣言されていない構造体です。"));
        // Every object of the type holds an object of the parent type as its member "parent".
        code.Byte(kOpNew).Byte(kQSStorageThis);
        // A tag below 8 goes out as the type byte itself, while a structure is written as the
        // object type followed by its name. For a built-in name not found in the type-name table,
        // FindTypeTag answers 1 to 6, so "Array" is written as the single byte 2.
        if (tag < kFirstStructureTag) {
            code.Byte(tag);
        } else {
            code.Byte(kQSTypeObject).String(parent);
        }
        code.String(VWideString(u"parent"));
    }
    if (TZKError error = code.GetResult()) return error;

    // The pointer owns the block through the early returns below and gives it up only once the
    // control stack holds it.
    std::unique_ptr<CompilerBlock> block(NewControlBlock(kStatementStructure));
    if (block == nullptr || !block->name.Assign(name)) return kNoMemoryMessage;
    // "this" becomes local number 0, matching the one argument that Enter declares; it is also
    // what FunctionHasThis looks for while the body is compiled.
    if (TZKError error = AppendLocal(block.get(), MakePrototype(kQSTypeReference), VWideString(u"this")))
        return error;
    if (!AddControlBlock(block.get())) return kNoMemoryMessage;
    block.release();
    currentBlockKind_ = kStatementStructure;
    // Nesting is reported only after the block is pushed, so the matching EndStruct still finds
    // its opener and closes this block rather than the surrounding one.
    if (controlBlocks_.GetCount() >= 2) return "Structure 構文が他の制御ブロックの中に記述されています。";
    return nullptr;
}

TZKError VQSCompiler::CompileEndStruct(VQSSourceStream* statement) {
    if (currentBlockKind_ != kStatementStructure) return "EndStruct 文が Structure 文と対応していません。";
    const VWideString name = statement->GetToken(nullptr);
    // The name after EndStruct may be left out. The block carries the plain structure name, not
    // the constructor's "S::S".
    if (!name.IsEmpty() && name.Compare(controlBlocks_.GetFromTop(0)->name.GetText()) != 0) {
        return "EndStruct 文の構造体名が Structure 文と一致していません。";
    }
    // The error is held back so that the block is popped even when writing the return fails.
    const TZKError error = EmitFallThroughReturn(currentImage_, 1);
    PopControlBlock();
    return error;
}

// Compiles the head of a function: reads the name and parameters, records the entry point, opens
// the block and writes Enter. The types and names lists run in parallel, so both must receive
// their entries in the same order.
TZKError VQSCompiler::CompileFunction(VQSSourceStream* statement) {
    std::int32_t kind = kTokenNone;
    VWideString name = statement->GetToken(&kind);
    if (kind != kTokenWord) return kBadFunctionNameMessage;

    VPtrArray types;
    VWideStringArray names;
    std::optional<TokenText> token(std::in_place, statement, nullptr);
    if (token->Get().Compare(u"::") == 0) {
        // The type must already be known, so a structure has to be declared before its member
        // functions.
        if (FindTypeTag(name.GetText()) < 0)
            return "宣言されていない構造体のメンバ関数を定義しようとしています。";
        const VWideString member = statement->GetToken(&kind);
        if (kind != kTokenWord) return kBadFunctionNameMessage;
        name = MemberName(name, member);
        // A member function receives its object first, as "this".
        if (!names.AddCopy(VWideString(u"this"))) return kNoMemoryMessage;
        if (!AddListNumber(types, kQSTypeReference)) return kNoMemoryMessage;
        token.emplace(statement, nullptr);
    }
    if (token->Get().Compare(u"(") != 0) return "関数の引数が指定されていません。";
    VPtrArray parameterTypes;
    VWideStringArray parameterNames;
    if (TZKError error = ParseParameterList(statement, &parameterTypes, &parameterNames)) return error;
    // The parsed parameters go behind whatever is there, which keeps "this" at index 0: T::m(a, b)
    // ends up with this, a, b and an argument count of 3.
    if (!types.MoveRange(parameterTypes, 0, parameterTypes.GetCount(), types.GetCount()) ||
        !names.MoveRange(parameterNames, 0, parameterNames.GetCount(), names.GetCount())) {
        return kNoMemoryMessage;
    }

    currentImage_ = targetImage_;
    if (targetImage_->FindFunction(name.GetText()) != nullptr) {
        return ComposeMessage(ComposeNameText("関数 '", name, "' は既に定義されています。"));
    }
    if (TZKError error = targetImage_->AddFunction(
            name.GetText(), static_cast<std::int32_t>(targetImage_->GetCodeLength()))) {
        return error;
    }

    auto* block = NewControlBlock(kStatementFunction);
    if (block == nullptr || !block->name.Assign(name) || !AddControlBlock(block)) {
        // The block never reached the control stack on any of these failures, so it is freed here;
        // deleting null does nothing.
        delete block;
        return kNoMemoryMessage;
    }
    block->argumentCount = types.GetCount();
    currentBlockKind_ = kStatementFunction;

    CodeWriter code(currentImage_);
    code.Byte(kOpEnter).String(name).Int32(block->argumentCount);
    if (TZKError error = code.GetResult()) return error;
    if (TZKError error = DeclareParameters(block, types, names)) return error;
    if (controlBlocks_.GetCount() > 1) return "Function 構文が他の制御ブロックの中に記述されています。";
    return nullptr;
}

TZKError VQSCompiler::CompileEndFunc(VQSSourceStream* statement) {
    // The last label's frame goes with the function's own: its return leaves them all.
    if (currentBlockKind_ == kStatementLabel) PopControlBlock();
    if (currentBlockKind_ != kStatementFunction) return "EndFunc 文が Function 文と対応していません。";
    CompilerBlock* function = controlBlocks_.GetFromTop(0);

    VWideString name = statement->GetToken(nullptr);
    if (!name.IsEmpty()) {
        // A member function is closed by its full name, joined here just as CompileFunction joined
        // it, so "EndFunc T::m" matches and "EndFunc m" does not.
        if (statement->ReadIfToken(u"::")) name = MemberName(name, statement->GetToken(nullptr));
        if (name.Compare(function->name.GetText()) != 0) {
            return "EndFunc 文の関数名が Function 文と一致していません。";
        }
    }

    // Jumps may be written before their label is placed, so their operands are filled in here,
    // once all the labels of the function are known. A target still below 0 marks a label that was
    // used but never placed. This has to come before PopControlBlock, which clears the labels.
    for (std::int32_t i = 0; i < function->labels.GetCount(); ++i) {
        const VQSTagEntry* entry = function->labels.GetAt(i);
        auto* label = static_cast<LabelRecord*>(entry->GetValue());
        if (label == nullptr || label->target < 0) {
            return ComposeMessage(
                ComposeNameText("ラベル '", entry->GetTag(), "' は定義されていないラベルです。"));
        }
        if (TZKError error = PatchFixups(&label->fixups, label->target)) return error;
    }

    const TZKError error = EmitFallThroughReturn(currentImage_, 0);
    PopControlBlock();
    return error;
}
