// The single-pass compiler from Qurello script source to an executable image. The source is read
// line by line, physical lines joined into statements, and each statement dispatched on its first
// word to a directive, a statement handler, a declaration or an expression; every handler emits
// instruction bytes at once through the image-building calls. There is no syntax tree.
//
// Every operation that can fail returns a TZKError: null, or a Shift-JIS message (a static text or
// the message buffer's text, valid until the next composed message).
#pragma once
#include <cstdint>

#include "foundation/narrow_string.h"
#include "foundation/object.h"
#include "script/compiler/compiler_records.h"
#include "script/compiler/source_stream.h"
#include "script/runtime/execution_image.h"
#include "script/runtime/qs_context.h"
#include "script/runtime/qs_integer.h"
#include "script/runtime/qs_str_tag_array.h"
#include "script/runtime/qs_string.h"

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
};
