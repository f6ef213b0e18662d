// The image file: a record container described as "Qurello Image file" whose root holds the
// records "header  ", "image   ", "function", "global  ", "data    ", "conststr" and "linkinf ".
// Readers take the records in any order and skip records of other tags.
#include <cstdint>
#include <cstring>

#include "foundation/core/little_endian.h"
#include "foundation/file/qpx_file.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/image/image_record_fields.h"
#include "script/runtime/image/image_tables.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qs_string.h"

namespace {

constexpr const char* kDescription = "Qurello Image file";
constexpr const char* kHeaderTag = "header  ";
constexpr const char* kCodeTag = "image   ";
constexpr const char* kFunctionTag = "function";
constexpr const char* kGlobalTag = "global  ";
constexpr const char* kDataTag = "data    ";
constexpr const char* kConstStringTag = "conststr";
constexpr const char* kLinkTag = "linkinf ";

// The m of a data entry that holds a single value rather than a space of members.
constexpr std::int32_t kSingleDataValue = static_cast<std::int32_t>(0x80000000u);
// Smallest entries: a name's length and one more int32 (a kind, a count or an address).
constexpr std::uint32_t kNamedEntryBytes = 8;
constexpr std::uint32_t kLargestCode = 0x7FFFFFFF;

// Closing a written container stores the root record's length in the last 8 bytes of the file
// header. A stream shorter than that length is a cut-off file: without this check a file cut
// between two records, or inside the code, would read as a smaller valid image.
bool HoldsWholeRoot(QPXFile& container) {
    const auto* header = reinterpret_cast<const std::uint8_t*>(container.GetFileHeader().description);
    const std::uint64_t declared = ReadLittleEndian64(header + kQPXDescriptionKept + kQPXTagSize);
    return declared <= container.GetLargeLength();
}

// Appends the value under the name; a missing value or one the space cannot take fails (the
// value is then deleted).
bool AddReadValue(VQSGlobal& space, const VWideString& name, VQSObject* value) {
    if (value == nullptr) return false;
    if (space.AddVariable(name.GetText(), value) != nullptr) {
        delete value;
        return false;
    }
    return true;
}

bool ReadNamedValue(TZKFileObject* record, std::int32_t integerWidth, VQSGlobal& space) {
    VWideString name;
    return ReadImageName(record, &name) && AddReadValue(space, name, ReadImageValue(record, integerWidth));
}

// A data object: one value for a negative member count, else a space of that many named values.
VQSObject* ReadDataObject(TZKFileObject* record, std::int32_t integerWidth, std::int32_t members) {
    if (members < 0) return ReadImageValue(record, integerWidth);
    if (!RecordCanHold(record, members, kNamedEntryBytes)) return nullptr;
    auto* space = new VQSGlobal;
    if (space == nullptr) return nullptr;
    for (std::int32_t k = 0; k < members; ++k) {
        if (!ReadNamedValue(record, integerWidth, *space)) {
            delete space;
            return nullptr;
        }
    }
    return space;
}

bool WriteNamedValue(TZKFileObject* record, std::int32_t integerWidth, const VQSGlobal& space,
                     std::int32_t number) {
    return WriteImageName(record, space.GetNames().GetTag(number)) &&
           WriteImageValue(record, space.GetElements().GetAt(number), integerWidth);
}

// Entries of names with position lists; a repeated name keeps its place and takes the new list.
bool ReadNamedLists(TZKFileObject* record, VQSImageNameTable& table) {
    std::int32_t count = 0;
    if (!ReadImageCount(record, kNamedEntryBytes, &count)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        VWideString name;
        auto* positions = new VPtrArray;
        if (positions == nullptr || !ReadImageName(record, &name) || !ReadPositionList(record, *positions)) {
            delete positions;
            return false;
        }
        if (table.Put(name.GetText(), positions) == nullptr) return false;
    }
    return true;
}

bool WriteNamedLists(TZKFileObject* record, const VQSImageNameTable& table) {
    if (!WriteRecordInt32(record, table.GetCount())) return false;
    for (std::int32_t i = 0; i < table.GetCount(); ++i) {
        const VQSTagEntry* entry = table.GetAt(i);
        if (!WriteImageName(record, &entry->GetTag()) || !WritePositionList(record, *GetPositions(*entry))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::int32_t VQSExecutionImage::Read(TZKFileObject* file) {
    Clear();
    QPXFile container;
    if (container.Open(file, nullptr) != 0) return 1;
    const bool read = HoldsWholeRoot(container) && ReadRecords(container);
    container.Close();
    return read ? 0 : 1;
}

bool VQSExecutionImage::ReadRecords(QPXFile& container) {
    const struct {
        const char* tag;
        bool (VQSExecutionImage::*read)(TZKFileObject* record);
    } readers[] = {
        {kCodeTag, &VQSExecutionImage::ReadCodeRecord},
        {kFunctionTag, &VQSExecutionImage::ReadFunctionRecord},
        {kGlobalTag, &VQSExecutionImage::ReadGlobalRecord},
        {kDataTag, &VQSExecutionImage::ReadDataRecord},
        {kConstStringTag, &VQSExecutionImage::ReadConstStringRecord},
        {kLinkTag, &VQSExecutionImage::ReadLinkRecord},
    };
    headerWord_ = 0;
    integerWidth_ = 0;
    // The integer width decides how the values of "global  " and "data    " are read, so the
    // header is taken first wherever it lies; header records met later are skipped.
    if (container.DescendRecord(kHeaderTag) == 0) {
        ReadHeaderRecord(&container);
        if (container.AscendRecord() != 0) return false;
    }
    if (container.SeekLarge(0, kSeekBegin) != 0) return false;
    for (;;) {
        // Bytes left that do not make a record header are damage, not the end of the records.
        if (GetRecordBytesLeft(&container) == 0) return true;
        if (container.DescendRecord(nullptr) != 0) return false;
        const std::uint8_t* tag = container.GetCurrentRecord()->tag;
        for (const auto& reader : readers) {
            if (std::memcmp(tag, reader.tag, kQPXTagSize) == 0) {
                if (!(this->*reader.read)(&container)) return false;
                break;
            }
        }
        if (container.AscendRecord() != 0) return false;
    }
}

// A shorter record leaves the rest of the two words 0.
bool VQSExecutionImage::ReadHeaderRecord(TZKFileObject* record) {
    std::uint8_t bytes[8] = {};
    record->Read(bytes, sizeof bytes);
    headerWord_ = static_cast<std::int32_t>(ReadLittleEndian32(bytes));
    integerWidth_ = static_cast<std::int32_t>(ReadLittleEndian32(bytes + 4));
    return true;
}

// The code replaces what an earlier record of the same tag brought.
bool VQSExecutionImage::ReadCodeRecord(TZKFileObject* record) {
    const std::uint64_t length = record->GetLargeLength();
    if (length > kLargestCode) return false;
    ForgetCodeTail();
    codeBuffer_.RemoveAll();
    UpdateCodeView();
    if (length == 0) return true;
    std::uint8_t* area = codeBuffer_.GetWriteBuffer(static_cast<std::uint32_t>(length));
    if (area == nullptr) return false;
    const std::uint32_t read = record->Read(area, static_cast<std::uint32_t>(length));
    codeBuffer_.CommitWriteBuffer(read);
    UpdateCodeView();
    return codeSize_ == read;
}

// A name that comes again takes the later address.
bool VQSExecutionImage::ReadFunctionRecord(TZKFileObject* record) {
    initializers_.RemoveAll();
    secondaryEntries_.RemoveAll();
    std::int32_t count = 0;
    if (!ReadPositionList(record, initializers_) || !ReadPositionList(record, secondaryEntries_) ||
        !ReadImageCount(record, kNamedEntryBytes, &count)) {
        return false;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t address = 0;
        VWideString name;
        if (!ReadRecordInt32(record, &address) || !ReadImageName(record, &name)) return false;
        auto* cell = new VQSAddressCell(address);
        if (cell == nullptr || functions_.Put(name.GetText(), cell) == nullptr) return false;
    }
    return true;
}

bool VQSExecutionImage::ReadGlobalRecord(TZKFileObject* record) {
    std::int32_t count = 0;
    if (!ReadImageCount(record, kNamedEntryBytes, &count)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!ReadNamedValue(record, integerWidth_, declaredGlobals_)) return false;
    }
    return true;
}

bool VQSExecutionImage::ReadDataRecord(TZKFileObject* record) {
    std::int32_t count = 0;
    if (!ReadImageCount(record, kNamedEntryBytes, &count)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        VWideString name;
        std::int32_t members = 0;
        if (!ReadImageName(record, &name) || !ReadRecordInt32(record, &members) ||
            !AddReadValue(dataObjects_, name, ReadDataObject(record, integerWidth_, members))) {
            return false;
        }
    }
    return true;
}

// Entry n is constant string n; the references find their list by text.
bool VQSExecutionImage::ReadConstStringRecord(TZKFileObject* record) {
    std::int32_t count = 0;
    if (!ReadImageCount(record, kNamedEntryBytes, &count)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        VWideString text;
        auto* positions = new VPtrArray;
        auto* string = new VQSString;
        if (positions == nullptr || string == nullptr || !ReadImageName(record, &text) ||
            !ReadPositionList(record, *positions) || !string->GetText().Assign(text) ||
            constStrings_.Add(string) < 0) {
            delete positions;
            delete string;
            return false;
        }
        if (constStringRefs_.InsertSorted(text.GetText(), positions) < 0) return false;
    }
    return true;
}

bool VQSExecutionImage::ReadLinkRecord(TZKFileObject* record) {
    resolvedGlobals_.RemoveAll();
    resolvedData_.RemoveAll();
    return ReadPositionList(record, resolvedGlobals_) && ReadPositionList(record, resolvedData_) &&
           ReadNamedLists(record, unresolvedGlobals_) && ReadNamedLists(record, unresolvedData_);
}

std::int32_t VQSExecutionImage::Write(TZKFileObject* file) {
    // A container over a stream that was not created for writing would read it and then write
    // into its existing records.
    if (file == nullptr || (file->GetAttributes() & kFileCreate) == 0) return 1;
    QPXFileHeader header;
    QPXFile::SetFileHeader(&header, kQPXFileIdDescribed, kDescription);
    QPXFile container;
    if (const int error = container.Open(file, &header)) return error;
    const bool written = WriteRecords(container);
    const bool closed = container.Close() == 0;
    return written && closed ? 0 : 1;
}

bool VQSExecutionImage::WriteRecords(QPXFile& container) const {
    const struct {
        const char* tag;
        bool (VQSExecutionImage::*write)(TZKFileObject* record) const;
    } writers[] = {
        {kHeaderTag, &VQSExecutionImage::WriteHeaderRecord},
        {kCodeTag, &VQSExecutionImage::WriteCodeRecord},
        {kFunctionTag, &VQSExecutionImage::WriteFunctionRecord},
        {kGlobalTag, &VQSExecutionImage::WriteGlobalRecord},
        {kDataTag, &VQSExecutionImage::WriteDataRecord},
        {kConstStringTag, &VQSExecutionImage::WriteConstStringRecord},
        {kLinkTag, &VQSExecutionImage::WriteLinkRecord},
    };
    for (const auto& writer : writers) {
        if (container.DescendRecord(writer.tag) != 0) return false;
        const bool written = (this->*writer.write)(&container);
        if (container.AscendRecord() != 0 || !written) return false;
    }
    return true;
}

bool VQSExecutionImage::WriteHeaderRecord(TZKFileObject* record) const {
    return WriteRecordInt32(record, headerWord_) && WriteRecordInt32(record, integerWidth_);
}

bool VQSExecutionImage::WriteCodeRecord(TZKFileObject* record) const {
    return codeSize_ == 0 || record->Write(code_, codeSize_) == codeSize_;
}

bool VQSExecutionImage::WriteFunctionRecord(TZKFileObject* record) const {
    if (!WritePositionList(record, initializers_) || !WritePositionList(record, secondaryEntries_) ||
        !WriteRecordInt32(record, functions_.GetCount())) {
        return false;
    }
    for (std::int32_t i = 0; i < functions_.GetCount(); ++i) {
        const VQSTagEntry* entry = functions_.GetAt(i);
        const std::int32_t address = *static_cast<VQSAddressCell*>(entry->GetValue())->GetAddress();
        if (!WriteRecordInt32(record, address) || !WriteImageName(record, &entry->GetTag())) return false;
    }
    return true;
}

bool VQSExecutionImage::WriteGlobalRecord(TZKFileObject* record) const {
    if (!WriteRecordInt32(record, declaredGlobals_.GetCount())) return false;
    for (std::int32_t i = 0; i < declaredGlobals_.GetCount(); ++i) {
        if (!WriteNamedValue(record, integerWidth_, declaredGlobals_, i)) return false;
    }
    return true;
}

bool VQSExecutionImage::WriteDataRecord(TZKFileObject* record) const {
    if (!WriteRecordInt32(record, dataObjects_.GetCount())) return false;
    for (std::int32_t i = 0; i < dataObjects_.GetCount(); ++i) {
        VQSObject* value = dataObjects_.GetElements().GetAt(i);
        if (!WriteImageName(record, dataObjects_.GetNames().GetTag(i))) return false;
        VQSGlobal* space = VQSGlobalCast(value);
        if (space == nullptr) {
            if (!WriteRecordInt32(record, kSingleDataValue) ||
                !WriteImageValue(record, value, integerWidth_)) {
                return false;
            }
            continue;
        }
        if (!WriteRecordInt32(record, space->GetCount())) return false;
        for (std::int32_t k = 0; k < space->GetCount(); ++k) {
            if (!WriteNamedValue(record, integerWidth_, *space, k)) return false;
        }
    }
    return true;
}

// Entry n is written from constant string n with the list of its text, so that the numbers in
// the code keep their strings even when the two tables are not in the same order.
bool VQSExecutionImage::WriteConstStringRecord(TZKFileObject* record) const {
    if (!WriteRecordInt32(record, constStrings_.GetCount())) return false;
    const VPtrArray none;
    const VWideString empty;
    for (std::int32_t n = 0; n < constStrings_.GetCount(); ++n) {
        const VQSString* string = constStrings_.GetAt(n);
        const VWideString& text = string != nullptr ? string->GetText() : empty;
        const auto* positions = static_cast<const VPtrArray*>(constStringRefs_.FindValue(text.GetText()));
        if (!WriteImageName(record, &text) ||
            !WritePositionList(record, positions != nullptr ? *positions : none)) {
            return false;
        }
    }
    return true;
}

bool VQSExecutionImage::WriteLinkRecord(TZKFileObject* record) const {
    return WritePositionList(record, resolvedGlobals_) && WritePositionList(record, resolvedData_) &&
           WriteNamedLists(record, unresolvedGlobals_) && WriteNamedLists(record, unresolvedData_);
}
