/*
 * Finds the loop point in an open file's description: the description is parsed into tags, and the
 * text of the rewind-point tag is then read as a lenient decimal number.
 */
#include "script/objects/visual/resource/rewind_point.h"

#include "codec/file/jvk_file.h"
#include "codec/tag/tag_list.h"

// A sign counts only before the first digit, and a second one ends the number. For example, " -1
// 2x" skips both blanks, stops at x and gives -12.
std::int32_t ParseRewindPoint(const char16_t* text, std::int32_t length) {
    std::uint32_t value = 0;
    bool negative = false;
    bool started = false;
    bool digits = false;
    for (std::int32_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            // The value wraps as a 32-bit number does.
            value = value * 10 + static_cast<std::uint32_t>(c - u'0');
            started = digits = true;
        } else if (!started && (c == u'+' || c == u'-')) {
            negative = c == u'-';
            started = true;
        } else if (c > u' ') {
            break;
        }
    }
    if (!digits) return kNoRewindPoint;
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// Leaves point untouched when it returns false; a tag without digits still returns true, with
// kNoRewindPoint.
bool ReadFileRewindPoint(const JVKFile& file, std::int32_t* point) {
    if ((file.flags & kJVKHasDescription) == 0) return false;
    JVKTagList tags;
    tags.ParseText(file.description.GetData(), file.description.GetLength());
    const VWideString* value = tags.FindTag(kTagRewindPoint);
    if (value == nullptr) return false;
    *point = ParseRewindPoint(value->GetData(), value->GetLength());
    return true;
}
