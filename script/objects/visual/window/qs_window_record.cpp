// The Window's save record (after the Sprite's), its reopening after a load, and its dump line.
#include <string>

#include "foundation/text/narrow_string.h"

#include "foundation/stream/file_object.h"
#include "foundation/stream/stream_buffer.h"
#include "script/objects/frame/dump_lines.h"
#include "script/objects/visual/window/qs_window.h"
#include "script/runtime/environment/environment.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// A TZKError is null on success, so returning this text is what reports the failure.
constexpr const char* kSaveFailed = "オブジェクトの保存に失敗しました。";

// Holds a record while it is read, so that Load changes the display members only once the whole
// record has passed its checks.
struct DisplayRecord {
    VString caption;
    std::int32_t values[5] = {};  // flags, width, height, depth, frequency
    std::int32_t cursorShown = 0;
};

bool ReadDisplayRecord(TZKFileObject* file, DisplayRecord* record) {
    std::int32_t length = 0;
    if (!ReadRecordInt32(file, &length)) return false;
    // The caption's length is checked against what the record still holds before anything is
    // made for it.
    const auto size = static_cast<std::uint32_t>(length);
    // A negative length is refused here too: -1 becomes 4294967295, more than a record holds.
    if (size > GetRecordBytesLeft(file)) return false;
    std::string text(size, '\0');
    if (size > 0 && file->Read(text.data(), size) != size) return false;
    // The text is passed as a C string, so a caption with a zero byte inside ends there.
    record->caption.AssignText(text.c_str());
    for (std::int32_t& value : record->values) {
        if (!ReadRecordInt32(file, &value)) return false;
    }
    if (!ReadRecordInt32(file, &record->cursorShown)) return false;
    // A closed display has no size; an open one had a size that a display may have.
    const std::int32_t width = record->values[1];
    const std::int32_t height = record->values[2];
    // Only two zeros mean closed. A width of 640 with a height of 0 goes on to the side test,
    // where both sides must fit.
    const bool closed = width == 0 && height == 0;
    const auto fits = [](std::int32_t side) {
        return side >= VQSWindow::kMinDisplaySide && side <= VQSWindow::kMaxDisplaySide;
    };
    return closed || (fits(width) && fits(height));
}

}  // namespace

// Writes the Sprite's part, the caption's length and bytes without a terminator, the five display
// values and the cursor state. Load and ReadDisplayRecord read in this same order, so a change
// here needs the same change there.
TZKError VQSWindow::Save(TZKFileObject* file, VQSValueServices* context) {
    if (TZKError error = VQSSprite::Save(file, context)) return error;
    const auto length = static_cast<std::uint32_t>(caption_.GetLength());
    if (!WriteRecordInt32(file, static_cast<std::int32_t>(length)) ||
        (length > 0 && file->Write(caption_.GetText(), length) != length)) {
        return kSaveFailed;
    }
    for (const std::int32_t value : {flags_, width_, height_, depth_, frequency_, IsCursorShown() ? 1 : 0}) {
        if (!WriteRecordInt32(file, value)) return kSaveFailed;
    }
    return nullptr;
}

// Takes in the saved state without opening anything; CommitAllReference opens the display later
// from the members set here. The old display is closed first, so a record that is refused leaves
// the Window closed.
TZKError VQSWindow::Load(TZKFileObject* file, VQSValueServices* context) {
    CloseDisplayWindow();
    if (TZKError error = VQSSprite::Load(file, context)) return error;
    DisplayRecord record;
    if (!ReadDisplayRecord(file, &record)) return MakeErrorCode(1);
    caption_.Assign(record.caption);
    flags_ = record.values[0];
    width_ = record.values[1];
    height_ = record.values[2];
    depth_ = record.values[3];
    frequency_ = record.values[4];
    SetCursorShown(record.cursorShown != 0);
    return nullptr;
}

TZKError VQSWindow::CommitAllReference(VQSValueServices* context) {
    if (TZKError error = VQSSprite::CommitAllReference(context)) return error;
    // A Window saved while closed has zero sizes, and there is nothing to reopen.
    if (width_ == 0 || height_ == 0) return nullptr;
    VQSContext* loader = VQSContext::Of(context);
    environment_ = loader != nullptr ? loader->GetEnvironment() : nullptr;
    const platform::IconHandle icon =
        environment_ != nullptr ? reinterpret_cast<platform::IconHandle>(environment_->GetIcon()) : 0;
    // OpenDisplay gets a pointer into this copy, so its argument stays valid even if the call
    // changes caption_.
    VString caption;
    caption.Assign(caption_);
    // Read before opening and set again afterwards, so that the loaded cursor state holds whatever
    // opening does to it.
    const bool cursorShown = IsCursorShown();
    OpenDisplay(caption.GetText(), flags_, width_, height_, depth_, frequency_, icon);
    SetCursorShown(cursorShown);
    return nullptr;
}

// Adds one line such as 640x480 for an open display and nothing for a closed one. The result is 1
// only when the line could not be added.
std::int32_t VQSWindow::DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices*) {
    if (GetWindowInterface() == nullptr) return 0;
    VString text = VString::VStringFromInteger(width_, 0);
    text.AppendChar('x');
    text.Append(VString::VStringFromInteger(height_, 0));
    VQSDumpLines lines(buffer, depth);
    return lines.Add(text.GetText(), static_cast<std::uint32_t>(text.GetLength())) ? 0 : 1;
}
