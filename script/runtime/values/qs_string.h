// The String: a UTF-16 text with members for characters, substrings, case, blanks, file paths,
// searching and replacing (plain or with the text-pattern language), splitting, evaluating its
// text as a constant expression, matching a pattern and calling the function it names.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/text/wide_string.h"
#include "script/runtime/plugin/plugin_tables.h"
#include "script/runtime/values/qs_object.h"

class VStreamWideString;
class VString;

class VQSString : public VQSObject {
    TZK_DECLARE_CLASS(VQSString, VQSObject)
public:
    VQSString();
    explicit VQSString(const char16_t* text);

    const char16_t* GetTypeName() const override;
    VQSObject* Duplicate() override;
    TZKError Assign(VQSContext* context, VQSObject* source) override;
    TZKError UnaryOperate(VQSContext* context, std::int32_t code) override;
    TZKError BinaryOperate(VQSContext* context, std::int32_t code, VQSObject* right) override;
    TZKError Compare(VQSContext* context, std::int32_t* result, std::int32_t code, VQSObject* right) override;
    TZKError GetMemberFunctionIndex(VQSContext* context, std::int32_t* number, const char16_t* name) override;
    TZKError CallMemberFunction(VQSContext* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    TZKError Save(TZKFileObject* file, VQSContext* context) override;
    TZKError Load(TZKFileObject* file, VQSContext* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSContext* context) override;
    // "VQS_STRING_INTERFACE" (any case) gives the String's table; other names as the base.
    void* GetInterface(const char16_t* name) override;

    VWideString& GetText() { return text_; }
    const VWideString& GetText() const { return text_; }

    // String.Calculate evaluates its text with the compiler's constant evaluator, which lives in a
    // higher layer: the compiler installs it here. The evaluator gives null and the value, or a
    // narrow message. Outside text must not reach global functions through it.
    using Calculator = TZKError (*)(VQSContext* context, const char16_t* text, VQSObject** value);
    static void SetCalculator(Calculator calculator);

    // Separate without a separator cuts the text into the tokens of the script's own source
    // stream ("<=" and ">=" are one token), which also lives in the compiler: the compiler
    // installs a maker of such streams over a text here. The maker gives null when memory runs
    // out.
    using TokenStreamMaker = std::unique_ptr<VStreamWideString> (*)(const VWideString& text);
    static void SetTokenStreamMaker(TokenStreamMaker maker);

    // A String assigned from a File, or a File added to a String, takes the File's next text
    // line. The File object belongs to a higher layer, which installs its line reader here: it
    // stores the line into the target and gives 0, or 1 (target unchanged) when no file is open
    // for reading.
    using FileLineReader = std::int32_t (*)(VQSFile* file, VQSObject* target);
    static void SetFileLineReader(FileLineReader reader);

private:
    // Members: GetLength, Char, SetChar, Left, Right, Middle, MakeUpper, MakeLower, TrimLeft,
    // TrimRight, OffsetFilePath, ParseFileDrive, ParseFileDirectory, ParseFileName,
    // ParseFileTitle, ParseFileExtension, Find, Replace, Separate, Calculate, IsMatchUsage, Call.
    TZKError MemberGetLength(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberChar(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetChar(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberLeft(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberRight(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberMiddle(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberMakeUpper(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberMakeLower(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberTrimLeft(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberTrimRight(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberOffsetFilePath(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberParseFileDrive(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberParseFileDirectory(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberParseFileName(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberParseFileTitle(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberParseFileExtension(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberFind(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberReplace(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSeparate(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCalculate(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsMatchUsage(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCall(VQSContext* context, VQSElementArray* arguments);

    // The text repeated n times (reversed first when n is negative).
    TZKError Repeat(std::int64_t n);
    // The text with every match of the pattern replaced by the template; false when the pattern
    // does not compile.
    bool ReplacePattern(VWideString* result, const VWideString& pattern,
                        const VWideString& replacement) const;
    // The pieces of Separate, as new Strings appended to the list; false when memory runs out.
    bool SeparateAt(VQSElementArray& pieces, const VWideString& separator) const;
    // Null, or the message when no tokenizer is installed or memory runs out.
    TZKError SeparateTokens(VQSElementArray& pieces) const;
    static bool AddPiece(VQSElementArray& pieces, VWideString text);

    VWideString text_;
    VQSInterfaceTable<VQSString, VQS_STRING_INTERFACE> interfaceTable_;
};
