// Macro definitions: "@Macro" opens the recording of a macro function, a pattern macro or a plain
// macro, "@EndMacro" makes the record, "@ExitMacro" leaves a macro call (or an "@For" pass) and
// "@UndefMacro" forgets a macro.
#include <memory>

#include "foundation/format/format_node.h"
#include "foundation/text/text_escapes.h"
#include "script/compiler/compiler.h"
#include "script/compiler/expression_text.h"

// The caller has already read the opening parenthesis. Names are appended in source order. After
// an error the names read so far stay in the array, and DirectiveMacro drops them together with
// its unfinished block.
TZKError VQSCompiler::ReadMacroParameters(VQSSourceStream* statement, VWideStringArray* names) {
    constexpr const char* kUnclosed = "マクロ関数の引数が丸括弧で閉じられていません。";
    return ReadBracketedList(statement, u')', kUnclosed, [&]() -> TZKError {
        if (statement->SkipSpace() != 0) return kUnclosed;
        std::int32_t kind = kTokenNone;
        const VWideString name = statement->GetToken(&kind);
        if (kind != kTokenWord) return "マクロ関数の引数名が不正です。";
        return names->AddCopy(name) ? nullptr : kNoMemoryMessage;
    });
}

// Opens the recording only: the name, the form and the pattern or parameters go into a block on
// the directive stack, and DirectiveEndMacro later turns that block into the macro record.
TZKError VQSCompiler::DirectiveMacro(VQSSourceStream* statement) {
    std::int32_t kind = kTokenNone;
    const VWideString name = statement->GetToken(&kind);
    if (kind != kTokenWord) return "マクロ名が不正です。";
    // Duplicates are refused here, before any line is recorded. A macro must be forgotten with
    // "@UndefMacro" before its name can be defined again.
    if (macros_.FindValue(name.GetText()) != nullptr) {
        return ComposeNameMessage("マクロ '", name, "' はすでに定義されています。");
    }
    std::unique_ptr<DirectiveBlock> block(new DirectiveBlock(kDirectiveMacro, currentLine_));
    if (block == nullptr) return kNoMemoryMessage;
    block->name = name;

    statement->SkipSpace();
    // The first character after the name selects the form: a quotation mark starts a quoted
    // pattern, a parenthesis a parameter list and a colon an unquoted pattern. With nothing there
    // it is a plain macro.
    const char16_t form = statement->PeekChar();
    if (form == u'"' || form == u'\'') {
        statement->ReadChar();
        const std::uint32_t start = statement->GetPosition();
        statement->SkipToChar(form);
        block->pattern = statement->Middle(static_cast<std::int32_t>(start),
                                           static_cast<std::int32_t>(statement->GetPosition() - start));
        statement->ReadChar();  // the closing mark
        // Escapes are decoded in the quoted form alone; the colon form keeps its text as written.
        if (DecodeEscapeSequences(block->pattern) != nullptr) return kNoMemoryMessage;
    } else if (form == u'(') {
        statement->ReadChar();
        const TZKError error = ReadMacroParameters(statement, &block->parameters);
        if (error != nullptr) return error;
        block->functionCall = true;
    } else if (form == u':') {
        statement->ReadChar();
        block->pattern = statement->Middle(static_cast<std::int32_t>(statement->GetPosition()));
        // The pattern took the rest of the line, so the position moves to the end and nothing is
        // left over to be read as surplus text.
        statement->SetPosition(static_cast<std::uint32_t>(statement->GetLength()));
    } else if (!statement->IsAtEnd()) {
        return "@Macro 文の書式が不正です。";
    }
    // A pattern must match the whole statement.
    if (!block->functionCall && block->pattern.CharAt(block->pattern.GetLength() - 1) != u'\\' &&
        !block->pattern.AppendChar(u'\\')) {
        return kNoMemoryMessage;
    }

    // The block is released only after the stack has accepted it, so a failed Add still frees it
    // here.
    if (directiveBlocks_.Add(block.get()) < 0) return kNoMemoryMessage;
    block.release();
    return nullptr;
}

TZKError VQSCompiler::DirectiveEndMacro(VQSSourceStream* statement) {
    DirectiveBlock* block = GetInnermostDirectiveBlock();
    if (block == nullptr || block->kind != kDirectiveMacro)
        return "@EndMacro に対応する @Macro 文がありません。";
    std::unique_ptr<MacroRecord> macro(new MacroRecord());
    if (macro == nullptr || !macro->name.Assign(block->name)) return kNoMemoryMessage;
    macro->function = block->functionCall;

    TZKError result = nullptr;
    if (macro->function) {
        // The slots must exist before SetAt fills them. Emptying the block's list afterwards
        // leaves the names with the record alone, before the block is deleted.
        if (!macro->parameters.SetSize(block->parameters.GetCount())) return kNoMemoryMessage;
        for (std::int32_t i = 0; i < block->parameters.GetCount(); ++i) {
            macro->parameters.SetAt(i, block->parameters.GetAt(i));
        }
        block->parameters.RemoveAll();
    } else {
        std::unique_ptr<VFormatNode> root(new VFormatNode(kFormatGroup, nullptr));
        if (root == nullptr) return kNoMemoryMessage;
        // Compiled on a source stream, so that pattern tokens are cut as the statements are.
        VQSSourceStream pattern(block->pattern.GetText());
        VString error;
        // Zero means success. A syntax error is only remembered in result: the record is still
        // entered and the block still closed, so the recording does not stay open past its
        // "@EndMacro".
        if (pattern.CompileFormat(root.get(), &pattern, &error) == 0) {
            macro->pattern = root.release();
        } else {
            result = "マクロの書式構文が不正です。";
        }
        // The name reads as a true constant; giving it the value 0 disables the pattern macro. A
        // macro function gets none, as the constant would hide it in expressions.
        if (constants_.FindValue(macro->name.GetText()) == nullptr) {
            auto* enabled = new VQSInteger(-1);
            if (enabled == nullptr || SetConstant(macro->name.GetText(), enabled) < 0)
                return kNoMemoryMessage;
        }
    }

    if (!macro->SetSize(block->lines.GetCount())) return kNoMemoryMessage;
    for (std::int32_t i = 0; i < block->lines.GetCount(); ++i) macro->SetAt(i, block->lines.GetAt(i));
    block->lines.RemoveAll();
    // The table takes the record whether or not the insertion succeeds. Both paths therefore
    // release it, or the unique_ptr would delete it a second time.
    if (InsertNamedEntry(&macros_, macro->name.GetText(), macro.get()) < 0) {
        macro.release();  // deleted by the table
        return kNoMemoryMessage;
    }
    macro.release();
    DeleteDirectiveBlocksFrom(directiveBlocks_.GetCount() - 1);
    return result;
}

TZKError VQSCompiler::DirectiveExitMacro(VQSSourceStream* statement) {
    std::unique_ptr<VQSObject> value;
    // The return value is optional. It is evaluated while the blocks are still open, and an error
    // leaves them all in place.
    if (statement->SkipSpace() == 0) {
        VQSObject* evaluated = nullptr;
        const TZKError error = EvaluateConstantExpression(&evaluated, statement, 0, nullptr, true);
        value.reset(evaluated);
        if (error != nullptr) return error;
    }
    // Searches outwards past conditionals opened inside the macro. With the stack frame, "@If",
    // "@If", scope becomes 0 and all three blocks go, so their "@EndIf" lines are not needed.
    std::int32_t scope = directiveBlocks_.GetCount() - 1;
    while (scope >= 0 && directiveBlocks_.GetAt(scope)->kind != kDirectiveFrame) --scope;
    if (scope < 0) return "@ExitMacro 文に対応するマクロブロックがありません。";
    DeleteDirectiveBlocksFrom(scope);

    // With the frame gone, this is the block that surrounded it. The value is stored there as
    // "@return" if that block is marked as waiting for a call; otherwise the release is not
    // reached and the unique_ptr deletes the value.
    DirectiveBlock* frame = GetInnermostDirectiveBlock();
    if (frame != nullptr && (frame->functionCall || frame->plainCall) &&
        InsertNamedEntry(&frame->variables, u"@return", value.release()) < 0) {
        return kNoMemoryMessage;
    }
    return nullptr;
}

TZKError VQSCompiler::DirectiveUndefMacro(VQSSourceStream* statement) {
    const VWideString name = statement->GetToken(nullptr);
    std::int32_t index = 0;
    // An unknown name is ignored without an error. The constant made for a pattern macro stays, so
    // a later macro of the same name starts with whatever value it has by then.
    if (macros_.FindTag(name.GetText(), &index)) DeleteNamedEntries(&macros_, index, 1);
    return nullptr;
}
