// The value operations of an InputFilter: copies, the operators it refuses, its references and
// its save record.
#include <memory>

#include "foundation/description/description.h"
#include "foundation/stream/file_object.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/stream/stream_file_buffer.h"
#include "foundation/text/text_encoding.h"
#include "script/objects/visual/input/qs_input_filter.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qs_value_services.h"

namespace {

// Shared by both failure exits of Save; an error from saving the window reference is passed on
// unchanged instead.
constexpr const char* kSaveFailed = "オブジェクトの保存に失敗しました。";

// The configuration as the XML text of its "filter" element; false without memory.
bool WriteConfigurationText(VInputFilter& filter, VStreamFileBuffer* text) {
    VDescription document;
    if (filter.SaveFilterDescription(&document) != 0) return false;
    const VDescription* element = document.GetChildByTag(0, u"filter");
    // WriteDescription returns null on success. Load parses the text with the same encoding, so
    // the two must change together.
    return element != nullptr && element->WriteDescription(text, 0, 0, kTextEncodingShiftJIS) == nullptr;
}

// The next length bytes of the file into the queue; false when fewer are there.
bool ReadBytes(TZKFileObject* file, std::uint32_t length, VStreamBuffer* bytes) {
    // Checked before anything is read, so a damaged length fails at once. A negative length
    // arrives here as a huge unsigned one: -1 becomes 4294967295.
    if (length > GetRecordBytesLeft(file)) return false;
    std::uint8_t block[8192];
    while (length > 0) {
        // The data passes through the block in pieces: 20000 bytes go as 8192, 8192 and 3616. A
        // short read or write ends the copy with false.
        const std::uint32_t count = length < sizeof block ? length : sizeof block;
        if (file->Read(block, count) != count || bytes->Write(block, count) != count) return false;
        length -= count;
    }
    return true;
}

}  // namespace

VQSInputFilter::~VQSInputFilter() {
    // A Window waiting for its display holds a pointer to this filter, which would dangle if it
    // were not withdrawn here.
    LeavePendingWindow();
}

const char16_t* VQSInputFilter::GetTypeName() const {
    return u"InputFilter";
}

VQSObject* VQSInputFilter::Duplicate() {
    auto copy = std::unique_ptr<VQSInputFilter>(new VQSInputFilter);
    // The unique_ptr frees a copy whose configuration could not be taken over; on success the
    // caller becomes the owner.
    if (copy == nullptr || copy->CopyConfiguration(*this) != 0) return nullptr;
    return copy.release();
}

TZKError VQSInputFilter::Assign(VQSValueServices* context, VQSObject* source) {
    VQSInputFilter* value = VQSInputFilterCast(GetRealObject(source));
    if (value == nullptr) return "InputFilter へ代入するオブジェクトが存在しません。";
    // Assigning a filter to itself skips the copy but still frees source below.
    if (value != this && CopyConfiguration(*value) != 0) return kNoMemoryText;
    context->FreeObject(source);
    return nullptr;
}

// This and the three operations after it fail whatever the operands are. They leave the operands
// and the output parameters untouched.
TZKError VQSInputFilter::UnaryOperate(VQSValueServices*, std::int32_t) {
    return "InputFilter への単項演算子は定義されていません。";
}

TZKError VQSInputFilter::BinaryOperate(VQSValueServices*, std::int32_t, VQSObject*) {
    return "InputFilter への二項演算子は定義されていません。";
}

TZKError VQSInputFilter::Compare(VQSValueServices*, std::int32_t*, std::int32_t, VQSObject*) {
    return "InputFilter への比較演算子は定義されていません。";
}

TZKError VQSInputFilter::GetElementIndex(std::int32_t*, VQSObject*) {
    return "InputFilter への定義されていないメンバ変数への参照です。";
}

// Only window_ takes part in linking. pendingOn_ is neither linked nor saved, because
// CommitAllReference sets it up again through OpenOnWindow.
std::int32_t VQSInputFilter::LinkElements() {
    return window_.LinkElements();
}

void VQSInputFilter::ReleaseReference(VQSValueServices* context) {
    // Comes first so that a Window still waiting for its display cannot bind the filter after its
    // references are gone.
    LeavePendingWindow();
    window_.ReleaseReference(context);
    DetachWindow();
    VQSObject::ReleaseReference(context);
}

TZKError VQSInputFilter::Save(TZKFileObject* file, VQSValueServices* context) {
    if (TZKError error = window_.Save(file, context)) return error;
    VStreamFileBuffer text;
    // The text is built in memory first because its length is written ahead of its bytes.
    if (!WriteConfigurationText(*this, &text)) return kSaveFailed;
    // The chain fixes the record's order after the window reference: mode, text length, text,
    // queue limit. It stops at the first failure. Load reads the same order, so a change here
    // needs the same change there.
    if (!WriteRecordInt32(file, attachMode_) ||
        !WriteRecordInt32(file, static_cast<std::int32_t>(text.GetLength())) || text.WriteToFile(file) != 0 ||
        !WriteRecordInt32(file, GetQueueLimit())) {
        return kSaveFailed;
    }
    return nullptr;
}

TZKError VQSInputFilter::Load(TZKFileObject* file, VQSValueServices* context) {
    if (TZKError error = window_.Load(file, context)) return error;
    std::int32_t mode = kClosed;
    std::int32_t length = 0;
    std::int32_t limit = 0;
    VStreamBuffer text;
    if (!ReadRecordInt32(file, &mode) || !ReadRecordInt32(file, &length) ||
        !ReadBytes(file, static_cast<std::uint32_t>(length), &text) || !ReadRecordInt32(file, &limit)) {
        return MakeErrorCode(1);
    }
    VDescription document;
    // The text is parsed and its "filter" element checked before the configuration is touched, so
    // a bad record gives the error with the old configuration still in place.
    if (document.ReadDescription(text, 0, kTextEncodingShiftJIS) != nullptr ||
        document.GetChildByTag(0, u"filter") == nullptr) {
        return MakeErrorCode(1);
    }
    LoadFilterDescription(&document);
    FlushInputQueue(limit);
    // Only the mode is noted here. The Window can be used once references are resolved, so
    // CommitAllReference reads this value later and opens the filter.
    attachMode_ = mode;
    return nullptr;
}

std::int32_t VQSInputFilter::DumpObject(VStreamBuffer*, std::int32_t, VQSValueServices*) {
    return 0;
}
