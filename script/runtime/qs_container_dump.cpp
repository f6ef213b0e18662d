/*
 * Builds dump lines as narrow text and appends them to the caller's stream buffer. A line starts
 * with its indentation and index, may gain a quoted name, and is flushed before a nested value
 * writes its own text, so the output keeps its order. The same line object is then reused for the
 * ending.
 */
#include "script/runtime/qs_container_dump.h"

#include "foundation/stream_buffer.h"
#include "foundation/wide_string.h"
#include "script/runtime/qs_object.h"

void WriteDumpText(VStreamBuffer* buffer, const VString& text) {
    if (text.GetLength() > 0) buffer->Write(text.GetData(), static_cast<std::uint32_t>(text.GetLength()));
}

void WriteDumpCount(VStreamBuffer* buffer, std::int32_t count) {
    VString line("要素数 = ");
    line.Append(VString::VStringFromInteger(count, 0));
    line.AppendText("\r\n");
    WriteDumpText(buffer, line);
}

VString MakeDumpLine(std::int32_t depth, std::int32_t index) {
    // A negative depth counts as 0. Depth 2 with index 5 gives three tabs and "[5]", because the
    // text below brings one more tab.
    VString line = VString("\t").Repeat(depth > 0 ? depth : 0);
    line.AppendText("\t[");
    line.Append(VString::VStringFromInteger(index, 0));
    line.AppendText("]");
    return line;
}

void AppendDumpName(VString* line, const VWideString& name) {
    line->AppendChar('"');
    line->Append(VString::VStringFromWideText(name.GetText(), name.GetLength()));
    line->AppendChar('"');
}

std::int32_t DumpNestedValue(VStreamBuffer* buffer, VString* line, VQSObject* value, std::int32_t depth,
                             VQSContext* context) {
    line->Append(VString::VStringFromWideText(value->GetTypeName(), -1));
    line->AppendText(" : ");
    WriteDumpText(buffer, *line);
    line->AssignText("");
    return value->DumpObject(buffer, depth + 1, context);
}

std::int32_t DumpVariableLine(VStreamBuffer* buffer, std::int32_t depth, std::int32_t index,
                              const VWideString* name, VQSObject* value, VQSContext* context) {
    VString line = MakeDumpLine(depth, index);
    if (name != nullptr) {
        line.AppendChar(' ');
        AppendDumpName(&line, *name);
    }
    line.AppendText(" = ");
    if (value != nullptr) {
        // A nonzero result stops at once: the line's beginning is already in the buffer, but its
        // line break is not written.
        if (std::int32_t result = DumpNestedValue(buffer, &line, value, depth, context)) return result;
    } else {
        line.AppendText("<nothing>");
    }
    line.AppendText("\r\n");
    WriteDumpText(buffer, line);
    return 0;
}
