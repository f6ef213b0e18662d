/*
 * Builds the lines of a container's dump and writes them to the byte queue piece by piece.
 * DumpElementLine calls the value's own DumpObject with a depth one higher, so a nested
 * container's dump lands in the middle of its parent's line.
 */
#include "script/runtime/values/qs_container_dump.h"

#include "foundation/stream/stream_buffer.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/values/qs_object.h"

void WriteDumpText(VStreamBuffer* buffer, const VString& text) {
    if (text.GetLength() > 0) buffer->Write(text.GetData(), static_cast<std::uint32_t>(text.GetLength()));
}

void WriteDumpCount(VStreamBuffer* buffer, std::int32_t count) {
    VString line("要素数 = ");
    line.Append(VString::VStringFromInteger(count, 0));
    line.AppendText("\r\n");
    WriteDumpText(buffer, line);
}

std::int32_t DumpElementLine(VStreamBuffer* buffer, std::int32_t depth, std::int32_t index,
                             const VWideString* name, const char* separator, VQSObject* value, bool lineEnd,
                             VQSValueServices* context) {
    VString line = VString("\t").Repeat(depth > 0 ? depth : 0);
    line.AppendText("\t[");
    line.Append(VString::VStringFromInteger(index, 0));
    line.AppendText("]");
    if (name != nullptr) {
        line.AppendText(" \"");
        line.Append(VString::VStringFromWideText(name->GetText(), name->GetLength()));
        line.AppendChar('"');
    }
    line.AppendText(separator);
    if (value != nullptr) {
        line.Append(VString::VStringFromWideText(value->GetTypeName(), -1));
        line.AppendText(" : ");
        // The label must reach the queue before the nested dump writes there, or the value would
        // come ahead of it. The line is then emptied so that the last write adds just the line
        // end.
        WriteDumpText(buffer, line);
        line.AssignText("");
        // A result other than 0 ends the line at once, without its line end, and goes up to the
        // caller.
        if (std::int32_t result = value->DumpObject(buffer, depth + 1, context)) return result;
    } else {
        line.AppendText("<nothing>");
    }
    if (lineEnd) line.AppendText("\r\n");
    WriteDumpText(buffer, line);
    return 0;
}
