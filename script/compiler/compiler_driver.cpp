// The line reader, the statement dispatcher and the end checks of the compiler.
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <string>

#include "script/compiler/compiler.h"
#include "script/compiler/expression_text.h"
#include "script/compiler/token_text.h"
#include "script/runtime/image/image_tables.h"
#include "script/runtime/image/qs_instructions.h"

namespace {

// Statements compiled inside statements (macro replays, "@Compile", includes) stop here.
constexpr std::int32_t kMaximumStatementDepth = 256;

// A name's position here is the directive number: FindDirective returns it, CompileStatement
// indexes kDirectiveHandlers with it, and GateStatement compares it with the kDirective constants.
// A name moved or inserted has to move in all of these together.
constexpr const char16_t* kDirectiveNames[] = {
    u"@Error", u"@Warning", u"@Compile", u"@If",      u"@ElseIf", u"@Else",     u"@EndIf",     u"@Let",
    u"@Local", u"@For",     u"@Next",    u"@Literal", u"@Macro",  u"@EndMacro", u"@ExitMacro", u"@UndefMacro",
};

// The position is the keyword number that picks the handler from kStatementHandlers in
// CompileStatement, so both lists must keep the same order.
constexpr const char16_t* kStatementKeywords[] = {
    u"Include", u"DeclareType", u"DeclareDef", u"ExternDef", u"Variable", u"Constant", u"Data",
    u"EndData", u"Structure",   u"EndStruct",  u"Function",  u"EndFunc",  u"If",       u"ElseIf",
    u"Else",    u"EndIf",       u"Begin",      u"End",       u"Break",    u"Continue", u"Return",
    u"Goto",    u"Label",       u"Try",        u"Catch",     u"EndTry",   u"Throw",    u"For",
    u"Next",    u"While",       u"EndWhile",   u"Repeat",    u"Until",
};
// This checks the number of names, not their order; two swapped names would still build and run
// each other's handlers.
static_assert(std::size(kStatementKeywords) == kStatementCount);

// These are positions in kDirectiveNames counted from 0: "@Error" is 0, "@If" 3, "@EndIf" 6,
// "@Next" 10 and "@EndMacro" 13.
constexpr std::int32_t kDirectiveEndIf = 6;
constexpr std::int32_t kDirectiveNext = 10;
constexpr std::int32_t kDirectiveEndMacro = 13;

// Folds ASCII letters alone; full-width letters and other units come back unchanged and so match
// only themselves.
char16_t FoldCase(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The longest name of both tables, with room to spare.
constexpr std::int32_t kLongestName = 15;
using NamesByLength = std::array<std::uint64_t, kLongestName + 1>;

// For each length, a bit for every name of that length (bit i for name i).
template <std::size_t N>
constexpr NamesByLength MakeNamesByLength(const char16_t* const (&names)[N]) {
    // Each name takes one bit of a 64-bit mask, so a table cannot grow past 64 names.
    static_assert(N <= 64);
    NamesByLength masks{};
    // The bounds-checked at() turns a name longer than kLongestName into a build error, because
    // the tables below are constant expressions.
    for (std::size_t i = 0; i < N; ++i)
        masks.at(std::char_traits<char16_t>::length(names[i])) |= std::uint64_t{1} << i;
    return masks;
}

// For each of 32 classes of a unit (its low five bits, the same for a capital and a small letter),
// a bit for every name whose significant unit (its second for the directives, after "@", else its
// first) falls in the class.
using NamesByUnit = std::array<std::uint64_t, 32>;

template <std::size_t N>
constexpr NamesByUnit MakeNamesByUnit(const char16_t* const (&names)[N], std::size_t unit) {
    NamesByUnit masks{};
    // The low five bits drop the case: 'I' (0x49) and 'i' (0x69) both give 9. Other units such as
    // ')' (0x29) land there too, so a class is a filter and not yet a match.
    for (std::size_t i = 0; i < N; ++i) masks.at(names[i][unit] & 31u) |= std::uint64_t{1} << i;
    return masks;
}

constexpr NamesByLength kDirectivesByLength = MakeNamesByLength(kDirectiveNames);
constexpr NamesByLength kStatementKeywordsByLength = MakeNamesByLength(kStatementKeywords);
// Unit 1 is used because unit 0 is "@" in all the directive names and would tell nothing apart.
constexpr NamesByUnit kDirectivesByUnit = MakeNamesByUnit(kDirectiveNames, 1);
constexpr NamesByUnit kStatementKeywordsByUnit = MakeNamesByUnit(kStatementKeywords, 0);

// Every statement is looked up in both tables: only the names of the word's length whose
// significant unit is like the word's are compared, which leaves one name or none for most words.
template <std::size_t N>
std::int32_t FindNoCase(const char16_t* const (&names)[N], const NamesByLength& byLength,
                        const NamesByUnit& byUnit, std::size_t unit, const VWideString& word) {
    const std::int32_t length = word.GetLength();
    // Keeps both table reads below in range: a word longer than 15 units, an empty word, or a lone
    // "@" looked up as a directive (length 1, unit 1) is refused here.
    if (length > kLongestName || static_cast<std::size_t>(length) <= unit) return -1;
    const char16_t* units = word.GetText();
    const std::uint64_t alike = byUnit[units[unit] & 31u];
    // Visits the set bits from the lowest up, clearing one per turn. For "endtry", length 6 and
    // class 5 leave ElseIf (13) and EndTry (25); ElseIf fails at its second unit, and EndTry
    // matches, giving 25.
    for (std::uint64_t candidates = byLength[length] & alike; candidates != 0; candidates &= candidates - 1) {
        const int i = std::countr_zero(candidates);
        // The name has the word's length: the units alone settle it.
        std::int32_t k = 0;
        while (k < length && FoldCase(units[k]) == FoldCase(names[i][k])) ++k;
        if (k == length) return i;
    }
    return -1;
}

// The message for a statement block left open at the end of the source.
const char* UnclosedBlockMessage(std::int32_t kind) {
    switch (kind) {
        case kStatementData:
            return "Data ブロックが閉じられていません。";
        case kStatementStructure:
            return "Structure ブロックが閉じられていません。";
        case kStatementFunction:
            return "Function ブロックが閉じられていません。";
        // currentBlockKind_ can hold any of the three branch kinds of an If, and all of them are
        // closed by the same EndIf, so they share a message.
        case kStatementIf:
        case kStatementElseIf:
        case kStatementElse:
            return "If ブロックが閉じられていません。";
        case kStatementBegin:
            return "Begin ブロックが閉じられていません。";
        case kStatementFor:
            return "For ブロックが閉じられていません。";
        case kStatementWhile:
            return "While ブロックが閉じられていません。";
        case kStatementRepeat:
            return "Repeat ブロックが閉じられていません。";
        // A kind without a case of its own still gets a message, so Finish never hands a null text
        // to ReportError.
        default:
            return "制御ブロックが閉じられていません。";
    }
}

// The characters that end a physical line's first pass: the line ends, and what the comment search
// must look at (the comment mark and the openers of quotes and bracket groups).
constexpr std::uint64_t UnitBit(char16_t c) {
    // The mask keeps the shift below 64, but it also makes codes 64 apart share a bit: ';' (59)
    // and '{' (123) both give bit 59. Hence the separate masks for codes below 64 and from 64 to
    // 127.
    return std::uint64_t{1} << (c & 63);
}
constexpr std::uint64_t kLowStops =
    UnitBit(u'\r') | UnitBit(u'\n') | UnitBit(u';') | UnitBit(u'"') | UnitBit(u'\'') | UnitBit(u'(');
constexpr std::uint64_t kHighStops = UnitBit(u'[') | UnitBit(u'{');

bool IsStop(char16_t c) {
    // Units from 128 up, Japanese text among them, are never stops; the range tests also keep each
    // shift count within 0 to 63.
    return c < 64 ? (kLowStops >> c & 1) != 0 : c < 128 && (kHighStops >> (c & 63) & 1) != 0;
}

// Appends the source's next physical line, its line end (CR, LF, CR LF or LF CR) included, to the
// statement. plain tells whether the line holds no comment mark, quote or bracket, so that a
// comment search outside every group would pass over it finding nothing.
bool AppendPhysicalLine(VQSSourceStream* source, VQSSourceStream* statement, bool* plain) {
    const std::uint32_t start = source->GetPosition();
    const char16_t* data = source->GetData();
    const auto end = static_cast<std::uint32_t>(source->GetLength());
    std::uint32_t at = start;
    while (at < end && !IsStop(data[at])) ++at;
    *plain = at >= end || data[at] == u'\r' || data[at] == u'\n';
    while (at < end && data[at] != u'\r' && data[at] != u'\n') ++at;
    if (at < end) {
        // Only the opposite character completes a pair, so CR LF counts as one line end while LF
        // LF counts as two and keeps the empty line between them.
        const char16_t pair = data[at] == u'\r' ? u'\n' : u'\r';
        ++at;
        if (at < end && data[at] == pair) ++at;
    }
    // The source moves on before the buffer is reserved, so a line that could not be appended is
    // still consumed and the loop in Compile gets ahead.
    source->SetPosition(at);
    const std::int32_t count = static_cast<std::int32_t>(at - start);
    const std::int32_t length = statement->GetLength();
    const std::uint32_t needed = static_cast<std::uint32_t>(length) + static_cast<std::uint32_t>(count);
    // At the end of the source there is nothing to copy; this is success, and the statement stays
    // as it was.
    if (count == 0) return true;
    // Joined statements grow geometrically, so long continuations stay linear.
    const std::uint32_t room = needed < statement->GetCapacity() ? needed : needed + needed / 2;
    // A statement that fits the present capacity asks for no more than it needs; otherwise half as
    // much again is asked for, so 100 units needed with a capacity of 80 reserve 150.
    char16_t* buffer = statement->ReserveBuffer(room);
    if (buffer == nullptr) return false;
    std::memcpy(buffer + length, data + start, static_cast<std::size_t>(count) * sizeof(char16_t));
    statement->FixLength(static_cast<std::int32_t>(needed));
    return true;
}

// Removes trailing characters with codes up to 32.
void TrimEnd(VQSSourceStream* statement) {
    // Takes off the line end that AppendPhysicalLine copied along with blanks and tabs, so that
    // Compile can look at the last meaningful character. A full-width space is above 32 and stays.
    const char16_t* data = statement->GetData();
    std::int32_t length = statement->GetLength();
    while (length > 0 && data[length - 1] <= 32) --length;
    statement->FixLength(length);
}

}  // namespace

// The table lookup uses the second unit as its filter, so the "@" has to be tested here first.
std::int32_t VQSCompiler::FindDirective(const VWideString& word) {
    // Every directive starts with "@", which ordinary statements never do.
    return word.CharAt(0) == u'@'
               ? FindNoCase(kDirectiveNames, kDirectivesByLength, kDirectivesByUnit, 1, word)
               : -1;
}

std::int32_t VQSCompiler::FindStatementKeyword(const VWideString& word) {
    return FindNoCase(kStatementKeywords, kStatementKeywordsByLength, kStatementKeywordsByUnit, 0, word);
}

// Gathers physical lines into one statement, hands it to CompileStatement and reports a failure
// through ReportError. A null answer goes on with the next statement; any other answer ends the
// compilation and is returned. Errors in single statements therefore do not show in the return
// value when ReportError lets them pass.
TZKError VQSCompiler::Compile(VQSSourceStream* source, const char* sourceName) {
    sourceFileName_.AssignText(sourceName != nullptr ? sourceName : "");
    // The name is set only while it is empty, so a source compiled later, such as an included one,
    // does not replace the first one's name.
    if (fileName_.GetText().IsEmpty()) fileName_.GetText().AssignNarrowText(sourceFileName_.GetText());

    // Directive blocks already open belong to whoever started this compilation. The count marks
    // where this source's own blocks begin, so the end check neither reports nor deletes the
    // others.
    const std::int32_t directivesBefore = directiveBlocks_.GetCount();
    TZKError answer = nullptr;
    VWideString open;  // the quotes and brackets the comment search is inside
    // One statement buffer serves every statement of the source, so that joining lines does not
    // allocate for each statement anew.
    VQSSourceStream statement;
    std::int32_t line = 1;
    // The body runs at least once, so an empty source still passes one empty statement to
    // CompileStatement.
    do {
        statement.FixLength(0);
        statement.SetPosition(0);
        const std::int32_t statementLine = line;
        std::uint32_t scanned = 0;
        open.FixLength(0);
        TZKError error = nullptr;
        for (;;) {
            bool plain = false;
            if (!AppendPhysicalLine(source, &statement, &plain)) {
                error = kNoMemoryMessage;
                break;
            }
            ++line;
            // In late-comment mode the comment stays for CompileStatement to cut. A plain line
            // must still be searched while a group is open, because closers such as ")" are not
            // among the stops that make a line not plain.
            if ((mode_.GetValue() & kModeLateComments) == 0 && !(plain && open.IsEmpty())) {
                // The search goes on where the last line's search ended, inside the same groups.
                statement.SetPosition(scanned);
                statement.SkipToCharResuming(u';', &open);
                // Stopping before the end means a comment mark was found outside all groups.
                // Cutting there before the continuation test lets "f(a, ; first" continue on its
                // comma, while a backslash inside a comment joins nothing.
                if (!statement.IsAtEnd()) {
                    statement.FixLength(static_cast<std::int32_t>(statement.GetPosition()));
                }
            }
            TrimEnd(&statement);
            const std::int32_t length = statement.GetLength();
            if (length == 0) break;
            const char16_t last = statement.CharAt(length - 1);
            // The backslash is dropped, but "(", "+" and "," are part of the statement and stay. A
            // blank line after one of those three is trimmed away again and the joining goes on;
            // after a backslash it ends the statement.
            if (last == u'\\') {
                statement.FixLength(length - 1);
            } else if (last != u'(' && last != u'+' && last != u',') {
                break;
            }
            if (source->IsAtEnd()) break;
            // The next comment search starts at the join, since the text before it has been
            // searched already and its open groups are kept in open.
            scanned = static_cast<std::uint32_t>(statement.GetLength());
        }
        std::int32_t failureLine = statementLine;
        if (error == nullptr) {
            statement.SetPosition(0);
            // Cleared on both sides of the call, so a loop failure noted during one statement
            // cannot move the reported line of another.
            loopFailureLine_ = 0;
            error = CompileStatement(&statement, statementLine, nullptr, true);
            // A compile-time loop's own failure belongs to its "@For" line.
            if (loopFailureLine_ != 0) failureLine = loopFailureLine_;
            loopFailureLine_ = 0;
        }
        if (error != nullptr) {
            answer = ReportError(GetErrorMessage(error), sourceName, failureLine);
            if (answer != nullptr) break;
        }
    } while (!source->IsAtEnd());

    // The "@If", "@For" and "@Macro" blocks of a source end with it.
    if (answer == nullptr) answer = ReportUnclosedDirectives(directivesBefore, sourceName);
    // The blocks go even when ReportError stopped the compilation, so none of this source's blocks
    // is left to record or skip lines of the source around it.
    if (directiveBlocks_.GetCount() > directivesBefore) DeleteDirectiveBlocksFrom(directivesBefore);
    return answer;
}

// The steps run in a fixed order: text macros, pattern macros, late text macros, late comments,
// then the first word, which the directive gate sees before any handler. Each step starts from the
// saved position and may rewrite the statement or run macros that change the mode or the block
// stack, so both are read afresh.
TZKError VQSCompiler::CompileStatement(VQSSourceStream* statement, std::int32_t line, const char* fileName,
                                       bool patternMacros) {
    // Tested before counting, so 256 levels run and the next one is refused with an ordinary
    // compile error instead of exhausting the machine stack.
    if (statementDepth_ >= kMaximumStatementDepth) return "マクロ展開の入れ子が深すぎます。";
    ++statementDepth_;
    const NestingLevel level(&statementDepth_);

    currentLine_ = line;
    // Compile passes null because it has set the name itself; null or an empty name keeps the
    // current one.
    if (fileName != nullptr && fileName[0] != 0) {
        sourceFileName_.AssignText(fileName);
        if (fileName_.GetText().IsEmpty()) fileName_.GetText().AssignNarrowText(fileName);
    }

    const DirectiveBlock* block =
        directiveBlocks_.GetCount() > 0 ? directiveBlocks_.GetAt(directiveBlocks_.GetCount() - 1) : nullptr;
    // Lines of a macro or "@For" body are stored unexpanded, so their text macros take the values
    // of the replay and not those of the recording.
    const bool recording =
        block != nullptr && (block->kind == kDirectiveMacro || block->kind == kDirectiveFor);
    // The mode is read at each step: a macro run by an earlier step may have changed it.
    TZKError error = nullptr;
    // With neither bit set, text macros run here, before the pattern macros. kModeLateTextMacros
    // alone moves them after; kModeNoTextMacros turns off both places, also when the two bits are
    // set together.
    if (!recording && (mode_.GetValue() & (kModeLateTextMacros | kModeNoTextMacros)) == 0) {
        error = ExpandTextMacro(statement);
        if (error != nullptr) return error;
    }

    // Looked up again: the text macros may have run macro functions.
    block =
        directiveBlocks_.GetCount() > 0 ? directiveBlocks_.GetAt(directiveBlocks_.GetCount() - 1) : nullptr;
    std::uint32_t position = statement->GetPosition();
    // A state other than 0 marks a block whose lines are being passed over; matching them would
    // run macros for code that must have no effect.
    if (patternMacros && (mode_.GetValue() & kModePatternMacros) != 0 &&
        (block == nullptr || block->state == 0)) {
        // The blank test moves the position, so it is put back before matching. Blank statements
        // are not offered to the patterns.
        const bool empty = statement->SkipSpace() != 0;
        statement->SetPosition(position);
        if (!empty) {
            bool consumed = false;
            error = ApplyPatternMacros(statement, position, &consumed);
            if (error != nullptr || consumed) return error;
        }
    }

    if (!recording && (mode_.GetValue() & (kModeLateTextMacros | kModeNoTextMacros)) == kModeLateTextMacros) {
        statement->SetPosition(position);
        error = ExpandTextMacro(statement);
        if (error != nullptr) return error;
        position = 0;
    }

    // Cutting the comment this late lets macros see the text after ";". The price is in the line
    // joining: Compile tests the last character with the comment still there, so "a, ; note" does
    // not continue in this mode.
    if ((mode_.GetValue() & kModeLateComments) != 0) {
        statement->SetPosition(position);
        statement->SkipToChar(u';');
        if (!statement->IsAtEnd()) statement->FixLength(static_cast<std::int32_t>(statement->GetPosition()));
        position = 0;
    }

    statement->SetPosition(position);
    const TokenText token(statement, nullptr);
    const VWideString& word = token.Get();
    const std::int32_t directive = FindDirective(word);

    // The block may have changed while the pattern macros ran.
    if (GateStatement(statement, directive, &error)) return error;
    // This comes after the gate on purpose: blank lines inside a macro or "@For" body are recorded
    // like the others.
    if (word.IsEmpty()) return nullptr;

    if (directive >= 0) {
        static constexpr StatementHandler kDirectiveHandlers[] = {
            &VQSCompiler::DirectiveError,     &VQSCompiler::DirectiveWarning,
            &VQSCompiler::DirectiveCompile,   &VQSCompiler::DirectiveIf,
            &VQSCompiler::DirectiveElseIf,    &VQSCompiler::DirectiveElse,
            &VQSCompiler::DirectiveEndIf,     &VQSCompiler::DirectiveLet,
            &VQSCompiler::DirectiveLocal,     &VQSCompiler::DirectiveFor,
            &VQSCompiler::DirectiveNext,      &VQSCompiler::DirectiveLiteral,
            &VQSCompiler::DirectiveMacro,     &VQSCompiler::DirectiveEndMacro,
            &VQSCompiler::DirectiveExitMacro, &VQSCompiler::DirectiveUndefMacro,
        };
        return RunHandler(kDirectiveHandlers[directive], statement);
    }

    // The whole stack is searched, not just its top, because an "@If" block may lie above the
    // macro function's frame. Directives have returned already and stay allowed inside such a
    // function.
    for (std::int32_t i = 0; i < directiveBlocks_.GetCount(); ++i) {
        const DirectiveBlock* frame = directiveBlocks_.GetAt(i);
        if (frame != nullptr && frame->kind == kDirectiveFrame && frame->functionCall) {
            return "マクロ関数内では擬似命令以外は使用できません。";
        }
    }

    const std::int32_t keyword = FindStatementKeyword(word);
    if (keyword >= 0) {
        static constexpr StatementHandler kStatementHandlers[] = {
            &VQSCompiler::CompileInclude,   &VQSCompiler::CompileDeclareType, &VQSCompiler::CompileDeclareDef,
            &VQSCompiler::CompileExternDef, &VQSCompiler::CompileVariable,    &VQSCompiler::CompileConstant,
            &VQSCompiler::CompileData,      &VQSCompiler::CompileEndData,     &VQSCompiler::CompileStructure,
            &VQSCompiler::CompileEndStruct, &VQSCompiler::CompileFunction,    &VQSCompiler::CompileEndFunc,
            &VQSCompiler::CompileIf,        &VQSCompiler::CompileElseIf,      &VQSCompiler::CompileElse,
            &VQSCompiler::CompileEndIf,     &VQSCompiler::CompileBegin,       &VQSCompiler::CompileEnd,
            &VQSCompiler::CompileBreak,     &VQSCompiler::CompileContinue,    &VQSCompiler::CompileReturn,
            &VQSCompiler::CompileGoto,      &VQSCompiler::CompileLabel,       &VQSCompiler::CompileTry,
            &VQSCompiler::CompileCatch,     &VQSCompiler::CompileEndTry,      &VQSCompiler::CompileThrow,
            &VQSCompiler::CompileFor,       &VQSCompiler::CompileNext,        &VQSCompiler::CompileWhile,
            &VQSCompiler::CompileEndWhile,  &VQSCompiler::CompileRepeat,      &VQSCompiler::CompileUntil,
        };
        static_assert(std::size(kStatementHandlers) == kStatementCount);
        return RunHandler(kStatementHandlers[keyword], statement);
    }

    return CompileDeclarationOrExpression(statement, word, position);
}

// Decides by the innermost block alone. True means the statement is finished, whether recorded,
// skipped or failed with *error set; false lets CompileStatement go on with it.
bool VQSCompiler::GateStatement(VQSSourceStream* statement, std::int32_t directive, TZKError* error) {
    *error = nullptr;
    const std::int32_t count = directiveBlocks_.GetCount();
    DirectiveBlock* block = count > 0 ? directiveBlocks_.GetAt(count - 1) : nullptr;
    if (block == nullptr) return false;

    bool record = false;
    switch (block->kind) {
        case kDirectiveMacro:
            // Macro bodies keep no nesting count: the first "@EndMacro" ends the recording and
            // goes on to its handler.
            if (directive == kDirectiveEndMacro) return false;
            record = true;
            break;
        case kDirectiveFor:
            // Counts inner loops so that their "@Next" stays in the body. From 0, an inner "@For"
            // gives 1 and its "@Next" 0, both recorded; the next "@Next" gives -1 and passes
            // through to close this loop.
            if (directive == kDirectiveFor) ++block->nesting;
            if (directive == kDirectiveNext) --block->nesting;
            if (block->nesting < 0) return false;
            record = true;
            break;
        case kDirectiveIf:
        case kDirectiveElseIf:
        case kDirectiveElse:
        case kDirectiveElse + 1:
            // In a branch not taken, directives 3 to 6 ("@If" to "@EndIf") still reach their
            // handlers, so nested conditions stay paired. Everything else is skipped, ordinary
            // statements (-1) and "@Let" (7) included.
            return block->state != 0 && (directive < kDirectiveIf || directive > kDirectiveEndIf);
        default:
            return false;
    }
    // A body with a state other than 0 is swallowed without being kept; its end is still found by
    // the tests above.
    if (record && block->state == 0) {
        // A copy is needed because Compile reuses its one statement buffer for the next statement.
        // The block owns the copy once Add succeeds; until then it is deleted here.
        VQSSourceStream* copy = statement->Duplicate();
        if (copy == nullptr || block->lines.Add(copy) < 0) {
            delete copy;
            *error = kNoMemoryMessage;
        }
    }
    return true;
}

// Tries the macros in table order against the statement from the position. The first one that
// matches takes the statement unless its result is a nonzero Integer, in which case the macros
// after it are tried as well.
TZKError VQSCompiler::ApplyPatternMacros(VQSSourceStream* statement, std::uint32_t position, bool* consumed) {
    *consumed = false;
    // Walk by name rather than by index: a macro's body may define or remove macros.
    VWideString previous;
    bool first = true;
    for (;;) {
        std::int32_t index = 0;
        if (!first && macros_.FindTag(previous.GetText(), &index)) ++index;
        first = false;
        if (index >= macros_.GetCount()) return nullptr;
        VQSTagEntry* entry = macros_.GetAt(index);
        // The name is copied because running the macro may remove this entry, and the next turn
        // needs the name to find its place again.
        if (entry == nullptr || !previous.Assign(entry->GetTag())) return nullptr;

        auto* macro = static_cast<MacroRecord*>(entry->GetValue());
        // Macros without a pattern are called by other means, and "@epilogue" is left for Finish
        // to run.
        if (macro == nullptr || macro->pattern == nullptr || previous.Compare(u"@epilogue") == 0) continue;
        // A constant with the macro's own name acts as its switch: Integer 0 turns the macro off,
        // while no constant, another value or another type leaves it on.
        const TZKObject* disabling = constants_.FindValue(previous.GetText());
        if (disabling != nullptr) {
            const auto* value = static_cast<const VQSObject*>(disabling);
            if (value->GetTypeTag() == kQSTypeInteger &&
                static_cast<const VQSInteger*>(value)->GetValue() == 0) {
                continue;
            }
        }

        // A failed match may have moved the position, so each macro starts again from the same
        // place.
        statement->SetPosition(position);
        VWideStringArray captures;
        // Non-null means no match. That is the normal case here, so the message is dropped and the
        // next macro tried.
        if (statement->MatchNodeList(macro->pattern, 0, &messageBuffer_, &captures) != nullptr) continue;

        VQSObject* result = nullptr;
        const TZKError error = ExpandMacroCall(macro, &captures, &result);
        if (error != nullptr) {
            delete result;
            return error;
        }
        // No result, a value of another type and Integer 0 all count as having taken the
        // statement.
        const bool goOn = result != nullptr && result->GetTypeTag() == kQSTypeInteger &&
                          static_cast<const VQSInteger*>(result)->GetValue() != 0;
        delete result;
        if (!goOn) {
            *consumed = true;
            return nullptr;
        }
    }
}

// Handlers read just what they need, and this shared check catches the rest: if a handler stops
// before a stray "foo", the error names 'foo'.
TZKError VQSCompiler::RunHandler(StatementHandler handler, VQSSourceStream* statement) {
    const TZKError error = (this->*handler)(statement);
    if (error != nullptr) return error;
    const TokenText rest(statement, nullptr);
    const VWideString& token = rest.Get();
    if (token.IsEmpty()) return nullptr;
    VString message("ステートメントの末尾に謎の構文 '");
    message.Append(VString::VStringFromWideText(token.GetText(), token.GetLength()));
    message.AppendText("' を発見しました。");
    return ComposeMessage(message);
}

TZKError VQSCompiler::CompileDeclarationOrExpression(VQSSourceStream* statement, const VWideString& word,
                                                     std::uint32_t position) {
    // A type name can also begin an expression, so one token of lookahead decides: in "Integer x"
    // the x is no operator, which makes it a declaration.
    if (FindTypeTag(word.GetText()) >= 0) {
        // A type name not followed by an operator starts a declaration; the token is read in place.
        statement->SkipSpace();
        const std::uint32_t start = statement->GetPosition();
        statement->ScanToken(nullptr);
        OperatorInfo info;
        if (ScanOperator(&info, statement->GetText() + start,
                         static_cast<std::int32_t>(statement->GetPosition() - start), false) != nullptr) {
            // Back to the type name, because CompileVariable reads the declaration from its first
            // word.
            statement->SetPosition(position);
            return RunHandler(&VQSCompiler::CompileVariable, statement);
        }
    }
    statement->SetPosition(position);
    // Inside a Data block a line that starts with neither a keyword nor a declaration is read as
    // constant data instead of an expression.
    if (currentBlockKind_ == kStatementData) return RunHandler(&VQSCompiler::CompileConstant, statement);

    const TZKError error = CompileExpression(statement, 0, nullptr);
    if (error != nullptr) return error;
    // An expression used as a statement has no taker for its value, so a Free instruction follows
    // it.
    currentImage_->WriteByte(kOpFree);
    return nullptr;
}

// Closes the compilation once the sources are done. The epilogue macro runs first because it may
// still emit code or open and close blocks; only then are open blocks checked, the initialiser
// ended and both images joined.
TZKError VQSCompiler::Finish() {
    if (targetImage_ == nullptr) return "内部エラーが発生しました。";
    std::int32_t index = 0;
    if (macros_.FindTag(u"@epilogue", &index)) {
        auto* epilogue = static_cast<MacroRecord*>(macros_.GetAt(index)->GetValue());
        if (epilogue != nullptr) {
            VWideStringArray noArguments;
            // No result pointer is passed because the epilogue's value is not wanted.
            const TZKError error = ExpandMacroCall(epilogue, &noArguments, nullptr);
            if (error != nullptr) {
                const TZKError answer =
                    ReportError(GetErrorMessage(error), sourceFileName_.GetText(), currentLine_);
                if (answer != nullptr) return answer;
            }
        }
    }
    // -1 means no statement block is open. Otherwise the innermost one alone is reported, however
    // many are open.
    if (currentBlockKind_ != -1) {
        const TZKError answer =
            ReportError(UnclosedBlockMessage(currentBlockKind_), sourceFileName_.GetText(), currentLine_);
        if (answer != nullptr) return answer;
    }

    // The initialiser needs its own Return, since nothing may run on past its last statement once
    // it lies inside the target image.
    initializerImage_.WriteByte(kOpReturn);
    initializerImage_.WriteByte(kReturnNoValue);
    initializerImage_.UpdateCodeView();
    targetImage_->UpdateCodeView();
    // Must be read before Link, which makes the code grow: if the target holds 120 bytes, the
    // initialiser is entered at offset 120.
    const auto entry = static_cast<std::int32_t>(targetImage_->GetCodeSize());
    const TZKError error = targetImage_->Link(initializerImage_);
    if (error != nullptr) return error;
    // The offset goes into the target's initialiser list; without this entry the linked code would
    // be in the image but not listed as an initialiser.
    if (!AddListNumber(targetImage_->GetInitializers(), entry)) return kNoMemoryMessage;
    return nullptr;
}
