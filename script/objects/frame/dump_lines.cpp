/*
 * The separator is written before a line, not after it, so the text can stop at any line without a
 * trailing line end.
 */
#include "script/objects/frame/dump_lines.h"

#include <cstring>

#include "foundation/stream/stream_buffer.h"

bool VQSDumpLines::Add(const char* text) {
    return Add(text, static_cast<std::uint32_t>(std::strlen(text)));
}

bool VQSDumpLines::Add(const char* text, std::uint32_t length) {
    if (!first_) {
        if (buffer_->Write("\r\n", 2) != 2) return false;
        // Depth 0 gives one tab, depth 2 three.
        for (std::int32_t i = 0; i <= depth_; ++i) {
            if (buffer_->Write("\t", 1) != 1) return false;
        }
    }
    first_ = false;
    return buffer_->Write(text, length) == length;
}
