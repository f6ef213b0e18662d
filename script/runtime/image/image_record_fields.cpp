/*
 * Reads and writes record fields in mirrored pairs, so a change of layout on one side needs the
 * same change on the other. ReadImageValue and WriteImageValue start a recursion at depth 0:
 * ReadValue and WriteValue handle one kind word with its payload, and an Array leads back into
 * them one level deeper. The integer width is not stored with a value, so the caller must read
 * with the width used for writing. A failure travels up as null or false, and what was already
 * read or written is not rolled back.
 */
#include "script/runtime/image/image_record_fields.h"

#include <cstring>
#include <utility>

#include "foundation/stream/file_object.h"
#include "foundation/object/ptr_array.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/image/image_tables.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qs_structure.h"
#include "script/runtime/values/qs_value_factory.h"

namespace {

// Deeper Arrays are refused: reading, copying and deleting values all recurse through them.
constexpr std::int32_t kMaxArrayDepth = 1000;
// Compared for equality on both sides: a width of 32, 0 or 128 alike selects the four-byte form.
constexpr std::int32_t kWideIntegerWidth = 64;

VQSObject* ReadInteger(TZKFileObject* record, std::int32_t integerWidth) {
    std::int64_t value = 0;
    if (integerWidth == kWideIntegerWidth) {
        std::uint64_t bits = 0;
        if (!ReadRecordWord64(record, &bits)) return nullptr;
        value = static_cast<std::int64_t>(bits);
    } else {
        std::int32_t narrow = 0;
        if (!ReadRecordInt32(record, &narrow)) return nullptr;
        // The widening keeps the sign, so a stored -1 comes back as the 64-bit -1.
        value = narrow;
    }
    return new VQSInteger(value);
}

VQSObject* ReadReal(TZKFileObject* record) {
    std::uint64_t bits = 0;
    if (!ReadRecordWord64(record, &bits)) return nullptr;
    double value = 0.0;
    // Copies the bit pattern instead of converting the number, so NaNs, infinities and negative
    // zero keep their bits.
    std::memcpy(&value, &bits, sizeof value);
    return new VQSReal(value);
}

// Declared ahead because ReadArray and ReadValue call each other.
VQSObject* ReadValue(TZKFileObject* record, std::int32_t integerWidth, std::int32_t depth);

// The outermost Array has depth 0, so 1000 Arrays inside one another are accepted (depths 0 to
// 999) and one more is refused. A plain value inside the innermost Array, at depth 1000, still
// passes, since the depth is tested for Arrays alone.
VQSObject* ReadArray(TZKFileObject* record, std::int32_t integerWidth, std::int32_t depth) {
    std::int32_t count = 0;
    // Every element takes at least its kind.
    if (depth >= kMaxArrayDepth || !ReadImageCount(record, 4, &count)) return nullptr;
    auto* array = new VQSArray;
    if (array == nullptr) return nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        VQSObject* element = ReadValue(record, integerWidth, depth + 1);
        // Null from ReadValue means failure and not a missing element, because a missing value is
        // stored as a Reference. An element that could not be added belongs to no Array yet, so it
        // is deleted separately.
        if (element == nullptr || array->GetElements().Add(element) < 0) {
            delete element;
            delete array;
            return nullptr;
        }
    }
    return array;
}

// The kind decides how many bytes follow, so an unknown kind ends the read: there would be no way
// to find where the next value starts.
VQSObject* ReadValue(TZKFileObject* record, std::int32_t integerWidth, std::int32_t depth) {
    std::int32_t kind = 0;
    if (!ReadRecordInt32(record, &kind)) return nullptr;
    switch (kind) {
        case kQSTypeObject: {
            VWideString typeName;
            return ReadImageName(record, &typeName) ? new VQSStructure(typeName.GetText()) : nullptr;
        }
        // These kinds have no payload, so the next field follows the kind directly; WriteValue
        // matches this in its default case.
        case kQSTypeReference:
        case kQSTypeHash:
            return NewQSValue(kind);
        case kQSTypeArray:
            return ReadArray(record, integerWidth, depth);
        case kQSTypeInteger:
            return ReadInteger(record, integerWidth);
        case kQSTypeReal:
            return ReadReal(record);
        case kQSTypeString: {
            VWideString text;
            if (!ReadImageName(record, &text)) return nullptr;
            auto* string = new VQSString;
            if (string != nullptr) string->GetText() = std::move(text);
            return string;
        }
        default:
            return nullptr;
    }
}

// Writes the kind before looking at the payload, so false can leave a partly written record, which
// the caller must not use.
bool WriteValue(TZKFileObject* record, VQSObject* value, std::int32_t integerWidth, std::int32_t depth) {
    const std::int32_t kind = value != nullptr ? value->GetTypeTag() : kQSTypeReference;
    if (!WriteRecordInt32(record, kind)) return false;
    switch (kind) {
        case kQSTypeObject: {
            const char16_t* typeName = value->GetTypeName();
            // The count stays 0 for a missing type name, which is then written as an empty one.
            std::int32_t length = 0;
            while (typeName != nullptr && typeName[length] != 0) ++length;
            return WriteRecordInt32(record, length) && WriteRecordUnits(record, typeName, length);
        }
        case kQSTypeArray: {
            const VQSArray* array = VQSArrayCast(value);
            const std::int32_t count = array != nullptr ? array->GetElements().GetCount() : 0;
            // The same limit as in ReadArray, so nesting that could not be read back is refused
            // here.
            if (depth >= kMaxArrayDepth || !WriteRecordInt32(record, count)) return false;
            for (std::int32_t i = 0; i < count; ++i) {
                if (!WriteValue(record, array->GetElements().GetAt(i), integerWidth, depth + 1)) return false;
            }
            return true;
        }
        case kQSTypeInteger: {
            const auto* integer = TZKDynamicCast<VQSInteger>(value, "VQSInteger");
            const std::int64_t number = integer != nullptr ? integer->GetValue() : 0;
            if (integerWidth == kWideIntegerWidth)
                return WriteRecordWord64(record, static_cast<std::uint64_t>(number));
            // Keeps the low 32 bits: 4294967301 (2^32 + 5) is written as 5. Going through the
            // unsigned type makes the cut explicit.
            return WriteRecordInt32(record, static_cast<std::int32_t>(static_cast<std::uint32_t>(number)));
        }
        case kQSTypeReal: {
            const auto* real = TZKDynamicCast<VQSReal>(value, "VQSReal");
            const double number = real != nullptr ? real->GetValue() : 0.0;
            std::uint64_t bits = 0;
            std::memcpy(&bits, &number, sizeof bits);
            return WriteRecordWord64(record, bits);
        }
        case kQSTypeString: {
            const VQSString* string = VQSStringCast(value);
            return string != nullptr ? WriteRecordText(record, string->GetText())
                                     : WriteRecordInt32(record, 0);
        }
        default:
            return true;
    }
}

}  // namespace

bool ReadImageName(TZKFileObject* record, VWideString* name) {
    std::int32_t length = 0;
    return ReadRecordInt32(record, &length) && ReadRecordUnits(record, length, name);
}

bool WriteImageName(TZKFileObject* record, const VWideString* name) {
    return name != nullptr ? WriteRecordText(record, *name) : WriteRecordInt32(record, 0);
}

// The product is formed in 64 bits, as 32 would wrap: 1073741824 entries of 4 bytes make
// 4294967296, which would become 0 and seem to fit any record. A count of zero or less needs no
// room, which also keeps negative numbers away from the unsigned cast.
bool RecordCanHold(TZKFileObject* record, std::int32_t count, std::uint32_t entryBytes) {
    return count <= 0 ||
           std::uint64_t{static_cast<std::uint32_t>(count)} * entryBytes <= GetRecordBytesLeft(record);
}

// The bytes left are taken after the count itself has been read: with 12 bytes behind it and
// entries of 4, a count of 3 passes and 4 fails. The output is set on success alone.
bool ReadImageCount(TZKFileObject* record, std::uint32_t entryBytes, std::int32_t* count) {
    std::int32_t value = 0;
    if (!ReadRecordInt32(record, &value) || !RecordCanHold(record, value, entryBytes)) return false;
    *count = value < 0 ? 0 : value;
    return true;
}

// Numbers read before a failure stay in the list, so a caller that gets false must discard the
// list or accept a partial one.
bool ReadPositionList(TZKFileObject* record, VPtrArray& list) {
    std::int32_t count = 0;
    if (!ReadImageCount(record, 4, &count)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t position = 0;
        if (!ReadRecordInt32(record, &position) || !AddListNumber(list, position)) return false;
    }
    return true;
}

bool WritePositionList(TZKFileObject* record, const VPtrArray& list) {
    if (!WriteRecordInt32(record, list.GetCount())) return false;
    for (std::int32_t i = 0; i < list.GetCount(); ++i) {
        if (!WriteRecordInt32(record, GetListNumber(list, i))) return false;
    }
    return true;
}

VQSObject* ReadImageValue(TZKFileObject* record, std::int32_t integerWidth) {
    return ReadValue(record, integerWidth, 0);
}

bool WriteImageValue(TZKFileObject* record, VQSObject* value, std::int32_t integerWidth) {
    return WriteValue(record, value, integerWidth, 0);
}
