// A compiled script program in memory: the byte code of all functions in one code area, the named
// function entries, the declared globals with their initial values, the static data objects, the
// constant strings, the initialiser entries and the link information with which images are merged
// and named references bound. Stored as a record container described as "Qurello Image file".
#pragma once
#include <cstdint>
#include <cstring>

#include "foundation/text/narrow_string.h"
#include "foundation/object/object.h"
#include "foundation/object/ptr_array.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/object/typed_ptr_array.h"
#include "script/runtime/image/image_name_table.h"
#include "script/runtime/values/qs_global.h"
#include "script/runtime/values/qs_tag_entry.h"

class QPXFile;
class TZKFileObject;
class VQSString;
class VWideString;

class VQSExecutionImage : public TZKObject {
    TZK_DECLARE_CLASS(VQSExecutionImage, TZKObject)
public:
    // Which space a variable reference belongs to.
    enum Space : std::int32_t { kGlobalSpace = 0, kDataSpace = 1 };

    VQSExecutionImage();
    ~VQSExecutionImage() override;

    void Clear();
    // 0 on success, 1 on any failure, a cut-off file included (what was read before stays).
    std::int32_t Read(TZKFileObject* file);
    // 0 on success, 1 on a short write or a stream not created for writing, or the container's
    // failure code.
    std::int32_t Write(TZKFileObject* file);

    // The cell holding the function's entry address, or null.
    std::int32_t* FindFunction(const char16_t* name) const;
    // A run-time global of that name, else a data object, else null (still owned by its space).
    VQSObject* FindVariable(const char16_t* name);

    // Code emission; the code view is stale until UpdateCodeView. False when memory runs out.
    bool WriteByte(std::uint8_t byte);
    // The whole operand goes in at once, so a failure leaves no half operand in the code. Inline
    // while the tail has room: a compiler writes every instruction through here.
    bool WriteBytes(const void* bytes, std::uint32_t count) {
        if (count == 0) return true;
        if (count > codeTailRoom_) return WriteBytesInNewRoom(bytes, count);
        std::memcpy(codeTail_, bytes, count);
        codeTail_ += count;
        codeTailRoom_ -= count;
        codeTailUsed_ += count;
        return true;
    }
    // An inline string operand: int32 length in UTF-16 units, then the units.
    bool WriteString(const VWideString& text);
    // A constant-string operand: 0x80000000, then a slot holding the text's number (final once
    // ResolveLinks has run).
    bool WriteConstStringRef(const VWideString& text);
    void UpdateCodeView();
    // Rewrites the 4-byte operand at the code position, for a jump whose target is known only
    // later. False when the operand does not lie wholly within the code written so far.
    bool PatchInt32(std::uint32_t position, std::int32_t value);
    // The code length written so far (the position of the next byte).
    std::uint32_t GetCodeLength() const;

    TZKError AddFunction(const char16_t* name, std::int32_t address);
    void AddResolvedReference(Space space, std::int32_t position);
    // False when the name was not declared with DeclareUnresolvedName. The caller writes the
    // slot at the position as 0.
    bool AddUnresolvedReference(Space space, const char16_t* name, std::int32_t position);
    void DeclareUnresolvedName(Space space, const char16_t* name);

    TZKError Link(const VQSExecutionImage& other);
    TZKError ResolveLinks();
    std::int32_t GetUnresolvedCount() const;
    VWideString& GetUnresolvedName(VWideString& out, std::int32_t index) const;
    void ClearResolvedLists();

    const std::uint8_t* GetCode() const { return code_; }
    std::uint32_t GetCodeSize() const { return codeSize_; }
    // A number that changes whenever what the code means may have changed: its bytes, its view,
    // the function entries or the constant strings. No two images, nor two states of one image,
    // share a number, so what was decoded from the code can be kept while the number stays.
    std::uint64_t GetCodeStamp() const { return codeStamp_; }
    std::int32_t GetHeaderWord() const { return headerWord_; }
    std::int32_t GetIntegerWidth() const { return integerWidth_; }
    void SetIntegerWidth(std::int32_t width) { integerWidth_ = width; }
    VQSGlobal& GetGlobalVariables() { return globalVariables_; }
    VQSGlobal& GetDataObjects() { return dataObjects_; }
    VQSGlobal& GetDeclaredGlobals() { return declaredGlobals_; }
    // Constant string number n, or null for a number outside the table.
    VQSString* GetConstString(std::int32_t number) const;
    std::int32_t GetConstStringCount() const;
    VPtrArray& GetInitializers() { return initializers_; }  // int32 code addresses
    VPtrArray& GetSecondaryEntries() { return secondaryEntries_; }
    const VQSImageNameTable& GetFunctions() const { return functions_; }

private:
    TZKError MergeVariables(VQSGlobal& mine, const VQSGlobal& other);
    TZKError RelocateReferences(VPtrArray& mine, const VPtrArray& other, std::uint32_t codeOffset,
                                std::int32_t numberOffset);
    TZKError ComposeError(const VString& text);
    // Gives the code a new stamp (see GetCodeStamp).
    void MarkCodeChanged();
    // Room for count bytes at the end of the code, counted in the code length at once; null
    // (nothing added) when memory runs out.
    std::uint8_t* AppendCode(std::uint32_t count);
    // WriteBytes when the tail lacks the room.
    bool WriteBytesInNewRoom(const void* bytes, std::uint32_t count);
    // Hands the bytes appended in the tail to the code buffer and forgets the tail: anything but
    // AppendCode that changes the buffer, or reads a range of it (which may move bytes between
    // chunks), calls this first.
    void ForgetCodeTail();

    // Parts of Link after the variables and the code.
    TZKError MergeFunctions(const VQSExecutionImage& other, std::uint32_t codeOffset);
    TZKError MergeUnresolved(VQSImageNameTable& mine, const VQSImageNameTable& other,
                             std::uint32_t codeOffset);
    TZKError MergeConstStringRefs(const VQSExecutionImage& other, std::uint32_t codeOffset);
    // Binds the entries whose names the space declares; the found ones leave the table.
    TZKError BindNames(VQSImageNameTable& unresolved, const VQSGlobal& space, VPtrArray& resolved);
    // The position list of the text in the constant-string references, made (with its string at
    // the same index of the table) when the text is new; null when memory runs out.
    VPtrArray* FindOrAddConstString(const VWideString& text, std::int32_t* number);

    VPtrArray& GetResolved(Space space) { return space == kGlobalSpace ? resolvedGlobals_ : resolvedData_; }
    VQSImageNameTable& GetUnresolved(Space space) {
        return space == kGlobalSpace ? unresolvedGlobals_ : unresolvedData_;
    }
    // The whole 4-byte slot at the position lies inside the code view.
    bool IsSlotInCode(std::int64_t position) const;
    // The slot's number; the position must pass IsSlotInCode.
    std::int32_t ReadSlot(std::int32_t position) const;
    void WriteSlot(std::int32_t position, std::int32_t number);

    // The records of the file, one reader and one writer each.
    bool ReadRecords(QPXFile& container);
    bool ReadHeaderRecord(TZKFileObject* record);
    bool ReadCodeRecord(TZKFileObject* record);
    bool ReadFunctionRecord(TZKFileObject* record);
    bool ReadGlobalRecord(TZKFileObject* record);
    bool ReadDataRecord(TZKFileObject* record);
    bool ReadConstStringRecord(TZKFileObject* record);
    bool ReadLinkRecord(TZKFileObject* record);
    bool WriteRecords(QPXFile& container) const;
    bool WriteHeaderRecord(TZKFileObject* record) const;
    bool WriteCodeRecord(TZKFileObject* record) const;
    bool WriteFunctionRecord(TZKFileObject* record) const;
    bool WriteGlobalRecord(TZKFileObject* record) const;
    bool WriteDataRecord(TZKFileObject* record) const;
    bool WriteConstStringRecord(TZKFileObject* record) const;
    bool WriteLinkRecord(TZKFileObject* record) const;

    const std::uint8_t* code_ = nullptr;
    std::uint32_t codeSize_ = 0;
    std::uint64_t codeStamp_ = 0;
    std::int32_t headerWord_ = 1;
    std::int32_t integerWidth_ = 64;
    VQSGlobal globalVariables_;
    VQSGlobal dataObjects_;
    VObjArray<VQSString> constStrings_;
    VStreamBuffer codeBuffer_;
    // The free room of the code buffer's last chunk, where the next bytes go, and the bytes put
    // there that the buffer does not count yet: a compiler writes a few bytes at a time, and
    // appending there spares the buffer's search for room and its bookkeeping each time.
    std::uint8_t* codeTail_ = nullptr;
    std::uint32_t codeTailRoom_ = 0;
    std::uint32_t codeTailUsed_ = 0;
    VPtrArray initializers_;
    VPtrArray secondaryEntries_;
    VQSGlobal declaredGlobals_;
    VQSImageNameTable functions_;  // value: a cell holding the entry address
    VPtrArray resolvedGlobals_;
    VPtrArray resolvedData_;
    VQSImageNameTable unresolvedGlobals_;  // value: a position list
    VQSImageNameTable unresolvedData_;
    VQSTagEntryArray constStringRefs_;  // value: a position list, in text order
    VString errorText_;
};
