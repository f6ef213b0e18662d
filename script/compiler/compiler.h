// The single-pass compiler from Qurello script source to an executable image. The source is read
// line by line, physical lines joined into statements, and each statement dispatched on its first
// word to a directive, a statement handler, a declaration or an expression; every handler emits
// instruction bytes at once through the image-building calls. There is no syntax tree.
//
// Every operation that can fail returns a TZKError: null, or a Shift-JIS message (a static text or
// the message buffer's text, valid until the next composed message).
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/text/narrow_string.h"
#include "foundation/object/object.h"
#include "script/compiler/compiler_records.h"
#include "script/compiler/source_stream.h"
#include "script/compiler/space_name_index.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_str_tag_array.h"
#include "script/runtime/values/qs_string.h"

class CodeWriter;
class TZKFileObject;

class VQSCompiler : public TZKObject {
    TZK_DECLARE_CLASS(VQSCompiler, TZKObject)
public:
    // Mode flags: the low bits of "@macromode".
    static constexpr std::int64_t kModePatternMacros = 1;
    static constexpr std::int64_t kModeLateComments = 2;
    static constexpr std::int64_t kModeLateTextMacros = 4;
    static constexpr std::int64_t kModeNoTextMacros = 8;

    VQSCompiler();
    ~VQSCompiler() override;

    // Slots 4-12.
    virtual TZKError Initialize(VQSExecutionImage* target, const char* sourceName);
    virtual TZKError Compile(VQSSourceStream* source, const char* sourceName);
    virtual TZKError CompileStatement(VQSSourceStream* statement, std::int32_t line, const char* fileName,
                                      bool patternMacros);
    virtual TZKError Finish();
    virtual TZKFileObject* OpenIncludeFile(const char* name);
    // Null to go on, anything else to stop.
    virtual TZKError ReportError(const char* message, const char* fileName, std::int32_t line);
    virtual TZKError ReportWarning(const char* message, const char* fileName, std::int32_t line);
    virtual TZKError ExpandTextMacro(VQSSourceStream* statement);
    virtual VQSObject* GetPredefinedMacro(const char16_t* name);

    // Expressions and compile-time evaluation.
    TZKError CompileExpression(VQSSourceStream* stream, std::int32_t minimum, const char16_t* terminators);
    TZKError CompileArgumentList(std::int32_t* count, VQSSourceStream* stream);
    TZKError ScanOperator(OperatorInfo* info, const VWideString& token, bool unaryOperand);
    // The same for the token's units read in place.
    TZKError ScanOperator(OperatorInfo* info, const char16_t* units, std::int32_t length, bool unaryOperand);
    std::int32_t FindLocalVariable(const char16_t* name);
    TZKError ParseMacroArguments(VWideStringArray* texts, VQSSourceStream* stream);
    TZKError ExpandMacroCall(MacroRecord* macro, VWideStringArray* arguments, VQSObject** result);
    TZKError EvaluateConstantExpression(VQSObject** value, VQSSourceStream* stream, std::int32_t minimum,
                                        const char16_t* terminators, bool dereference);
    TZKError ParseParameterList(VQSSourceStream* stream, VPtrArray* types, VWideStringArray* names);
    TZKError DeclareParameters(CompilerBlock* block, const VPtrArray& types, const VWideStringArray& names);

    // Records and tables.
    std::int32_t InsertNamedEntry(VQSCompilerRecordArray* table, const char16_t* name, TZKObject* object);
    std::int32_t SetConstant(const char16_t* name, VQSObject* value);
    void DeleteNamedEntries(VQSCompilerRecordArray* table, std::int32_t first, std::int32_t count);
    CompilerBlock* FindEnclosingBlock(std::int32_t lowestKind, std::int32_t highestKind, std::int32_t* depth);

    // Composes a message in the message buffer and returns its text.
    TZKError ComposeMessage(const VString& text);

    std::int32_t GetErrorCount() const { return errorCount_; }
    std::int32_t GetWarningCount() const { return warningCount_; }
    const VString& GetSourceFileName() const { return sourceFileName_; }
    const VString& GetMessageBuffer() const { return messageBuffer_; }
    std::int32_t GetCurrentLine() const { return currentLine_; }
    VQSExecutionImage* GetTargetImage() const { return targetImage_; }
    VQSExecutionImage* GetCurrentImage() const { return currentImage_; }
    VQSContext& GetEvaluationContext() { return evaluationContext_; }

protected:
    // Directive handlers (directive table order).
    TZKError DirectiveError(VQSSourceStream* statement);
    TZKError DirectiveWarning(VQSSourceStream* statement);
    TZKError DirectiveCompile(VQSSourceStream* statement);
    TZKError DirectiveIf(VQSSourceStream* statement);
    TZKError DirectiveElseIf(VQSSourceStream* statement);
    TZKError DirectiveElse(VQSSourceStream* statement);
    TZKError DirectiveEndIf(VQSSourceStream* statement);
    TZKError DirectiveLet(VQSSourceStream* statement);
    TZKError DirectiveLocal(VQSSourceStream* statement);
    TZKError DirectiveFor(VQSSourceStream* statement);
    TZKError DirectiveNext(VQSSourceStream* statement);
    TZKError DirectiveLiteral(VQSSourceStream* statement);
    TZKError DirectiveMacro(VQSSourceStream* statement);
    TZKError DirectiveEndMacro(VQSSourceStream* statement);
    TZKError DirectiveExitMacro(VQSSourceStream* statement);
    TZKError DirectiveUndefMacro(VQSSourceStream* statement);

    // Statement handlers (statement-keyword table order).
    TZKError CompileInclude(VQSSourceStream* statement);
    TZKError CompileDeclareType(VQSSourceStream* statement);
    TZKError CompileDeclareDef(VQSSourceStream* statement);
    TZKError CompileExternDef(VQSSourceStream* statement);
    TZKError CompileVariable(VQSSourceStream* statement);
    TZKError CompileConstant(VQSSourceStream* statement);
    TZKError CompileData(VQSSourceStream* statement);
    TZKError CompileEndData(VQSSourceStream* statement);
    TZKError CompileStructure(VQSSourceStream* statement);
    TZKError CompileEndStruct(VQSSourceStream* statement);
    TZKError CompileFunction(VQSSourceStream* statement);
    TZKError CompileEndFunc(VQSSourceStream* statement);
    TZKError CompileIf(VQSSourceStream* statement);
    TZKError CompileElseIf(VQSSourceStream* statement);
    TZKError CompileElse(VQSSourceStream* statement);
    TZKError CompileEndIf(VQSSourceStream* statement);
    TZKError CompileBegin(VQSSourceStream* statement);
    TZKError CompileEnd(VQSSourceStream* statement);
    TZKError CompileBreak(VQSSourceStream* statement);
    TZKError CompileContinue(VQSSourceStream* statement);
    TZKError CompileReturn(VQSSourceStream* statement);
    TZKError CompileGoto(VQSSourceStream* statement);
    TZKError CompileLabel(VQSSourceStream* statement);
    TZKError CompileTry(VQSSourceStream* statement);
    TZKError CompileCatch(VQSSourceStream* statement);
    TZKError CompileEndTry(VQSSourceStream* statement);
    TZKError CompileThrow(VQSSourceStream* statement);
    TZKError CompileFor(VQSSourceStream* statement);
    TZKError CompileNext(VQSSourceStream* statement);
    TZKError CompileWhile(VQSSourceStream* statement);
    TZKError CompileEndWhile(VQSSourceStream* statement);
    TZKError CompileRepeat(VQSSourceStream* statement);
    TZKError CompileUntil(VQSSourceStream* statement);

    // State (in the order the compiler keeps it).
    VQSStrTagArray externalNames_;
    VQSStrTagArray typeNames_;       // 0 empty, 1-6 built-in, 7 empty, structures from 8
    VQSStrTagArray storageClasses_;  // 0 empty, STACK, THIS, GLOBAL, STATIC, AUTO
    VQSCompilerRecordArray constants_;
    VQSCompilerRecordArray literals_;
    VQSCompilerRecordArray macros_;
    VQSInteger mode_;
    VObjArray<DirectiveBlock> directiveBlocks_;  // innermost last
    VQSInteger lineNumber_;
    VQSString fileName_;
    VObjArray<CompilerBlock> controlBlocks_;  // innermost last
    // Popped blocks, emptied, for the blocks opened after them: a block's arrays are not made
    // afresh for every loop or branch.
    VObjArray<CompilerBlock> spareBlocks_;
    std::int32_t currentBlockKind_ = -1;
    VQSExecutionImage* targetImage_ = nullptr;
    VQSExecutionImage* currentImage_ = nullptr;
    VQSExecutionImage initializerImage_;
    VQSContext evaluationContext_;
    VString sourceFileName_;
    std::int32_t currentLine_ = 0;
    std::int32_t errorCount_ = 0;
    std::int32_t warningCount_ = 0;
    VString messageBuffer_;

    // --- driver: line reader, statement dispatcher and end checks ---
private:
    using StatementHandler = TZKError (VQSCompiler::*)(VQSSourceStream* statement);

    // Index in the directive or the statement-keyword table (ASCII case ignored), or -1.
    static std::int32_t FindDirective(const VWideString& word);
    static std::int32_t FindStatementKeyword(const VWideString& word);
    // Runs a directive or statement handler, then refuses a token left on the line.
    TZKError RunHandler(StatementHandler handler, VQSSourceStream* statement);
    // Tries the pattern macros at the position; consumed tells whether one took the statement.
    TZKError ApplyPatternMacros(VQSSourceStream* statement, std::uint32_t position, bool* consumed);
    // The block gate of recording and skipping directive blocks: true when the statement is
    // recorded or skipped and so done with.
    bool GateStatement(VQSSourceStream* statement, std::int32_t directive, TZKError* error);
    TZKError CompileDeclarationOrExpression(VQSSourceStream* statement, const VWideString& word,
                                            std::uint32_t position);
    // Compiles statements nested inside the current one (macro replays, "@Compile", includes):
    // the depth is bounded so that text that keeps making statements ends with an error.
    std::int32_t statementDepth_ = 0;

    // --- expressions: the expression compiler, the constant evaluator, macro calls, parameters ---
public:
    // Nesting of expressions, brackets and compile-time evaluations, counted over every text they
    // compile or evaluate: a level past the limit fails with a compile error instead of
    // exhausting the machine stack.
    static constexpr std::int32_t kMaxExpressionNesting = 1024;
    // The tag of a type name: its tag in the type-name table (exact), else 1 to 6 for the built-in
    // value types compared without regard to case; -1 for any other name and the empty one.
    std::int32_t FindTypeTag(const char16_t* name) const;
    // Constant evaluation applies value operations in this context: the evaluation context,
    // unless the owner lends another one (null gives the evaluation context back).
    void SetOperationContext(VQSContext* context);
    VQSContext* GetOperationContext() const { return operationContext_; }

private:
    TZKError EnterExpression();
    TZKError CompileOperand(VQSSourceStream* stream, const char16_t* terminators);
    TZKError CompileWord(VQSSourceStream* stream, const VWideString& word, std::int32_t kind,
                         const char16_t* terminators);
    TZKError CompileOperator(VQSSourceStream* stream, const OperatorInfo& info, std::int32_t precedence,
                             const char16_t* terminators);
    // A named compile-time value, indexed while it is an Array and "[" follows, as an immediate.
    TZKError CompileNamedValue(VQSSourceStream* stream, VQSObject* value);
    TZKError CompileTypeValue(VQSSourceStream* stream, std::int32_t tag);
    TZKError CompileStorageClass(VQSSourceStream* stream, std::int32_t storageClass);
    // A call of the name or the variable it names, in the storage class (1 to 5).
    TZKError CompileNameUse(VQSSourceStream* stream, const VWideString& name, std::int32_t storageClass);
    TZKError EmitImmediate(const VQSObject* value);
    // The slot of a global (space 0) or data object (space 1) of the current image for a Load
    // whose operand lies at the position, with the reference recorded; -1 when there is none.
    std::int32_t ResolveImageSlot(std::int32_t space, const VWideString& name, std::int32_t position);
    // The number of the name in the image's global (space 0) or data (space 1) names, or -1.
    std::int32_t FindSpaceName(VQSExecutionImage* image, std::int32_t space, const char16_t* name);
    // 1 to 5 for a storage-class word (ASCII case ignored), else -1.
    std::int32_t FindStorageClass(const VWideString& word) const;
    bool FunctionHasThis();

    TZKError EvaluateOperand(std::unique_ptr<VQSObject>* value, VQSSourceStream* stream,
                             const char16_t* terminators, bool dereference);
    TZKError EvaluateWord(std::unique_ptr<VQSObject>* value, VQSSourceStream* stream, const VWideString& word,
                          std::int32_t kind, const char16_t* terminators);
    TZKError EvaluateOperator(std::unique_ptr<VQSObject>* value, VQSSourceStream* stream,
                              const OperatorInfo& info, std::int32_t precedence, const char16_t* terminators,
                              bool dereference);
    TZKError EvaluateMemberCall(std::unique_ptr<VQSObject>* value, VQSSourceStream* stream, bool dereference);
    TZKError EvaluateIndex(std::unique_ptr<VQSObject>* value, VQSSourceStream* stream);
    // What "@isdefined" answers for the name.
    std::int32_t ClassifyName(const VWideString& name);

    // "@", "@compile" (either case) name compile-time code.
    static bool IsCompileWord(const VWideString& word);
    // The parenthesised String argument of "@compile" and its relatives; the composed messages
    // name the word, the others always "@compile".
    TZKError ReadTextArgument(VWideString* text, VQSSourceStream* stream, const VWideString& word,
                              bool composedMessages);
    MacroRecord* FindMacroFunction(const VWideString& name) const;
    TZKError CallMacroFunction(std::unique_ptr<VQSObject>* result, MacroRecord* macro,
                               VQSSourceStream* stream);
    TZKError BindMacroArguments(DirectiveBlock* scope, bool function, const VWideStringArray& parameters,
                                const VWideStringArray* arguments);
    // A token that is an operator but no unary one cannot start an operand: the message, else null.
    TZKError RefuseOperatorOperand(const VWideString& token, std::int32_t kind);

    std::int32_t expressionNesting_ = 0;
    VQSContext* operationContext_ = &evaluationContext_;
    // The name indexes of the spaces of the target image and of the initialiser (global, data).
    SpaceNameIndex targetSpaces_[2];
    SpaceNameIndex initializerSpaces_[2];

    // --- directives: messages, conditional lines, compile-time variables and loops, macros ---
public:
    // The compile-time "@For" passes of one compilation, of all loops together: a pass past them
    // fails, so that a condition that stays true, or loops nested deep, cannot hang the compiler.
    static constexpr std::int32_t kMaxForPasses = 1000000;

private:
    DirectiveBlock* GetInnermostDirectiveBlock() const;
    // Deletes the directive blocks from the index up, innermost first.
    void DeleteDirectiveBlocksFrom(std::int32_t index);
    // Evaluates the whole text as a constant expression (dereference: value mode, else
    // assignment mode).
    TZKError EvaluateText(VQSObject** value, const VWideString& text, bool dereference);
    // The condition of "@If" and "@ElseIf": a value without truth is an error.
    TZKError EvaluateDirectiveCondition(VQSSourceStream* stream, bool* truth);
    // "@Error" and "@Warning": the String's text goes to ReportError or ReportWarning.
    TZKError ReportDirectiveMessage(VQSSourceStream* statement, bool warning);
    // Reports the directive blocks from the index up as left open, innermost first, each at the
    // line that opened it; null, or the first non-null answer of ReportError.
    TZKError ReportUnclosedDirectives(std::int32_t first, const char* sourceName);
    // The passes of the "@For" block at the top of the directive-block stack; inBody tells whether
    // a failure came from a line of the body rather than from the loop's own clauses.
    TZKError RunForLoop(DirectiveBlock* loop, bool* inBody);
    // A pass: its frame, with the reference bound to the counter's element, over the depth.
    TZKError OpenForPass(const DirectiveBlock& loop);
    // The body lines in order; exited tells that "@ExitMacro" closed the pass.
    TZKError ReplayForBody(const DirectiveBlock& loop, std::int32_t depth, bool* exited);
    // The comparison that finds an updated counter beyond the limit: greater for a step upward
    // (the default), less for one downward; -1 for a "by" update or a step that is not a number
    // or 0, whose loop only ends by reaching the limit.
    TZKError FindStepDirection(const DirectiveBlock& loop, std::int32_t* beyond);
    // The limit's value after a pass: a limit that is not a number fails.
    TZKError EvaluateForLimit(const DirectiveBlock& loop, std::unique_ptr<VQSObject>* limit);
    // Whether the counter compares to the limit by the code.
    TZKError CompareCounter(const DirectiveBlock& loop, std::int32_t code, VQSObject* limit, bool* holds);
    // "@Macro" name "(": the parameter names up to ")".
    TZKError ReadMacroParameters(VQSSourceStream* statement, VWideStringArray* names);
    // before + name + after, composed in the message buffer.
    TZKError ComposeNameMessage(const char* before, const VWideString& name, const char* after);

    std::int32_t forPasses_ = 0;  // passes run in this compilation
    // The line of the outermost "@For" whose own clauses failed in the statement being compiled:
    // the line reader reports the failure there rather than at the "@Next"; 0 for none.
    std::int32_t loopFailureLine_ = 0;

    // --- declarations: includes, declarations, data, functions and structures ---
public:
    // Included files nest at most this deep; an "Include" past it (a file that includes itself,
    // or a longer cycle) is refused instead of recursing until the machine stack runs out.
    static constexpr std::int32_t kMaxIncludeDepth = 64;
    // A new value of the type (1 to 6, or a structure type's tag from 8 on) as declarations and
    // parameters start out: empty or zero, a structure without members. Null for any other tag.
    VQSObject* MakePrototype(std::int32_t tag) const;

private:
    // Emits the type byte of New: the tag for the value types, else 0 and the structure's name as
    // a constant string.
    void EmitTypeOperand(CodeWriter& code, std::int32_t tag, const VWideString& typeName);
    // Load immediate of a constant Integer (64-bit form), Real or String; any other value is the
    // compiler's internal error.
    TZKError EmitConstantLoad(CodeWriter& code, const VQSObject* value);
    TZKError DeclareGlobal(const VWideString& name, VQSObject* value, bool hasText);
    TZKError DeclareMember(std::int32_t tag, const VWideString& typeName, const VWideString& name,
                           const VQSObject* constant, bool hasText);
    TZKError DeclareLocal(std::int32_t tag, const VWideString& typeName, const VWideString& name,
                          VQSObject* value, bool constant, const VWideString* text);
    // Pops the innermost statement block; the block kind follows the new top, and code goes to the
    // target image while a Function or Structure block is still open, else to the initialiser.
    void PopControlBlock();
    // A block of the kind as new, taken from the spare ones when there is one; null when memory
    // runs out.
    CompilerBlock* NewControlBlock(std::int32_t kind);
    // Pushes the block, fixing what it takes over from the block below it; false (the block not
    // taken) when memory runs out.
    bool AddControlBlock(CompilerBlock* block);
    // Appends a local to the block, taking the prototype: the n-th name is local number n.
    static TZKError AppendLocal(CompilerBlock* block, VQSObject* prototype, const VWideString& name);
    // Adds the name to the table unless the table holds it already.
    static TZKError AddNameOnce(VQSStrTagArray& table, const VWideString& name);
    // Adds a type name once, keeping the initials in step.
    TZKError AddTypeName(const VWideString& name);
    // The bit of typeInitials_ that a first unit stands for.
    static std::uint32_t InitialBit(char16_t first) { return first & 63u; }
    void NoteTypeInitial(const VWideString& name) {
        typeInitials_ |= std::uint64_t{1} << InitialBit(name.CharAt(0));
    }

    // A bit for the first unit (InitialBit) of every name in typeNames_, so that FindTypeTag passes
    // over most words without searching the table; a set bit may stand for several units.
    std::uint64_t typeInitials_ = 0;
    // The same for the names in storageClasses_, and their longest length, so that
    // FindStorageClass passes over most words.
    std::uint64_t storageInitials_ = 0;
    std::int32_t longestStorageClass_ = 0;

    std::int32_t includeDepth_ = 0;

    // --- statements: blocks, loops, jumps, labels and exceptions ---
private:
    // Pushes a statement block of the kind, which becomes the current block kind; null when
    // memory runs out.
    CompilerBlock* PushControlBlock(std::int32_t kind, bool lazyNamespace);
    // Emits Jump (a negative sense) or ConditionalJump with the sense byte and the displacement;
    // the position of the displacement goes to operand when asked.
    TZKError EmitJump(std::int32_t sense, std::int32_t displacement, std::int32_t* operand = nullptr);
    // A jump to a target emitted already.
    TZKError EmitJumpBack(std::int32_t sense, std::int32_t target);
    // A forward jump whose displacement waits in the list until the target is known.
    TZKError EmitPendingJump(std::int32_t sense, VPtrArray* fixups);
    // Writes target - operand - 4 into the displacement at the operand position.
    TZKError PatchJump(std::int32_t operand, std::int32_t target);
    // Patches every waiting displacement of the list to the target and empties the list.
    TZKError PatchFixups(VPtrArray* fixups, std::int32_t target);
    TZKError EmitEnter(const char16_t* name);
    TZKError EmitLeaves(std::int32_t count);
    // The namespace frames that a jump out of the blocks from the innermost down to the one at
    // the depth leaves; loopFrames counts the loop frame of every For among them as well.
    std::int32_t CountFramesToLeave(std::int32_t depth, bool loopFrames) const;
    // Compiles the text as an expression of its own stream.
    TZKError CompileText(const VWideString& text);
    // Ends the current branch of an If block before the next one: its frame is left, a jump to
    // the end is queued, and the previous condition's false case arrives here.
    TZKError EndIfBranch(CompilerBlock* block);
    // Break and Continue: frames left, then a jump to the loop's end or to its next pass.
    TZKError CompileLoopJump(VQSSourceStream* statement, bool toEnd);
    // The entry of a public label: the function's parameters and its own locals with their
    // initial values, passed over by ordinary flow.
    TZKError EmitLabelEntry(const CompilerBlock& function, const VWideString& entryName);

    // The pattern of the If statement, compiled at its first use: every If is matched against it.
    std::unique_ptr<VFormatNode> ifPattern_;
};
