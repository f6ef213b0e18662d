// The dump text of a script object: lines appended to a byte queue, the first without
// indentation, each further one after a line end and depth + 1 tabs; the last has no line end.
#pragma once
#include <cstdint>

class VStreamBuffer;

class VQSDumpLines {
public:
    VQSDumpLines(VStreamBuffer* buffer, std::int32_t depth) : buffer_(buffer), depth_(depth) {}
    // Appends one Shift-JIS line; false when the queue could not take it.
    bool Add(const char* text);
    bool Add(const char* text, std::uint32_t length);

private:
    VStreamBuffer* buffer_;
    std::int32_t depth_;
    bool first_ = true;
};
