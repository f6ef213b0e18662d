// The String: a UTF-16 text with members for characters, substrings, case, blanks, file paths,
// searching and replacing (plain or with the text-pattern language), splitting, evaluating its
// text as a constant expression, matching a pattern and calling the function it names.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/text/wide_string.h"
#include "script/runtime/values/qs_plugin_faces.h"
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
    TZKError Assign(VQSValueServices* context, VQSObject* source) override;
    TZKError UnaryOperate(VQSValueServices* context, std::int32_t code) override;
    TZKError BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) override;
    TZKError Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                     VQSObject* right) override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;
    // "VQS_STRING_INTERFACE" (any case) gives the String's table; other names as the base.
    void* GetInterface(const char16_t* name) override;

    VWideString& GetText() { return text_; }
    const VWideString& GetText() const { return text_; }

    // String.Calculate evaluates its text with the compiler's constant evaluator, which lives in a
    // higher layer: the compiler installs it here. The evaluator gives null and the value, or a
    // narrow message. Outside text must not reach global functions through it.
    using Calculator = TZKError (*)(VQSValueServices* context, const char16_t* text, VQSObject** value);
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
    TZKError MemberGetLength(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberChar(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberSetChar(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberLeft(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberRight(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberMiddle(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberMakeUpper(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberMakeLower(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberTrimLeft(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberTrimRight(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberOffsetFilePath(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberParseFileDrive(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberParseFileDirectory(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberParseFileName(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberParseFileTitle(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberParseFileExtension(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberFind(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberReplace(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberSeparate(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberCalculate(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberIsMatchUsage(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberCall(VQSValueServices* context, VQSElementArray* arguments);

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
