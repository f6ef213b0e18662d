// The compiler's records: the directive blocks (conditional directives, "@For" bodies, macro
// definitions and macro call frames), macros, control blocks (declaration and statement blocks with
// their locals and pending jumps) and labels. Tables of named records are name-sorted tag-entry
// arrays (exact UTF-16 order, one entry per name) that own their records.
#pragma once
#include <cstdint>

#include "foundation/object/obj_array.h"
#include "foundation/object/ptr_array.h"
#include "foundation/text/wide_string.h"
#include "script/compiler/source_stream.h"
#include "script/runtime/values/qs_object.h"
#include "script/runtime/values/qs_str_tag_array.h"
#include "script/runtime/values/qs_tag_entry.h"

class VFormatNode;

using VQSCompilerRecordArray = VQSTagEntryArray;

// An array of wide strings that grows on demand.
class VWideStringArray : public VObjArray<VWideString> {
public:
    // The string at the index; a missing one is created empty (null when memory cannot be had).
    VWideString* GetOrCreateAt(std::int32_t index);
    // Appends a copy of the text; false (nothing added) when memory cannot be had.
    bool AddCopy(const VWideString& text);
};

// Block kinds of directive blocks (the directive numbers, and 16 for macro frames).
enum VQSDirectiveKind : std::int32_t {
    kDirectiveIf = 3,
    kDirectiveElseIf = 4,
    kDirectiveElse = 5,
    kDirectiveFor = 9,
    kDirectiveMacro = 12,
    kDirectiveFrame = 16,  // macro call frame, macro variable scope or "@For" pass
};

class DirectiveBlock : public TZKObject {
    TZK_DECLARE_CLASS(DirectiveBlock, TZKObject)
public:
    DirectiveBlock(std::int32_t blockKind, std::int32_t openingLine) : kind(blockKind), line(openingLine) {}

    std::int32_t kind;
    const std::int32_t line;    // the compiler's current line when the block was opened
    bool functionCall = false;  // a macro function's frame; in a "@Macro" block: the function flag
    bool plainCall = false;     // a plain macro's frame
    std::int32_t state = 0;
    std::int32_t nesting = 0;
    VQSCompilerRecordArray variables;
    VObjArray<VQSSourceStream> lines;
    VWideString name;
    VWideString pattern;
    VWideStringArray parameters;
    // "@For" clauses.
    VWideString referenceName, arrayExpression, counterName, initialValue, limit, condition, update;
    VWideString step;  // the amount the update adds ("1" by default); empty with a "by" update
};

class MacroRecord : public VObjArray<VQSSourceStream> {  // the body lines
    TZK_DECLARE_CLASS(MacroRecord, VObjArray<VQSSourceStream>)
public:
    MacroRecord();
    ~MacroRecord() override;

    bool function = false;
    VWideString name;
    VFormatNode* pattern = nullptr;  // the compiled pattern root; null without pattern
    VWideStringArray parameters;
};

class LabelRecord : public TZKObject {
    TZK_DECLARE_CLASS(LabelRecord, TZKObject)
public:
    std::int32_t target = -1;  // code position, -1 until the label is compiled
    VPtrArray fixups;          // int32 positions of jump operands waiting for the target
};

// Statement-keyword numbers, also the kinds of control blocks.
enum VQSStatementKind : std::int32_t {
    kStatementInclude = 0,
    kStatementDeclareType,
    kStatementDeclareDef,
    kStatementExternDef,
    kStatementVariable,
    kStatementConstant,
    kStatementData,
    kStatementEndData,
    kStatementStructure,
    kStatementEndStruct,
    kStatementFunction,
    kStatementEndFunc,
    kStatementIf,
    kStatementElseIf,
    kStatementElse,
    kStatementEndIf,
    kStatementBegin,
    kStatementEnd,
    kStatementBreak,
    kStatementContinue,
    kStatementReturn,
    kStatementGoto,
    kStatementLabel,
    kStatementTry,
    kStatementCatch,
    kStatementEndTry,
    kStatementThrow,
    kStatementFor,
    kStatementNext,
    kStatementWhile,
    kStatementEndWhile,
    kStatementRepeat,
    kStatementUntil,
    kStatementCount,
};

class CompilerBlock : public TZKObject {
    TZK_DECLARE_CLASS(CompilerBlock, TZKObject)
public:
    explicit CompilerBlock(std::int32_t blockKind);
    // Empties the block as a new one is, the kind aside, keeping the storage of its arrays for
    // the block that reuses it.
    void Reset();

    std::int32_t kind;
    VWideString name;
    bool lazyNamespace = false;
    bool gotoFlag = false;
    std::int32_t argumentCount = 0;
    std::int32_t anchor = 0;
    VPtrArray fixups;  // int32 code positions of jump operands
    VObjArray<VQSObject> localPrototypes;
    VQSStrTagArray localNames;  // changed only through the three calls below
    // Appends a copy of a local's name (up to its first NUL): its number, or -1 when memory
    // cannot be had.
    std::int32_t AddLocalName(const char16_t* localName);
    // The number of the local with exactly this name, or -1.
    std::int32_t FindLocalName(const char16_t* text) const;
    // Deletes the locals, names and prototypes, keeping the storage for the next ones.
    void RemoveLocals();
    VQSCompilerRecordArray labels;  // "Function" blocks: LabelRecord values

    // Fixed when the block is pushed, from the blocks below it, which cannot change while this one
    // is open: finding a local variable or an enclosing definition does not walk the stack.
    CompilerBlock* outerScope = nullptr;  // not owned: the next block a local-variable search tries
    std::int32_t localBase = 0;           // locals of the enclosing blocks of the same function
    bool inDefinition = false;            // this block or one below is a Structure or a Function
    bool inCatch = false;                 // this block or one below is a Catch

private:
    // A bit for the first unit (modulo 64) of every local name, so that a search passes over the
    // block for most names that are not its own.
    std::uint64_t localInitials_ = 0;
    // Names of locals removed from the block, for the next ones to take over with their buffers.
    VObjArray<VWideString> spareNames_;
    // Whether a name came twice: the table's own search then decides which one is found; without
    // one the few names of a block are read in order.
    bool repeatedName_ = false;
};

// The result of VQSCompiler::ScanOperator.
struct OperatorInfo {
    enum Kind : std::int32_t { kAssign = 0, kMember = 1, kIndex = 2, kCompare = 3, kUnary = 4, kBinary = 5 };
    std::int32_t kind = 0;
    std::int32_t code = 0;  // binary code, or the store operator (-1 plain assignment)
    std::int32_t unaryCode = 0;
    std::int32_t compareCode = 0;
};
