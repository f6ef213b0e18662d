// Block and loop statements: If, Begin, While, Repeat and For compile into jumps around their
// bodies. The compiler reads each line once, so a forward jump is written with a zero
// displacement and its operand position waits in the block (anchor or fixups) until the target
// is reached.
#include <memory>
#include <string>
#include <utility>

#include "foundation/format/format_node.h"
#include "script/compiler/code_writer.h"
#include "script/compiler/compiler.h"
#include "script/compiler/expression_text.h"
#include "script/compiler/token_text.h"
#include "script/runtime/image/image_tables.h"

namespace {

// Any negative sense selects the unconditional form; 0 and 1 are written into the code as the byte
// after the opcode.
constexpr std::int32_t kJump = -1;          // EmitJump's sense for an unconditional jump
constexpr std::int32_t kJumpWhenFalse = 0;  // ConditionalJump senses
constexpr std::int32_t kJumpWhenTrue = 1;
constexpr std::int32_t kJumpSize = 5;  // Jump and its displacement
constexpr std::int32_t kLeaveSize = 1;

// CompileIf reads the three captures by position: condition, then part, else part.
constexpr const char16_t* kIfPattern = u" (%x) [&!Then& (%x)] [&!Else& (%x)]\\";

// Whether the rest of the statement holds "then" or "else" in any letter case, anywhere (in
// quotes and inside names too): only such an If may have branches on its own line, and it goes
// through the If pattern; any other If is a plain condition.
bool MayHaveBranches(const VQSSourceStream& statement) {
    const char16_t* text = statement.GetText();
    const auto length = static_cast<std::uint32_t>(statement.GetLength());
    // The window of four units never reads past the end, and a rest shorter than four gives false.
    // A false hit is harmless: a condition on a name such as "strengthen" goes through the
    // pattern, and both branches come out blank.
    for (std::uint32_t i = statement.GetPosition(); i + 4 <= length; ++i) {
        char16_t folded[4];
        for (std::uint32_t k = 0; k < 4; ++k) {
            const char16_t c = text[i + k];
            folded[k] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
        }
        if (std::char_traits<char16_t>::compare(folded, u"then", 4) == 0 ||
            std::char_traits<char16_t>::compare(folded, u"else", 4) == 0)
            return true;
    }
    return false;
}

bool IsBlank(const VWideString& text) {
    for (std::int32_t i = 0; i < text.GetLength(); ++i) {
        // Units up to 32 count as blank, so spaces, tabs and control characters do, and an empty
        // text is blank too.
        if (text.CharAt(i) > 32) return false;
    }
    return true;
}

// Else is left out on purpose: once it has been compiled, neither another Else nor an ElseIf is
// accepted for the block.
bool IsIfBranch(std::int32_t kind) {
    return kind == kStatementIf || kind == kStatementElseIf;
}

// The clauses of a For statement, by the position of their word.
enum ForClause : std::int32_t { kFrom, kTo, kUntil, kWhile, kStep, kBy, kClauseCount };
// Both tables are indexed by ForClause, so their order must follow the enum. The narrow one serves
// the error message.
constexpr const char16_t* kClauseWords[kClauseCount] = {u"From", u"To", u"Until", u"While", u"Step", u"By"};
constexpr const char* kClauseNames[kClauseCount] = {"From", "To", "Until", "While", "Step", "By"};

// The text before the first clause word goes to leading. Presence is kept apart from the text,
// because a clause word may be followed by nothing.
struct ForClauses {
    VWideString leading;
    VWideString texts[kClauseCount];
    bool present[kClauseCount] = {};

    bool Has(ForClause clause) const { return present[clause]; }
    const VWideString& Text(ForClause clause) const { return texts[clause]; }
};

// The clause whose word the units are, ASCII letters compared without regard to case; -1 for none.
// Read in place: every token of a For line passes here.
std::int32_t FindClauseWord(const char16_t* units, std::int32_t length) {
    const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c; };
    for (std::int32_t i = 0; i < kClauseCount; ++i) {
        const char16_t* word = kClauseWords[i];
        std::int32_t k = 0;
        while (k < length && word[k] != 0 && fold(units[k]) == fold(word[k])) ++k;
        // Token and word must end together: "Tom" stops after two of its three units and "T" ends
        // before the word does, so neither is taken for "To".
        if (k == length && word[k] == 0) return i;
    }
    return -1;
}

// Splits the rest of the line at the clause words; quoted texts and bracket groups are passed
// whole, so a word inside them does not count. -1, or the clause whose word came twice.
std::int32_t SplitForClauses(VQSSourceStream* stream, ForClauses* clauses) {
    const char16_t* data = stream->GetText();
    // Points to the text being collected; it is filled only when the next clause word or the end
    // of the line shows where it stops. For "1 To 10 Step 2", leading gets the 1, To the 10 and
    // Step the 2, with the spaces around them.
    VWideString* current = &clauses->leading;
    std::uint32_t start = stream->GetPosition();
    for (;;) {
        const bool end = stream->SkipSpace() != 0;
        const std::uint32_t tokenStart = stream->GetPosition();
        if (end) break;
        stream->SkipToken();
        const std::uint32_t tokenEnd = stream->GetPosition();
        if (tokenEnd == tokenStart) stream->SetPosition(tokenEnd + 1);  // always make progress
        const std::int32_t clause =
            FindClauseWord(data + tokenStart, static_cast<std::int32_t>(stream->GetPosition() - tokenStart));
        if (clause < 0) continue;
        *current =
            VWideString::VWideStringWithLength(data + start, static_cast<std::int32_t>(tokenStart - start));
        // By now the text before the repeated word has been stored, but the caller gives up on the
        // statement anyway.
        if (clauses->present[clause]) return clause;
        clauses->present[clause] = true;
        current = &clauses->texts[clause];
        start = stream->GetPosition();
    }
    *current = VWideString::VWideStringWithLength(data + start,
                                                  static_cast<std::int32_t>(stream->GetPosition() - start));
    return -1;
}

// The array form's leading text ends with "[" index "]": the index variable and the array
// expression before its bracket.
TZKError SplitArrayIndex(const VWideString& leading, VWideString* array, VWideString* index) {
    VQSSourceStream stream(leading.GetText());
    // Later brackets overwrite earlier ones, so the last group is the index: "a[1][i]" splits into
    // the array "a[1]" and the index "i".
    std::int32_t bracket = -1;
    while (stream.SkipSpace() == 0) {
        if (stream.PeekChar() == u'[') bracket = static_cast<std::int32_t>(stream.GetPosition());
        const std::uint32_t before = stream.GetPosition();
        stream.SkipToken();
        // A token that does not advance the stream would loop here forever.
        if (stream.GetPosition() == before) stream.SetPosition(before + 1);
    }
    if (bracket < 0) return "For 文に配列の指標変数名が指定されていません。";
    stream.SetPosition(static_cast<std::uint32_t>(bracket) + 1);
    std::int32_t kind = kTokenNone;
    *index = stream.GetToken(&kind);
    // The index must be a plain variable name, because CompileFor declares it as the loop's
    // counter.
    if (kind != kTokenWord) return "For 文の中で指標変数名に不正な文字が用いられています。";
    if (stream.ReadCharOf(u"]") == 0) return "指標が ']' 記号で閉じられていません。";
    *array = leading.Left(bracket);
    return nullptr;
}

}  // namespace

// --- shared by the block, loop and jump statements ---

CompilerBlock* VQSCompiler::PushControlBlock(std::int32_t kind, bool lazyNamespace) {
    // The block belongs to this method until AddControlBlock accepts it, and is deleted here if
    // that fails. A lazy block has a run-time frame only once it holds a local; any other block
    // has one from the start. The current kind changes only on success, so a failed push leaves
    // the compiler's state as it was.
    auto* block = NewControlBlock(kind);
    if (block == nullptr) return nullptr;
    block->lazyNamespace = lazyNamespace;
    if (!AddControlBlock(block)) {
        delete block;
        return nullptr;
    }
    currentBlockKind_ = kind;
    return block;
}

TZKError VQSCompiler::EmitJump(std::int32_t sense, std::int32_t displacement, std::int32_t* operand) {
    const std::int32_t opcodeSize = sense < 0 ? 1 : 2;
    // The operand's position is worked out before anything is written, from the code length and
    // the one or two bytes that come before the displacement.
    if (operand != nullptr) *operand = static_cast<std::int32_t>(currentImage_->GetCodeLength()) + opcodeSize;
    CodeWriter code(currentImage_);
    if (sense < 0) return code.Byte(kOpJump).Int32(displacement).GetResult();
    return code.Byte(kOpConditionalJump).Byte(sense).Int32(displacement).GetResult();
}

TZKError VQSCompiler::EmitJumpBack(std::int32_t sense, std::int32_t target) {
    const std::int32_t operand =
        static_cast<std::int32_t>(currentImage_->GetCodeLength()) + (sense < 0 ? 1 : 2);
    // Displacements count from the end of the four-byte operand. With 100 bytes of code, an
    // unconditional jump to 40 has its operand at 101 and a displacement of -65: it ends at 105,
    // and 105 - 65 is 40.
    return EmitJump(sense, target - operand - 4);
}

// Serves jumps that may share one target, such as the exits of a loop: each operand position goes
// into the list, and PatchFixups later aims them all at once.
TZKError VQSCompiler::EmitPendingJump(std::int32_t sense, VPtrArray* fixups) {
    std::int32_t operand = 0;
    if (TZKError error = EmitJump(sense, 0, &operand)) return error;
    return AddListNumber(*fixups, operand) ? nullptr : kNoMemoryMessage;
}

TZKError VQSCompiler::PatchJump(std::int32_t operand, std::int32_t target) {
    // A negative position means that no jump was recorded. For operand 21 and target 60 the value
    // written is 35, counted from position 25.
    if (operand < 0 ||
        !currentImage_->PatchInt32(static_cast<std::uint32_t>(operand), target - operand - 4)) {
        return "コンパイラの内部エラー。";
    }
    return nullptr;
}

TZKError VQSCompiler::PatchFixups(VPtrArray* fixups, std::int32_t target) {
    for (std::int32_t i = 0; i < fixups->GetCount(); ++i) {
        if (TZKError error = PatchJump(GetListNumber(*fixups, i), target)) return error;
    }
    // The list is emptied only after every jump is patched, so a second call has nothing left to
    // change.
    fixups->RemoveAll();
    return nullptr;
}

TZKError VQSCompiler::EmitEnter(const char16_t* name) {
    VWideString text;  // borrowed: only its units go into the code
    text.AttachText(name);
    return CodeWriter(currentImage_).Byte(kOpEnter).String(text).Int32(0).GetResult();
}

TZKError VQSCompiler::EmitLeaves(std::int32_t count) {
    CodeWriter code(currentImage_);
    // A count of 0 adds no code; callers use that for blocks without locals.
    for (std::int32_t i = 0; i < count; ++i) code.Byte(kOpLeave);
    return code.GetResult();
}

std::int32_t VQSCompiler::CountFramesToLeave(std::int32_t depth, bool loopFrames) const {
    std::int32_t frames = 0;
    for (std::int32_t i = 0; i <= depth; ++i) {
        const CompilerBlock* block = controlBlocks_.GetFromTop(i);
        if (block == nullptr) break;
        // A For holds two frames at run time, the loop frame with the counter and the frame of the
        // current pass. The pass frame is counted below, since For blocks are never lazy. Leaving
        // from an If with locals inside a For takes 1 + 2 = 3 frames to the end, and 2 when the
        // loop frame stays.
        if (loopFrames && block->kind == kStatementFor) ++frames;
        if (!block->lazyNamespace || block->localNames.GetCount() > 0) ++frames;
    }
    return frames;
}

TZKError VQSCompiler::CompileText(const VWideString& text) {
    VQSSourceStream stream(text.GetText());
    return CompileExpression(&stream, 0, nullptr);
}

// --- If, ElseIf, Else, EndIf ---

TZKError VQSCompiler::CompileIf(VQSSourceStream* statement) {
    if (currentBlockKind_ == kStatementData) return "Data ブロックの中で If 文が記述されています。";

    // The pattern would take the whole rest as the condition: it is compiled where it stands.
    if (!MayHaveBranches(*statement)) {
        // The condition is compiled before the block is pushed, so it belongs to the surrounding
        // block. The false jump's operand then waits in the anchor until ElseIf, Else or EndIf
        // finds the target.
        if (TZKError error = CompileExpression(statement, 0, nullptr)) return error;
        CompilerBlock* block = PushControlBlock(kStatementIf, true);
        if (block == nullptr) return kNoMemoryMessage;
        return EmitJump(kJumpWhenFalse, 0, &block->anchor);
    }
    // The pattern is compiled at the first If that needs it and kept for later ones. It is stored
    // only after success, so a failure leaves the member null and the next If tries again.
    if (ifPattern_ == nullptr) {
        auto root = std::make_unique<VFormatNode>();
        VStreamWideString pattern(kIfPattern);
        VString patternError;
        // The fixed pattern compiles unless memory runs out.
        if (statement->CompileFormat(root.get(), &pattern, &patternError) != 0) return kNoMemoryMessage;
        ifPattern_ = std::move(root);
    }
    VString matchError;
    VCaptureArray captures;
    if (statement->MatchNodeList(ifPattern_.get(), 0, &matchError, &captures) != nullptr ||
        captures.GetCount() < 3) {
        return "If 文の書式が不正です。";
    }
    const VWideString thenPart(*captures.GetAt(1));
    const VWideString elsePart(*captures.GetAt(2));

    if (TZKError error = CompileText(*captures.GetAt(0))) return error;
    CompilerBlock* block = PushControlBlock(kStatementIf, true);
    if (block == nullptr) return kNoMemoryMessage;
    if (TZKError error = EmitJump(kJumpWhenFalse, 0, &block->anchor)) return error;
    // With both parts blank this is the opening line of a block If: the block stays open, and a
    // later EndIf closes it.
    if (IsBlank(thenPart) && IsBlank(elsePart)) return nullptr;

    // The one-line form closes its block on the same line, whatever failed in between.
    TZKError error = nullptr;
    if (!IsBlank(thenPart)) {
        error = CompileText(thenPart);
        // The branch is an expression whose value nobody uses, so kOpFree follows it where a
        // condition would be followed by a jump.
        if (error == nullptr) error = CodeWriter(currentImage_).Byte(kOpFree).GetResult();
    }
    if (error == nullptr && !IsBlank(elsePart)) {
        // For a line with both parts the code becomes: condition, jump when false to the else
        // part, then part, free, jump to the end, else part, free.
        error = CompileElse(statement);
        if (error == nullptr) error = CompileText(elsePart);
        if (error == nullptr) error = CodeWriter(currentImage_).Byte(kOpFree).GetResult();
    }
    const TZKError closing = CompileEndIf(statement);
    // An earlier error wins over one from closing the block, which may be only its consequence.
    return error != nullptr ? error : closing;
}

// The order matters. The branch leaves its own frame first, then jumps to the end of the whole If,
// and the false jump is aimed just behind that jump. A run that skipped the branch never opened
// its frame and so must not meet the leave.
TZKError VQSCompiler::EndIfBranch(CompilerBlock* block) {
    if (block->localNames.GetCount() > 0) {
        if (TZKError error = EmitLeaves(1)) return error;
    }
    if (TZKError error = EmitPendingJump(kJump, &block->fixups)) return error;
    return PatchJump(block->anchor, static_cast<std::int32_t>(currentImage_->GetCodeLength()));
}

TZKError VQSCompiler::CompileElseIf(VQSSourceStream* statement) {
    if (!IsIfBranch(currentBlockKind_)) return "ElseIf 文が If 文と対応していません。";
    CompilerBlock* block = controlBlocks_.GetFromTop(0);
    if (TZKError error = EndIfBranch(block)) return error;
    // The previous branch's locals are gone at run time, so its names must not reach this
    // condition.
    block->RemoveLocals();
    // The same block serves the whole chain. Its fixups gather one end jump per branch, while the
    // anchor holds just the latest false jump.
    block->kind = kStatementElseIf;
    block->lazyNamespace = true;
    currentBlockKind_ = kStatementElseIf;
    if (TZKError error = CompileExpression(statement, 0, nullptr)) return error;
    // Overwrites the anchor, whose former jump EndIfBranch has just patched.
    return EmitJump(kJumpWhenFalse, 0, &block->anchor);
}

TZKError VQSCompiler::CompileElse(VQSSourceStream*) {
    if (!IsIfBranch(currentBlockKind_)) return "Else 文が If 文と対応していません。";
    CompilerBlock* block = controlBlocks_.GetFromTop(0);
    if (TZKError error = EndIfBranch(block)) return error;
    block->RemoveLocals();
    block->kind = kStatementElse;
    currentBlockKind_ = kStatementElse;
    return nullptr;
}

TZKError VQSCompiler::CompileEndIf(VQSSourceStream*) {
    if (!IsIfBranch(currentBlockKind_) && currentBlockKind_ != kStatementElse) {
        return "EndIf 文が If 文と対応していません。";
    }
    CompilerBlock* block = controlBlocks_.GetFromTop(0);
    if (block->localNames.GetCount() > 0) {
        if (TZKError error = EmitLeaves(1)) return error;
    }
    // Taken after the leave, so that a false jump lands behind it: on that path the last branch's
    // frame was never opened.
    const auto end = static_cast<std::int32_t>(currentImage_->GetCodeLength());
    // In an Else block the anchor was already patched when Else was compiled, and there is no new
    // false jump to aim.
    if (block->kind != kStatementElse) {
        if (TZKError error = PatchJump(block->anchor, end)) return error;
    }
    // The list lives in the block, so it must be used before the block is popped.
    if (TZKError error = PatchFixups(&block->fixups, end)) return error;
    PopControlBlock();
    return nullptr;
}

// --- Begin, End ---

TZKError VQSCompiler::CompileBegin(VQSSourceStream* statement) {
    if (currentBlockKind_ == kStatementData) return "Data ブロックの中で Begin 文が記述されています。";
    VWideString name;
    if (statement->SkipSpace() == 0) {
        VQSObject* value = nullptr;
        if (TZKError error = EvaluateConstantExpression(&value, statement, 0, nullptr, true)) return error;
        // The type is noted first because the evaluated object is owned here and has to be deleted
        // on the error path too.
        const bool text = value != nullptr && value->GetTypeTag() == kQSTypeString;
        if (text) name = static_cast<VQSString*>(value)->GetText();
        delete value;
        if (!text) return "Begin 名前空間名が文字列ではありません。";
    }
    // Not lazy: the frame is opened even if no local follows, which is why End can write one leave
    // without looking at the names.
    if (PushControlBlock(kStatementBegin, false) == nullptr) return kNoMemoryMessage;
    return EmitEnter(name.GetText());
}

TZKError VQSCompiler::CompileEnd(VQSSourceStream*) {
    if (currentBlockKind_ != kStatementBegin) return "End 文が Begin 文と対応していません。";
    const TZKError error = EmitLeaves(1);
    // The block is popped even when writing the leave failed, and the error is handed on
    // afterwards.
    PopControlBlock();
    return error;
}

// --- While, EndWhile, Repeat, Until ---

TZKError VQSCompiler::CompileWhile(VQSSourceStream* statement) {
    if (currentBlockKind_ == kStatementData) return "While 文は Data ブロックの中では記述できません。";
    CompilerBlock* block = PushControlBlock(kStatementWhile, true);
    if (block == nullptr) return kNoMemoryMessage;
    // The anchor lies before the condition, so the jump back from EndWhile tests it again on every
    // pass. The exit jump shares the fixups with the jumps of Break.
    block->anchor = static_cast<std::int32_t>(currentImage_->GetCodeLength());
    if (TZKError error = CompileExpression(statement, 0, nullptr)) return error;
    return EmitPendingJump(kJumpWhenFalse, &block->fixups);
}

TZKError VQSCompiler::CompileEndWhile(VQSSourceStream*) {
    if (currentBlockKind_ != kStatementWhile) return "EndWhile 文に対応する While 文がありません。";
    CompilerBlock* block = controlBlocks_.GetFromTop(0);
    // The frame of the finished pass has to go before the jump back, or every pass would leave one
    // more frame open. The failed condition jumps past this leave, as no body frame is open at
    // that point.
    if (TZKError error = EmitLeaves(block->localNames.GetCount() > 0 ? 1 : 0)) return error;
    if (TZKError error = EmitJumpBack(kJump, block->anchor)) return error;
    const TZKError error =
        PatchFixups(&block->fixups, static_cast<std::int32_t>(currentImage_->GetCodeLength()));
    PopControlBlock();
    return error;
}

TZKError VQSCompiler::CompileRepeat(VQSSourceStream*) {
    if (currentBlockKind_ == kStatementData) return "Repeat 文は Data ブロックの中では記述できません。";
    CompilerBlock* block = PushControlBlock(kStatementRepeat, true);
    if (block == nullptr) return kNoMemoryMessage;
    // Marks the start of the body. Nothing is tested here, so the body runs at least once.
    block->anchor = static_cast<std::int32_t>(currentImage_->GetCodeLength());
    return nullptr;
}

TZKError VQSCompiler::CompileUntil(VQSSourceStream* statement) {
    if (currentBlockKind_ != kStatementRepeat) return "Until 文に対応する Repeat 文がありません。";
    CompilerBlock* block = controlBlocks_.GetFromTop(0);
    if (TZKError error = EmitLeaves(block->localNames.GetCount() > 0 ? 1 : 0)) return error;
    // The condition is compiled outside the loop's block: its locals are gone by then.
    const std::int32_t anchor = block->anchor;
    VPtrArray exits;
    // Popping the block takes its list along, so the pending Break jumps are moved out first; the
    // anchor is saved for the same reason.
    if (!exits.MoveRange(block->fixups, 0, block->fixups.GetCount(), 0)) return kNoMemoryMessage;
    PopControlBlock();
    if (TZKError error = CompileExpression(statement, 0, nullptr)) return error;
    // A false condition goes round again. The Break jumps are then aimed behind this jump, so they
    // skip the condition as well.
    if (TZKError error = EmitJumpBack(kJumpWhenFalse, anchor)) return error;
    return PatchFixups(&exits, static_cast<std::int32_t>(currentImage_->GetCodeLength()));
}

// --- For, Next ---

TZKError VQSCompiler::CompileFor(VQSSourceStream* statement) {
    if (currentBlockKind_ == kStatementData) return "For 文は Data ブロックの中では記述できません。";

    VWideString counter;
    VWideString reference;
    std::int32_t kind = kTokenNone;
    const TokenText firstToken(statement, &kind);
    const VWideString& first = firstToken.Get();
    // A For with nothing after it is accepted: it has neither counter nor reference, and no exit
    // test is written for it.
    if (kind != kTokenNone) {
        if (kind != kTokenWord) return "For 文の中で参照変数名に不正な文字が用いられています。";
        const TokenText separatorToken(statement, nullptr);
        const VWideString& separator = separatorToken.Get();
        if (separator.Compare(u"|") == 0) {
            reference = first;
        } else if (separator.Compare(u":=") == 0 || separator.Compare(u"=") == 0) {
            if (separator.Compare(u"=") == 0) {
                // A non-null answer from the warning stops the compilation; null lets "=" stand
                // for ":=".
                if (TZKError answer = ReportWarning(
                        "変数の初期値の指定に = が用いられています。:= を使ってください（推奨）。",
                        sourceFileName_.GetText(), currentLine_)) {
                    return answer;
                }
            }
            counter = first;
        } else {
            return "For 文の参照変数と配列は | 記号、初期値とは := で区切ってください。";
        }
    }

    ForClauses clauses;
    const std::int32_t repeated = SplitForClauses(statement, &clauses);
    if (repeated >= 0) {
        VString message(kClauseNames[repeated]);
        message.AppendText(" キーワードが複数指定されています。");
        return ComposeMessage(message);
    }

    // In "For r | list[i] From 2", r is the reference, list the array, i the counter and 2 its
    // start. The counter is never empty in this form, because SplitArrayIndex insists on a name.
    const bool arrayForm = !reference.IsEmpty();
    VWideString array;
    VWideString start;
    if (arrayForm) {
        if (TZKError error = SplitArrayIndex(clauses.leading, &array, &counter)) return error;
        start = clauses.Text(kFrom);
    } else {
        if (clauses.Has(kFrom))
            return "配列を参照しない For 文では From キーワードを指定することは出来ません。";
        start = clauses.leading;
    }
    const bool hasTo = clauses.Has(kTo);
    // To, Until and While each supply the exit test, so at most one may be present.
    if (static_cast<int>(hasTo) + static_cast<int>(clauses.Has(kUntil)) +
            static_cast<int>(clauses.Has(kWhile)) >
        1) {
        return "To, Unti, While 構文は同時に指定することは出来ません。";
    }
    if (clauses.Has(kStep) && clauses.Has(kBy)) return "Step, By 構文は同時に指定することは出来ません。";
    const bool hasCounter = !counter.IsEmpty();

    // This single block stands for two run-time frames: the one entered next lives as long as the
    // loop, and a second is entered for each pass. CountFramesToLeave relies on this.
    CompilerBlock* block = PushControlBlock(kStatementFor, false);
    if (block == nullptr) return kNoMemoryMessage;
    if (TZKError error = EmitEnter(u"")) return error;  // the loop frame

    if (hasCounter) {
        // The name is registered with the compiler before the texts that use it are compiled; the
        // code after it creates the variable at run time.
        if (TZKError error = AppendLocal(block, MakePrototype(kQSTypeInteger), counter)) return error;
        CodeWriter code(currentImage_);
        code.Byte(kOpNew).Byte(kQSStorageStack).Byte(kQSTypeInteger).String(counter);
        if (TZKError error = code.GetResult()) return error;
        // Without a start text nothing is stored, and the counter keeps the value it was created
        // with.
        if (!IsBlank(start)) {
            if (TZKError error = CompileText(start)) return error;
            if (TZKError error = CodeWriter(currentImage_).Byte(kOpStore).Byte(kQSStoreAssign).GetResult())
                return error;
        }
    }

    // The update U: an explicit Step or By, else one more for a counter, else none.
    VWideString update;
    if (hasCounter && clauses.Has(kStep)) {
        update = counter.ConcatText(u" += ").Concat(clauses.Text(kStep));
    } else if (clauses.Has(kBy)) {
        // By is a whole expression of its own, such as "i := i * 2", whereas Step only gives the
        // amount to add. By therefore works without a counter too.
        update = clauses.Text(kBy);
    } else if (hasCounter) {
        update = counter.ConcatText(u" += 1");
    }
    const bool defaultStep = hasCounter && !clauses.Has(kStep) && !clauses.Has(kBy);
    // With To and an explicit step, the test and the update come after the body's first pass.
    const bool bodyFirst = !defaultStep && hasTo;

    if (update.IsEmpty() || bodyFirst) {
        block->anchor = static_cast<std::int32_t>(currentImage_->GetCodeLength());
    } else {
        std::int32_t skip = 0;
        // The first pass jumps over the update. Next and Continue return to the anchor, which lies
        // on the update, so later passes run it before the test.
        if (TZKError error = EmitJump(kJump, 0, &skip)) return error;
        block->anchor = static_cast<std::int32_t>(currentImage_->GetCodeLength());
        if (TZKError error = CompileText(update)) return error;
        if (TZKError error = CodeWriter(currentImage_).Byte(kOpFree).GetResult()) return error;
        if (TZKError error = PatchJump(skip, static_cast<std::int32_t>(currentImage_->GetCodeLength())))
            return error;
    }

    // The exit test E and the sense that keeps the loop going.
    VWideString test;
    std::int32_t stayWhen = kJumpWhenFalse;
    if (hasTo && hasCounter) {
        // With the default step, "i > (3)" is tested before the body. With an explicit step, "i ==
        // (10)" is tested after it, so the bound itself still gets its pass: from 0 in steps of 5
        // the body runs for 0, 5 and 10. Equality serves rising and falling steps alike, but the
        // counter must land on the bound. The brackets keep a compound bound together.
        test =
            counter.ConcatText(defaultStep ? u" > (" : u" == (").Concat(clauses.Text(kTo)).ConcatText(u")");
    } else if (clauses.Has(kUntil)) {
        test = clauses.Text(kUntil);
    } else if (clauses.Has(kWhile)) {
        test = clauses.Text(kWhile);
        // The other tests are true when the loop should end; While is true when it should go on,
        // so the sense is reversed.
        stayWhen = kJumpWhenTrue;
    } else if (arrayForm) {
        // The length is read again on each pass. An empty array gives "0 >= 0" at the default
        // start and ends the loop before its first pass.
        test = counter.ConcatText(u" >= (").Concat(array).ConcatText(u").GetLength()");
    }

    if (!test.IsEmpty()) {
        std::int32_t skip = -1;
        if (bodyFirst) {
            // On entry the test and the update are jumped over, and the anchor moves to the test,
            // so that Next and Continue arrive there.
            if (TZKError error = EmitJump(kJump, 0, &skip)) return error;
            block->anchor = static_cast<std::int32_t>(currentImage_->GetCodeLength());
        }
        if (TZKError error = CompileText(test)) return error;
        // Staying in the loop means stepping over the exit that follows, one leave and one jump: 1
        // + 5 = 6 bytes. A change to either instruction must change these sizes.
        if (TZKError error = EmitJump(stayWhen, kLeaveSize + kJumpSize)) return error;
        // Only the loop frame is open here, as the pass frame is entered further down or has been
        // left by Next. After this leave the exit reaches the end of the loop with no frame of its
        // own, just like a Break.
        if (TZKError error = EmitLeaves(1)) return error;
        if (TZKError error = EmitPendingJump(kJump, &block->fixups)) return error;
        if (bodyFirst) {
            if (!update.IsEmpty()) {
                if (TZKError error = CompileText(update)) return error;
                if (TZKError error = CodeWriter(currentImage_).Byte(kOpFree).GetResult()) return error;
            }
            // The first entry lands behind the update, directly at the start of a pass.
            if (TZKError error = PatchJump(skip, static_cast<std::int32_t>(currentImage_->GetCodeLength()))) {
                return error;
            }
        }
    }

    // Locals of the body live in this frame, so each pass begins without those of the pass before.
    if (TZKError error = EmitEnter(u"")) return error;  // the frame of each pass
    if (!arrayForm) return nullptr;

    // The reference designates the current element in every pass.
    if (TZKError error = AppendLocal(block, MakePrototype(kQSTypeReference), reference)) return error;
    CodeWriter code(currentImage_);
    code.Byte(kOpNew).Byte(kQSStorageStack).Byte(kQSTypeReference).String(reference);
    if (TZKError error = code.GetResult()) return error;
    if (TZKError error = CompileText(array.ConcatText(u"[").Concat(counter).ConcatText(u"]"))) return error;
    return CodeWriter(currentImage_).Byte(kOpStore).Byte(kQSStoreAssign).GetResult();
}

TZKError VQSCompiler::CompileNext(VQSSourceStream*) {
    if (currentBlockKind_ != kStatementFor) return "Next 文に対応する For 文がありません。";
    CompilerBlock* block = controlBlocks_.GetFromTop(0);
    // Leaves the pass frame only; the loop frame with the counter must survive for the next pass.
    // The exits patched below have already left both.
    if (TZKError error = EmitLeaves(1)) return error;
    if (TZKError error = EmitJumpBack(kJump, block->anchor)) return error;
    const TZKError error =
        PatchFixups(&block->fixups, static_cast<std::int32_t>(currentImage_->GetCodeLength()));
    PopControlBlock();
    return error;
}

// --- Break, Continue ---

TZKError VQSCompiler::CompileLoopJump(VQSSourceStream* statement, bool toEnd) {
    std::int32_t depth = 0;
    CompilerBlock* loop = FindEnclosingBlock(kStatementFor, kStatementUntil, &depth);
    if (loop == nullptr) {
        return toEnd ? "Break 文に対応する反復文が見つかりません。"
                     : "Continue 文に対応する反復文が見つかりません。";
    }
    // Continue keeps the For's loop frame: the next pass runs in it.
    const std::int32_t frames = CountFramesToLeave(depth, toEnd);

    // The token is only looked at. Unless it is a word, the position is put back and the jump is
    // unconditional.
    const std::uint32_t position = statement->GetPosition();
    std::int32_t kind = kTokenNone;
    const VWideString word = statement->GetToken(&kind);
    if (kind == kTokenWord) {
        if (word.CompareNoCase(u"If") != 0) {
            return toEnd ? "Break 文に不正な構文が指定されています。"
                         : "Continue 文に不正な構文が指定されています。";
        }
        if (TZKError error = CompileExpression(statement, 0, nullptr)) return error;
        // A false condition skips the leaves and the jump after them: with three frames that is 3
        // + 5 = 8 bytes. The count must match what EmitLeaves writes below.
        if (TZKError error = EmitJump(kJumpWhenFalse, frames * kLeaveSize + kJumpSize)) return error;
    } else {
        statement->SetPosition(position);
    }

    if (TZKError error = EmitLeaves(frames)) return error;
    // The end of the loop is not known yet, so Break waits in the loop's fixups, while Continue
    // can aim at the recorded anchor. In a While that is the condition; in a Repeat it is the
    // start of the body, so Until's condition is not evaluated on that path.
    return toEnd ? EmitPendingJump(kJump, &loop->fixups) : EmitJumpBack(kJump, loop->anchor);
}

TZKError VQSCompiler::CompileBreak(VQSSourceStream* statement) {
    return CompileLoopJump(statement, true);
}

TZKError VQSCompiler::CompileContinue(VQSSourceStream* statement) {
    return CompileLoopJump(statement, false);
}
