/*
 * Sets up a compiler for one target image and supplies its basic services: message text, error
 * counts and include files. Initialize empties the name tables and both sets of name indexes,
 * makes the initialiser image current and writes its opening instruction, then refills the type
 * and storage-class tables. From those tables it derives masks of first letters and a longest
 * length. The report methods add to the counts that Initialize sets to zero.
 */
#include "script/compiler/compiler.h"

#include <algorithm>
#include <string>

#include "foundation/core/little_endian.h"
#include "foundation/file/raw_file.h"
#include "foundation/format/format_node.h"
#include "script/runtime/image/qs_instructions.h"

namespace {

// Names of the type-name table, tags 0 to 7 (the empty ones are placeholders that no type uses).
constexpr const char16_t* kTypeNames[] = {u"",        u"Reference", u"Array",  u"Hash",
                                          u"Integer", u"Real",      u"String", u""};
// Names of the storage-class table, tags 0 to 5.
constexpr const char16_t* kStorageClasses[] = {u"", u"STACK", u"THIS", u"GLOBAL", u"STATIC", u"AUTO"};

template <std::size_t N>
void FillNames(VQSStrTagArray& table, const char16_t* const (&names)[N]) {
    // A name's tag is its position in the array, so the empty entries must stay to keep later tags
    // in place.
    for (const char16_t* name : names) table.AddTag(new VWideString(name));
}

}  // namespace

VQSCompiler::VQSCompiler() = default;

VQSCompiler::~VQSCompiler() {
    // Records go before the values they may refer to.
    directiveBlocks_.DeleteAll();
    controlBlocks_.DeleteAll();
    macros_.DeleteAll();
    literals_.DeleteAll();
    constants_.DeleteAll();
}

TZKError VQSCompiler::Initialize(VQSExecutionImage* target, const char* sourceName) {
    externalNames_.RemoveAll();
    typeNames_.RemoveAll();
    storageClasses_.RemoveAll();
    constants_.DeleteAll();
    controlBlocks_.DeleteAll();
    currentBlockKind_ = -1;
    targetImage_ = target;
    initializerImage_.Clear();
    for (SpaceNameIndex& index : targetSpaces_) index.Clear();
    for (SpaceNameIndex& index : initializerSpaces_) index.Clear();
    currentImage_ = &initializerImage_;

    // The initialiser code opens its namespace; Finish closes it.
    std::uint8_t count[4];
    // The operand after the name is four zero bytes, so the namespace opens with a count of 0.
    WriteLittleEndian32(count, 0);
    initializerImage_.WriteByte(kOpEnter);
    initializerImage_.WriteString(VWideString(u"@Initialize"));
    initializerImage_.WriteBytes(count, sizeof(count));

    mode_.SetValue(0);
    fileName_.GetText().AssignNarrowText(sourceName != nullptr ? sourceName : "");
    errorCount_ = 0;
    warningCount_ = 0;
    forPasses_ = 0;
    FillNames(typeNames_, kTypeNames);
    typeInitials_ = 0;
    for (std::int32_t tag = 0; tag < typeNames_.GetCount(); ++tag) NoteTypeInitial(*typeNames_.GetTag(tag));
    FillNames(storageClasses_, kStorageClasses);
    storageInitials_ = 0;
    longestStorageClass_ = 0;
    for (const char16_t* name : kStorageClasses) {
        // Names with the same first letter share a bit: STACK and STATIC both start with S, so the
        // five names set at most four bits. The empty name has no first letter and is skipped.
        if (*name != 0) storageInitials_ |= std::uint64_t{1} << InitialBit(*name);
        // Ends at 6, the length of GLOBAL and STATIC.
        longestStorageClass_ = std::max(longestStorageClass_,
                                        static_cast<std::int32_t>(std::char_traits<char16_t>::length(name)));
    }
    return nullptr;
}

// The result points into messageBuffer_, so it lasts only until the next message is composed or
// the compiler is destroyed.
TZKError VQSCompiler::ComposeMessage(const VString& text) {
    messageBuffer_.Assign(text);
    return messageBuffer_.GetText();
}

// Returning null means success to the caller, so a reported error shows only in errorCount_.
TZKError VQSCompiler::ReportError(const char* message, const char* fileName, std::int32_t line) {
    ++errorCount_;
    return nullptr;
}

TZKError VQSCompiler::ReportWarning(const char* message, const char* fileName, std::int32_t line) {
    ++warningCount_;
    return nullptr;
}

// The caller owns the returned file; null means it could not be opened.
TZKFileObject* VQSCompiler::OpenIncludeFile(const char* name) {
    auto* file = new VRawFile();
    if (file == nullptr) return nullptr;
    if (file->Open(name, kFileRead | kFileShareRead) != 0) {
        delete file;
        return nullptr;
    }
    return file;
}
