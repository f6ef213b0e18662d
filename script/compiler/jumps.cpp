// Jump, label and exception statements: Return, Goto and Label inside functions, and the try
// frames of Try, Catch and EndTry with Throw. Jumps to labels are bound when the function ends.
#include "script/compiler/code_writer.h"
#include "script/compiler/compiler.h"
#include "script/compiler/expression_text.h"
#include "script/compiler/token_text.h"
#include "script/runtime/image/image_tables.h"

namespace {

// The type operand of New and of a parameter record: a structure writes its type's name.
void EmitPrototypeType(CodeWriter& code, const VQSObject* prototype) {
    if (prototype->GetTypeTag() == kQSTypeObject) {
        code.Byte(kQSTypeObject).String(VWideString(prototype->GetTypeName()));
    } else {
        code.Byte(prototype->GetTypeTag());
    }
}

}  // namespace

// The optional word LEAVE only selects the mode byte. The value is loaded first either way and
// kOpReturn follows it, so a value has been loaded whichever form the statement takes.
TZKError VQSCompiler::CompileReturn(VQSSourceStream* statement) {
    if (FindEnclosingBlock(kStatementFunction, kStatementFunction, nullptr) == nullptr) {
        return "Return 文に対応する Function 文が見つかりません。";
    }
    std::int32_t mode = kReturnValue;
    const std::uint32_t position = statement->GetPosition();
    std::int32_t kind = kTokenNone;
    // Only a token of the word kind counts as the modifier. Anything else already belongs to the
    // expression, so the stream goes back to the saved position before the expression is compiled.
    if (TokenText(statement, &kind).Get().CompareNoCase(u"LEAVE") == 0 && kind == kTokenWord) {
        mode = kReturnLeaving;
    } else {
        statement->SetPosition(position);
    }

    CodeWriter code(currentImage_);
    // A non-zero result means that nothing but space is left: a bare Return loads the integer 0 as
    // its value.
    if (statement->SkipSpace() != 0) {
        code.Byte(kOpLoad).Byte(kQSStorageImmediate).Byte(kLoadInteger).Int32(0);
    } else if (TZKError error = CompileExpression(statement, 0, nullptr)) {
        return error;
    }
    return code.Byte(kOpReturn).Byte(mode).GetResult();
}

// Leaves the frames between the statement and its landing place, then emits a jump whose target is
// still open. Label and Goto share one record per name, created by whichever comes first, so jumps
// forward and backward take the same path.
TZKError VQSCompiler::CompileGoto(VQSSourceStream* statement) {
    std::int32_t labelDepth = 0;
    std::int32_t functionDepth = 0;
    CompilerBlock* label = FindEnclosingBlock(kStatementLabel, kStatementLabel, &labelDepth);
    CompilerBlock* function = FindEnclosingBlock(kStatementFunction, kStatementFunction, &functionDepth);
    if (function == nullptr) return "Goto 文は Function ブロック内でしか使用できません。";

    CompilerBlock* scope = label != nullptr ? label : function;
    // Depths count outward from the innermost block. Inside a label its own frame is left too,
    // because the landing place is an Enter that opens a new one. Without a label the function's
    // frame must stay: with the function at depth 2 the count is taken for depth 1, the outermost
    // block within it, and directly in the function there is nothing to leave.
    const std::int32_t frames = label != nullptr
                                    ? CountFramesToLeave(labelDepth, true)
                                    : (functionDepth > 0 ? CountFramesToLeave(functionDepth - 1, true) : 0);

    const VWideString name = statement->GetToken(nullptr);
    // Records belong to the function even when the Goto stands inside a label, so that every label
    // of the function can be reached by name.
    auto* record = static_cast<LabelRecord*>(function->labels.FindValue(name.GetText()));
    if (record == nullptr) {
        record = new LabelRecord;
        if (record == nullptr || function->labels.InsertSorted(name.GetText(), record) < 0)
            return kNoMemoryMessage;
    }
    // A local declared later in the scope would not exist where the jump lands.
    scope->gotoFlag = true;

    // The leaves must precede the jump; placed after it, they would be passed over and the frames
    // would stay open.
    if (TZKError error = EmitLeaves(frames)) return error;
    std::int32_t operand = 0;
    if (TZKError error = EmitJump(-1, 0, &operand)) return error;
    return AddListNumber(record->fixups, operand) ? nullptr : kNoMemoryMessage;
}

// Gives a public label a function entry of its own: an Enter that rebuilds the parameters and the
// locals declared so far, then runs straight into the label's code. Code arriving from above jumps
// over this prologue, since its frame already exists.
TZKError VQSCompiler::EmitLabelEntry(const CompilerBlock& function, const VWideString& entryName) {
    std::int32_t skip = 0;
    if (TZKError error = EmitJump(-1, 0, &skip)) return error;
    // Registered after the jump is written, so the entry's offset is that of its Enter and not of
    // the jump.
    if (TZKError error = currentImage_->AddFunction(
            entryName.GetText(), static_cast<std::int32_t>(currentImage_->GetCodeLength()))) {
        return error;
    }

    CodeWriter code(currentImage_);
    code.Byte(kOpEnter).String(entryName).Int32(function.argumentCount);
    const std::int32_t count = function.localPrototypes.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const VQSObject* prototype = function.localPrototypes.GetAt(i);
        const VWideString* name = function.localNames.GetTag(i);
        if (prototype == nullptr || name == nullptr) return "コンパイラの内部エラー。";
        // Parameters come first in the lists, and their descriptors must directly follow the Enter
        // that announces their number. With 2 arguments and 5 entries, 0 and 1 become descriptors
        // and 2 to 4 become New instructions.
        if (i < function.argumentCount) {
            EmitPrototypeType(code, prototype);
            code.String(*name);
            continue;
        }
        // The function's own locals, with the initial values their declarations gave them.
        code.Byte(kOpNew).Byte(kQSStorageStack);
        EmitPrototypeType(code, prototype);
        code.String(*name);
        const std::int32_t tag = prototype->GetTypeTag();
        // Only integers, reals and strings have a constant to load and assign; a local of another
        // type is left as New creates it.
        if (tag == kQSTypeInteger || tag == kQSTypeReal || tag == kQSTypeString) {
            if (TZKError error = EmitConstantLoad(code, prototype)) return error;
            code.Byte(kOpStore).Byte(kQSStoreAssign);
        }
    }
    if (TZKError error = code.GetResult()) return error;
    // The skip lands at the end of the prologue, the same offset that CompileLabel then records as
    // the label's target.
    return PatchJump(skip, static_cast<std::int32_t>(currentImage_->GetCodeLength()));
}

// A label opens a block with its own frame that lasts until the next label or the end of the
// enclosing block, so labels follow one another and do not nest.
TZKError VQSCompiler::CompileLabel(VQSSourceStream* statement) {
    CompilerBlock* function = FindEnclosingBlock(kStatementFunction, kStatementFunction, nullptr);
    if (function == nullptr) return "Label 文は Function ブロック内でしか使用できません。";
    // Inside a loop, condition or try block a label is refused; a jump to it would arrive without
    // the frames of that block.
    if (currentBlockKind_ != kStatementFunction && currentBlockKind_ != kStatementLabel) {
        return "Label 文が制御ブロックの中に記述されています。";
    }

    std::int32_t kind = kTokenNone;
    VWideString name = statement->GetToken(&kind);
    bool isPublic = false;
    if (kind == kTokenWord && name.CompareNoCase(u"Public") == 0) {
        isPublic = true;
        name = statement->GetToken(&kind);
    } else if (kind == kTokenWord && name.CompareNoCase(u"Private") == 0) {
        name = statement->GetToken(&kind);
    }
    if (kind != kTokenWord) return "ラベル名に不正な文字が使用されています。";

    // This leave serves code that runs on from the previous label. It has to come before the new
    // target is taken: a Goto has already left its frames and must land beyond it.
    if (currentBlockKind_ == kStatementLabel) {
        PopControlBlock();
        if (TZKError error = EmitLeaves(1)) return error;  // the previous label's frame
    }
    if (isPublic) {
        // A public label Retry in the function Main is entered as "Retry@Main".
        const VWideString entryName = name.ConcatText(u"@").Concat(function->name);
        if (TZKError error = EmitLabelEntry(*function, entryName)) return error;
    }

    auto* record = static_cast<LabelRecord*>(function->labels.FindValue(name.GetText()));
    // A record alone does not mean a duplicate, since an earlier Goto may have made it; only a
    // target of 0 or more shows that the label was placed.
    if (record != nullptr && record->target >= 0) {
        return ComposeMessage(ComposeNameText("ラベル '", name, "' は既に定義されています。"));
    }
    if (record == nullptr) {
        record = new LabelRecord;
        if (record == nullptr || function->labels.InsertSorted(name.GetText(), record) < 0)
            return kNoMemoryMessage;
    }
    // Taken before EmitEnter, so that arriving by jump and running on from above both open the
    // label's frame.
    record->target = static_cast<std::int32_t>(currentImage_->GetCodeLength());

    CompilerBlock* block = PushControlBlock(kStatementLabel, false);
    if (block == nullptr) return kNoMemoryMessage;
    block->name = name;
    block->anchor = record->target;
    return EmitEnter(u"");
}

TZKError VQSCompiler::CompileTry(VQSSourceStream*) {
    if (currentBlockKind_ == kStatementData) return "Try 文は Data ブロックの中では記述できません。";
    CompilerBlock* block = PushControlBlock(kStatementTry, false);
    if (block == nullptr) return kNoMemoryMessage;
    block->anchor = static_cast<std::int32_t>(currentImage_->GetCodeLength());
    CodeWriter code(currentImage_);
    code.Byte(kOpEnter).String(VWideString(u"@TRY")).Int32(kEnterTry).Byte(kEnterTryExtension);
    // The offset of the four-byte operand itself, noted just before its zero is written;
    // CompileCatch fills in where the handler starts.
    const auto handler = static_cast<std::int32_t>(currentImage_->GetCodeLength());
    if (TZKError error = code.Int32(0).GetResult()) return error;
    return AddListNumber(block->fixups, handler) ? nullptr : kNoMemoryMessage;
}

// Closes the protected code and opens the handler. The try block stays on the stack beneath the
// catch block, and CompileEndTry takes off both.
TZKError VQSCompiler::CompileCatch(VQSSourceStream* statement) {
    if (currentBlockKind_ != kStatementTry) return "Catch 文に対応する Try 文がありません。";
    CompilerBlock* tryBlock = controlBlocks_.GetFromTop(0);

    // The protected code ends by passing over the handler, which starts right after this jump.
    std::int32_t passOver = 0;
    if (TZKError error = EmitJump(-1, 0, &passOver)) return error;
    if (TZKError error =
            PatchFixups(&tryBlock->fixups, static_cast<std::int32_t>(currentImage_->GetCodeLength()))) {
        return error;
    }
    // Added only after the patch above, which would otherwise bind this jump to the handler it has
    // to pass over.
    if (!AddListNumber(tryBlock->fixups, passOver)) return kNoMemoryMessage;

    if (statement->ReadCharOf(u"(") == 0) return "Catch 文に引数リストが指定されていません。";
    VPtrArray types;
    VWideStringArray names;
    if (TZKError error = ParseParameterList(statement, &types, &names)) return error;

    CompilerBlock* block = PushControlBlock(kStatementCatch, false);
    if (block == nullptr) return kNoMemoryMessage;
    block->anchor = static_cast<std::int32_t>(currentImage_->GetCodeLength());
    CodeWriter code(currentImage_);
    // The count must match the descriptors that DeclareParameters writes next. The catch block is
    // already pushed, so the parameters become its locals.
    code.Byte(kOpEnter).String(VWideString(u"@CATCH")).Int32(types.GetCount());
    if (TZKError error = code.GetResult()) return error;
    return DeclareParameters(block, types, names);
}

TZKError VQSCompiler::CompileEndTry(VQSSourceStream*) {
    if (currentBlockKind_ != kStatementCatch) return "EndTry 文に対応する Catch 文がありません。";
    if (TZKError error = EmitLeaves(1)) return error;  // the catch frame
    PopControlBlock();
    if (currentBlockKind_ != kStatementTry) return "EndTry 文に対応する Try 文がありません。";
    CompilerBlock* tryBlock = controlBlocks_.GetFromTop(0);
    // Bound between the two leaves: protected code that ended normally has no catch frame to
    // leave, but shares the leave of the try frame with the handler.
    if (TZKError error =
            PatchFixups(&tryBlock->fixups, static_cast<std::int32_t>(currentImage_->GetCodeLength()))) {
        return error;
    }
    // The error is held back so that the try block is popped even when the leave fails.
    const TZKError error = EmitLeaves(1);  // the try frame
    PopControlBlock();
    return error;
}

// Compiles the arguments first, then calls "@CATCH", the name that a handler's Enter carries, with
// their number, and ends with a return in throw mode.
TZKError VQSCompiler::CompileThrow(VQSSourceStream* statement) {
    if (statement->ReadCharOf(u"(") == 0) return "Throw 文に引数が指定されています";
    std::int32_t count = 0;
    if (TZKError error = CompileArgumentList(&count, statement)) return error;
    return CodeWriter(currentImage_)
        .Byte(kOpCall)
        .Byte(kCallGlobal)
        .Int32(count)
        .String(VWideString(u"@CATCH"))
        .Byte(kOpReturn)
        .Byte(kReturnThrow)
        .GetResult();
}
