// The directives that report, compile made-up text, select lines and set compile-time variables:
// "@Error", "@Warning", "@Compile", "@If", "@ElseIf", "@Else", "@EndIf", "@Let", "@Local" and
// "@Literal". They emit no code of their own.
#include <cassert>
#include <memory>

#include "script/compiler/compiler.h"
#include "script/compiler/expression_text.h"
#include "script/runtime/values/condition_test.h"

namespace {

// Conditional block states.
constexpr std::int32_t kStateActive = 0;   // lines are compiled
// The only state from which "@ElseIf" or "@Else" can still make the block active.
constexpr std::int32_t kStateWaiting = 1;  // no branch taken yet
// Final for the block: no later branch changes it. It also marks a block opened inside skipped
// lines.
constexpr std::int32_t kStateDone = 2;     // skip to "@EndIf"

// Captures of the "@If" pattern.
enum IfCapture { kIfCondition, kIfThenWord, kIfThen, kIfElseWord, kIfElse, kIfCaptureCount };

// The returned pointer refers to text inside the value, so the value must outlive its use. A null
// value and a value of another type both give null.
const VWideString* StringText(const VQSObject* value) {
    return value != nullptr && value->GetTypeTag() == kQSTypeString
               ? &static_cast<const VQSString*>(value)->GetText()
               : nullptr;
}

// Leaves out kDirectiveElse on purpose: after "@Else" the block accepts neither another "@Else"
// nor an "@ElseIf".
bool IsConditional(const DirectiveBlock* block) {
    return block != nullptr && (block->kind == kDirectiveIf || block->kind == kDirectiveElseIf);
}

// The default case relies on the kinds from kDirectiveIf to kDirectiveElse being consecutive, as
// DirectiveEndIf does too.
const char* UnclosedDirectiveMessage(std::int32_t kind) {
    switch (kind) {
        case kDirectiveFor:
            return "@For ブロックが閉じられていません。";
        case kDirectiveMacro:
            return "@Macro ブロックが閉じられていません。";
        default:
            // Macro call frames and passes never outlive the statement that opened them.
            assert(kind >= kDirectiveIf && kind <= kDirectiveElse);
            return "@If ブロックが閉じられていません。";
    }
}

}  // namespace

// Null means that no block is open, which callers such as DirectiveIf treat as plain, compiled
// code.
DirectiveBlock* VQSCompiler::GetInnermostDirectiveBlock() const {
    const std::int32_t count = directiveBlocks_.GetCount();
    return count > 0 ? directiveBlocks_.GetAt(count - 1) : nullptr;
}

// Removes the block at index and everything opened after it. Pointers to these blocks are invalid
// afterwards.
void VQSCompiler::DeleteDirectiveBlocksFrom(std::int32_t index) {
    directiveBlocks_.DeleteRange(index, directiveBlocks_.GetCount() - index);
}

// Reports from the innermost block outwards, each at the line that opened it, and stops as soon as
// ReportError returns an error. Blocks below first are not looked at, and nothing is removed from
// the stack.
TZKError VQSCompiler::ReportUnclosedDirectives(std::int32_t first, const char* sourceName) {
    TZKError answer = nullptr;
    for (std::int32_t i = directiveBlocks_.GetCount() - 1; i >= first && answer == nullptr; --i) {
        const DirectiveBlock* block = directiveBlocks_.GetAt(i);
        answer = ReportError(UnclosedDirectiveMessage(block->kind), sourceName, block->line);
    }
    return answer;
}

TZKError VQSCompiler::EvaluateText(VQSObject** value, const VWideString& text, bool dereference) {
    // A stream of its own keeps the reading position of the calling statement untouched.
    VQSSourceStream stream(text.GetText());
    return EvaluateConstantExpression(value, &stream, 0, nullptr, dereference);
}

TZKError VQSCompiler::ComposeNameMessage(const char* before, const VWideString& name, const char* after) {
    return ComposeMessage(ComposeNameText(before, name, after));
}

// Writes truth only on success. A value whose type cannot serve as a condition is an error, not
// false.
TZKError VQSCompiler::EvaluateDirectiveCondition(VQSSourceStream* stream, bool* truth) {
    VQSObject* evaluated = nullptr;
    const TZKError error = EvaluateConstantExpression(&evaluated, stream, 0, nullptr, true);
    // Ownership is taken before the error check, so a value handed back along with an error is
    // freed as well.
    const std::unique_ptr<VQSObject> value(evaluated);
    if (error != nullptr) return error;
    const std::int32_t test = TestConditionValue(value.get());
    if (test == kConditionUnusable) return "条件式の型が不正です。";
    *truth = test == kConditionTrue;
    return nullptr;
}

// Tells a missing message from one that is not a string, then passes the text to the reporter.
// What the reporter returns becomes the result of the directive, so it decides whether compilation
// goes on.
TZKError VQSCompiler::ReportDirectiveMessage(VQSSourceStream* statement, bool warning) {
    VQSObject* evaluated = nullptr;
    const TZKError error = EvaluateConstantExpression(&evaluated, statement, 0, nullptr, true);
    const std::unique_ptr<VQSObject> value(evaluated);
    if (error != nullptr) return error;
    if (value == nullptr)
        return warning ? "警告メッセージが指定されていません。" : "エラーメッセージが指定されていません。";
    const VWideString* text = StringText(value.get());
    if (text == nullptr) {
        return warning ? "警告メッセージに文字列が指定されていません。"
                       : "エラーメッセージに文字列が指定されていません。";
    }
    const VString narrow = VString::VStringFromWideText(text->GetText(), text->GetLength());
    return warning ? ReportWarning(narrow.GetText(), sourceFileName_.GetText(), currentLine_)
                   : ReportError(narrow.GetText(), sourceFileName_.GetText(), currentLine_);
}

TZKError VQSCompiler::DirectiveError(VQSSourceStream* statement) {
    return ReportDirectiveMessage(statement, false);
}

TZKError VQSCompiler::DirectiveWarning(VQSSourceStream* statement) {
    return ReportDirectiveMessage(statement, true);
}

TZKError VQSCompiler::DirectiveCompile(VQSSourceStream* statement) {
    VQSObject* evaluated = nullptr;
    const TZKError error = EvaluateConstantExpression(&evaluated, statement, 0, nullptr, true);
    const std::unique_ptr<VQSObject> value(evaluated);
    if (error != nullptr) return error;
    // An expression without a value compiles nothing and is no error.
    if (value == nullptr) return nullptr;
    const VWideString* text = StringText(value.get());
    if (text == nullptr) return "@Compile 文に文字列が指定されていません。";
    VQSSourceStream code(text->GetText());
    // The made-up statement is compiled under the line number of the directive, as it has no line
    // of its own.
    return CompileStatement(&code, currentLine_, nullptr, false);
}

// Handles two forms. Without "then" and "else" it opens a block that "@EndIf" must close; with
// either word it is complete on one line and opens none.
TZKError VQSCompiler::DirectiveIf(VQSSourceStream* statement) {
    // The two words are captured as well as the texts, so that their presence can be tested. "x
    // then y" yields "x", "then", "y" and two empty captures, and the count must still be five.
    VQSSourceStream pattern(u" (%x) [(&!then&) (%x)] [(&!else&) (%x)]\\");
    VString matchError;
    VCaptureArray captures;
    if (statement->MatchFormat(&pattern, &matchError, &captures) != nullptr ||
        captures.GetCount() != kIfCaptureCount) {
        return "@If 文の書式が不正です。";
    }
    const DirectiveBlock* outer = GetInnermostDirectiveBlock();
    // An "@If" within skipped lines still has to be tracked to keep the nesting right, but its
    // condition is not evaluated, as it may name things that the skipped lines would have defined.
    const bool live = outer == nullptr || outer->state == kStateActive;
    bool truth = false;
    if (live) {
        VQSSourceStream condition(captures.GetAt(kIfCondition)->GetText());
        const TZKError error = EvaluateDirectiveCondition(&condition, &truth);
        if (error != nullptr) return error;
    }

    const bool hasThen = !captures.GetAt(kIfThenWord)->IsEmpty();
    const bool hasElse = !captures.GetAt(kIfElseWord)->IsEmpty();
    if (!hasThen && !hasElse) {
        auto* block = new DirectiveBlock(kDirectiveIf, currentLine_);
        if (block == nullptr) return kNoMemoryMessage;
        // A block inside skipped lines starts as done, not waiting. Otherwise its "@Else" would
        // become active and compile lines in the middle of a skipped branch.
        block->state = !live ? kStateDone : truth ? kStateActive : kStateWaiting;
        // A refused block still belongs to this function and is deleted here.
        if (directiveBlocks_.Add(block) < 0) {
            delete block;
            return kNoMemoryMessage;
        }
        return nullptr;
    }

    if (!live) return nullptr;
    // A true condition without "then" and a false one without "else" both select nothing, which is
    // no error.
    const VWideString* text = truth && hasThen    ? captures.GetAt(kIfThen)
                              : !truth && hasElse ? captures.GetAt(kIfElse)
                                                  : nullptr;
    if (text == nullptr || text->IsEmpty()) return nullptr;
    VQSObject* evaluated = nullptr;
    // The chosen text is evaluated at compile time for its effect, such as an assignment; its
    // result is thrown away.
    const TZKError error = EvaluateText(&evaluated, *text, false);
    delete evaluated;
    return error;
}

// The condition is evaluated only while no branch has been taken. For a false "@If" followed by
// two "@ElseIf" lines of which the first is true, the state goes from waiting to active to done,
// and the last condition is never read.
TZKError VQSCompiler::DirectiveElseIf(VQSSourceStream* statement) {
    DirectiveBlock* block = GetInnermostDirectiveBlock();
    if (!IsConditional(block)) return "@ElseIf に対応する @If がありません。";
    if (block->state == kStateWaiting) {
        bool truth = false;
        const TZKError error = EvaluateDirectiveCondition(statement, &truth);
        if (error != nullptr) return error;
        if (truth) block->state = kStateActive;
    } else {
        block->state = kStateDone;
    }
    // Skips a condition that was not evaluated, so that it is not taken for surplus text.
    statement->SetPosition(static_cast<std::uint32_t>(statement->GetLength()));
    return nullptr;
}

TZKError VQSCompiler::DirectiveElse(VQSSourceStream* statement) {
    DirectiveBlock* block = GetInnermostDirectiveBlock();
    if (!IsConditional(block)) return "@Else に対応する @If がありません。";
    // The changed kind makes IsConditional refuse any further branch of this block.
    block->kind = kDirectiveElse;
    block->state = block->state == kStateWaiting ? kStateActive : kStateDone;
    return nullptr;
}

TZKError VQSCompiler::DirectiveEndIf(VQSSourceStream* statement) {
    const DirectiveBlock* block = GetInnermostDirectiveBlock();
    // Unlike IsConditional, this range includes kDirectiveElse, since a block may end after its
    // "@Else".
    if (block == nullptr || block->kind < kDirectiveIf || block->kind > kDirectiveElse) {
        return "@EndIf に対応する @If がありません。";
    }
    DeleteDirectiveBlocksFrom(directiveBlocks_.GetCount() - 1);
    return nullptr;
}

TZKError VQSCompiler::DirectiveLet(VQSSourceStream* statement) {
    VQSObject* evaluated = nullptr;
    // The assignment takes place inside the evaluation; the value that comes back is not needed.
    // Dereferencing is off here, unlike in the directives that use the value.
    const TZKError error = EvaluateConstantExpression(&evaluated, statement, 0, nullptr, false);
    delete evaluated;
    return error;
}

// Declares one or more names, separated by commas, in the innermost block, and they go when that
// block is deleted. "a := 1, b" makes a equal to 1 and b equal to 0. Names declared before a
// failing one remain.
TZKError VQSCompiler::DirectiveLocal(VQSSourceStream* statement) {
    DirectiveBlock* block = GetInnermostDirectiveBlock();
    if (block == nullptr) return "@Local 文はマクロブロック内で有効です";
    while (statement->SkipSpace() == 0) {
        std::int32_t kind = kTokenNone;
        const VWideString name = statement->GetToken(&kind);
        if (kind != kTokenWord) return "マクロ変数名が不正です。";
        // Only the innermost block is searched, so the same name in an outer block is no clash.
        if (block->variables.FindValue(name.GetText()) != nullptr) {
            return ComposeNameMessage("マクロ変数 '", name, "' はすでに定義されています。");
        }

        VQSObject* value = nullptr;
        // Remembered before the look-ahead, so that a token that is neither ":=" nor a comma can
        // be put back.
        std::uint32_t position = statement->GetPosition();
        VWideString next = statement->GetToken(nullptr);
        if (next.Compare(u":=") == 0) {
            // The comma ends the expression and is left unread; it is then fetched as the next
            // token, with the position taken anew.
            const TZKError error = EvaluateConstantExpression(&value, statement, 0, u",", true);
            if (error != nullptr) {
                delete value;
                return error;
            }
            position = statement->GetPosition();
            next = statement->GetToken(nullptr);
        } else {
            value = new VQSInteger(0);
            if (value == nullptr) return kNoMemoryMessage;
        }
        // The table takes the value even when the insertion fails, so it must not be deleted here.
        if (InsertNamedEntry(&block->variables, name.GetText(), value) < 0) return kNoMemoryMessage;

        if (next.Compare(u",") != 0) {
            // Whatever else follows is left for the check of the line's end.
            statement->SetPosition(position);
            break;
        }
    }
    return nullptr;
}

// Expects a quoted name, ":=" and the text, which is stored as a source stream and not evaluated
// here. The name must be a single word token between the marks.
TZKError VQSCompiler::DirectiveLiteral(VQSSourceStream* statement) {
    if (statement->ReadCharOf(u"\"") == 0) return "リテラル定数名が \" 記号で囲まれていません。";
    std::int32_t kind = kTokenNone;
    const VWideString name = statement->GetToken(&kind);
    if (kind != kTokenWord) return "リテラル定数名が不正です。";
    if (statement->ReadCharOf(u"\"") == 0) return "リテラル定数名が \" 記号で閉じられていません。";
    if (statement->GetToken(nullptr).Compare(u":=") != 0) {
        return "文字列式が := 演算子で結び付けられていません。";
    }
    statement->SkipSpace();
    auto* text = new VQSSourceStream(statement->GetText() + statement->GetPosition());
    if (text == nullptr) return kNoMemoryMessage;
    // The whole rest of the line belongs to the literal, so nothing may be left for later reading.
    statement->SetPosition(static_cast<std::uint32_t>(statement->GetLength()));
    // As with other named entries, the table disposes of the stream if the insertion fails.
    if (InsertNamedEntry(&literals_, name.GetText(), text) < 0) return kNoMemoryMessage;
    return nullptr;
}
