// The inline tags of message text. A backslash starts a tag; the reader turns one tag into what
// the message must do, without doing it, so that the tag language can be read and tested apart
// from the layout.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/format/stream_wide_string.h"
#include "foundation/text/wide_string.h"

enum class VMessageTagKind : std::int32_t {
    kIgnored,          // dropped; what follows the tag's end is ordinary text
    kBackslash,        // "\\": one backslash as text
    kBold,             // "\b", "\nb": number 0 = 1 for on, 0 for off
    kItalic,           // "\i", "\ni"
    kColour,           // "\c;text:" or "\c;text;shadow:": numbers 0 and 1, hasSecond
    kStyleColour,      // "\c:": text and shadow of the attached style
    kCenter,           // "\center:"
    kRight,            // "\right:"
    kFace,             // "\f;face:": texts 0
    kStyleFace,        // "\f" + any: the attached style's face
    kSize,             // "\s;n:": number 0, relative when signed
    kStyleSize,        // "\s:" or "\s;-1:"
    kStyle,            // "\style;name:": texts 0
    kLineHeight,       // "\h;n:": number 0, relative when signed
    kStyleLineHeight,  // "\h" + any, "\h;-1:"
    kLineBreak,        // "\n:"
    kGroup,            // "\n;seg;…:": texts are the complete segments
    kRuby,             // "\r;base;ruby:": texts 0 and 1
    kDelay,            // "\v;delay:" or "\v;delay;duration:": numbers 0 and 1, hasSecond
    kDefaultDelay,     // "\v" + any
    kImage,            // "\x;id:": texts 0
};

struct VMessageTag {
    VMessageTagKind kind = VMessageTagKind::kIgnored;
    std::int32_t end = 0;  // where ordinary text goes on
    std::int32_t numbers[2] = {0, 0};
    bool hasSecond = false;
    bool relative = false;
    std::vector<VWideString> texts;
};

// Reads the tag whose backslash is at `at` in the stream's text; the stream's position is left
// at the tag's end.
VMessageTag ReadMessageTag(VStreamWideString& text, std::int32_t at);
