// The text dumps of the named containers (Hash, Structure, Stack, Global): Shift-JIS lines built
// piece by piece and appended to the byte queue, nested values indented one tab per level.
#pragma once
#include <cstdint>

#include "foundation/narrow_string.h"

class VStreamBuffer;
class VWideString;
class VQSContext;
class VQSObject;

// Appends the text to the queue.
void WriteDumpText(VStreamBuffer* buffer, const VString& text);
// The first line: "要素数 = " and the count.
void WriteDumpCount(VStreamBuffer* buffer, std::int32_t count);
// The start of an element's line: depth tabs, then a tab and the index in brackets.
VString MakeDumpLine(std::int32_t depth, std::int32_t index);
// The name in double quotes, converted to Shift-JIS.
void AppendDumpName(VString* line, const VWideString& name);
// Appends the value's type name and " : ", writes and empties the line, then lets the value dump
// itself one level deeper; the value's result.
std::int32_t DumpNestedValue(VStreamBuffer* buffer, VString* line, VQSObject* value, std::int32_t depth,
                             VQSContext* context);
// One variable's line of the stack and global dumps: the index, the name in quotes when there is
// one, " = ", then the value or "<nothing>"; the nested dump's result.
std::int32_t DumpVariableLine(VStreamBuffer* buffer, std::int32_t depth, std::int32_t index,
                              const VWideString* name, VQSObject* value, VQSContext* context);
