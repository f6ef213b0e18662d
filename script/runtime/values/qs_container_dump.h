// The text dumps of the named containers (Hash, Structure, Stack, Global): Shift-JIS lines built
// piece by piece and appended to the byte queue, nested values indented one tab per level.
#pragma once
#include <cstdint>

#include "foundation/text/narrow_string.h"

class VStreamBuffer;
class VWideString;
class VQSValueServices;
class VQSObject;

// Appends the text to the queue.
void WriteDumpText(VStreamBuffer* buffer, const VString& text);
// The first line: "要素数 = " and the count.
void WriteDumpCount(VStreamBuffer* buffer, std::int32_t count);
// One element's line: depth tabs, a tab and the index in brackets, the name in double quotes
// when there is one, the separator, then the value's type name and nested dump (one level
// deeper) or "<nothing>", and a line end when asked; the nested dump's result.
std::int32_t DumpElementLine(VStreamBuffer* buffer, std::int32_t depth, std::int32_t index,
                             const VWideString* name, const char* separator, VQSObject* value, bool lineEnd,
                             VQSValueServices* context);
