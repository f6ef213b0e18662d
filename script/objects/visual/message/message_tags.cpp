/*
 * Reads a single inline tag from message text and describes it as a kind with numbers and strings,
 * changing nothing but the stream's position. ReadMessageTag steps over the backslash, takes the
 * letter after it and, for letters with several forms, hands over to a reader that tries them in
 * turn. These readers share the stream, so each must leave it just past what it consumed; the
 * final position becomes the tag's end. A tag starts as ignored and stays so unless a form is
 * recognised.
 */
#include "script/objects/visual/message/message_tags.h"

namespace {

using Kind = VMessageTagKind;

// Whether the text at the position starts with the word; passed when it does.
bool PassWord(VStreamWideString& text, const char16_t* word) {
    // All or nothing: on a mismatch the start is restored, so callers can try one form after
    // another. After "\c", the text ";FF:" fails "enter:" and is then still whole for ";".
    const std::uint32_t start = text.GetPosition();
    for (const char16_t* c = word; *c != 0; ++c) {
        if (text.IsAtEnd() || text.PeekChar() != *c) {
            text.SetPosition(start);
            return false;
        }
        text.SetPosition(text.GetPosition() + 1);
    }
    return true;
}

// The next character, passed; 0 at the end.
char16_t TakeChar(VStreamWideString& text) {
    if (text.IsAtEnd()) return 0;
    const char16_t c = text.PeekChar();
    text.SetPosition(text.GetPosition() + 1);
    return c;
}

// One character passed when there is one: the terminator after the last number.
void PassTerminator(VStreamWideString& text) {
    // Whatever character stands there is dropped, without checking that it is ':'.
    TakeChar(text);
}

// A number after ';': relative when written with a sign; -1 unsigned asks for the style's value.
void ReadSignedNumber(VStreamWideString& text, VMessageTag& tag, Kind kind, Kind restore) {
    // The sign is looked at before the number is read, since reading passes it. So "+4" gives a
    // relative 4 and "20" an absolute 20.
    const char16_t first = text.PeekChar();
    tag.relative = first == u'+' || first == u'-';
    tag.numbers[0] = text.GetInteger(0);
    tag.kind = !tag.relative && tag.numbers[0] == -1 ? restore : kind;
    PassTerminator(text);
}

// "first" or "first;second", each read in the radix, then the terminator.
void ReadNumberPair(VStreamWideString& text, VMessageTag& tag, std::int32_t radix) {
    // In radix 16, "FF0000;80:" gives FF0000 and 80 with hasSecond set. For a single number the
    // second stays 0, and hasSecond tells that apart from a written 0.
    tag.numbers[0] = text.GetInteger(radix);
    if (text.PeekChar() == u';' && !text.IsAtEnd()) {
        TakeChar(text);
        tag.numbers[1] = text.GetInteger(radix);
        tag.hasSecond = true;
    }
    PassTerminator(text);
}

// Segments of a no-break group: each ends at ';' or at the closing ':'; an unterminated last one
// is dropped.
void ReadSegments(VStreamWideString& text, VMessageTag& tag) {
    VWideString segment;
    while (!text.IsAtEnd()) {
        const char16_t c = TakeChar(text);
        if (c == u';' || c == u':') {
            // Empty segments are kept: "a;:" gives "a" and an empty one, whereas "a;b" without a
            // closing ':' gives just "a".
            tag.texts.push_back(segment);
            segment = VWideString();
            if (c == u':') return;
        } else {
            segment.AppendChar(c);
        }
    }
}

void ReadCTag(VStreamWideString& text, VMessageTag& tag) {
    // When no form matches, the kind stays ignored, which is the caller's signal to go back to the
    // letter.
    if (PassWord(text, u"enter:")) {
        tag.kind = Kind::kCenter;
    } else if (PassWord(text, u";")) {
        tag.kind = Kind::kColour;
        ReadNumberPair(text, tag, 16);
    } else if (PassWord(text, u":")) {
        tag.kind = Kind::kStyleColour;
    }
}

void ReadSTag(VStreamWideString& text, VMessageTag& tag) {
    if (PassWord(text, u"tyle;")) {
        tag.kind = Kind::kStyle;
        tag.texts.push_back(text.GetToChar(u':'));
    } else if (PassWord(text, u";")) {
        ReadSignedNumber(text, tag, Kind::kSize, Kind::kStyleSize);
    } else if (PassWord(text, u":")) {
        tag.kind = Kind::kStyleSize;
    }
}

void ReadNTag(VStreamWideString& text, VMessageTag& tag) {
    const char16_t c = TakeChar(text);
    switch (c) {
        case u':':
            tag.kind = Kind::kLineBreak;
            break;
        case u';':
            tag.kind = Kind::kGroup;
            ReadSegments(text, tag);
            break;
        case u'b':
        case u'i':
            // The number keeps its initial 0, which means off; the plain "\b" and "\i" set it to
            // 1.
            tag.kind = c == u'b' ? Kind::kBold : Kind::kItalic;
            break;
        default:
            // The character after "\n" stays as text.
            if (c != 0) text.SetPosition(text.GetPosition() - 1);
            break;
    }
}

void ReadRTag(VStreamWideString& text, VMessageTag& tag) {
    if (PassWord(text, u"ight:")) {
        tag.kind = Kind::kRight;
    } else if (PassWord(text, u";")) {
        tag.kind = Kind::kRuby;
        // The base runs to ';' and the ruby to ':', so the order of these two reads fixes texts 0
        // and 1.
        tag.texts.push_back(text.GetToChar(u';'));
        tag.texts.push_back(text.GetToChar(u':'));
    }
}

}  // namespace

VMessageTag ReadMessageTag(VStreamWideString& text, std::int32_t at) {
    VMessageTag tag;
    // The caller must pass the index of the backslash itself; reading starts at the letter after
    // it.
    text.SetPosition(static_cast<std::uint32_t>(at) + 1);
    const char16_t letter = TakeChar(text);
    switch (letter) {
        case u'\\':
            tag.kind = Kind::kBackslash;
            break;
        case u'b':
        case u'i':
            tag.kind = letter == u'b' ? Kind::kBold : Kind::kItalic;
            tag.numbers[0] = 1;
            break;
        case u'c':
        case u's':
        case u'r': {
            // Without a known form the letter and what follows are text.
            const std::uint32_t after = text.GetPosition();
            if (letter == u'c') ReadCTag(text, tag);
            if (letter == u's') ReadSTag(text, tag);
            if (letter == u'r') ReadRTag(text, tag);
            // For "\cat" at 0 the letter is at 1 and the saved position is 2, so the end becomes 1
            // and "cat" is shown with only the backslash gone.
            if (tag.kind == Kind::kIgnored) text.SetPosition(after - 1);
            break;
        }
        case u'f':
            if (PassWord(text, u";")) {
                tag.kind = Kind::kFace;
                tag.texts.push_back(text.GetToChar(u':'));
            } else {
                tag.kind = Kind::kStyleFace;
                // The short form takes one more character whatever it is, normally the closing
                // ':'. The same holds for "\h" and "\v" below.
                TakeChar(text);
            }
            break;
        case u'h':
            if (PassWord(text, u";")) {
                ReadSignedNumber(text, tag, Kind::kLineHeight, Kind::kStyleLineHeight);
            } else {
                tag.kind = Kind::kStyleLineHeight;
                TakeChar(text);
            }
            break;
        case u'n':
            ReadNTag(text, tag);
            break;
        case u'v':
            if (PassWord(text, u";")) {
                tag.kind = Kind::kDelay;
                // Radix 0 here, unlike the colours, which are read as hexadecimal.
                ReadNumberPair(text, tag, 0);
            } else {
                tag.kind = Kind::kDefaultDelay;
                TakeChar(text);
            }
            break;
        case u'x':
            // Without ';' the tag is ignored and the "x" is dropped with the backslash, unlike
            // "c", "s" and "r", which return to the text.
            if (PassWord(text, u";")) {
                tag.kind = Kind::kImage;
                tag.texts.push_back(text.GetToChar(u':'));
            }
            break;
        default:
            // An unknown letter is dropped too: "\qab" leaves "ab". A backslash at the very end of
            // the text also comes here, with letter 0.
            break;
    }
    // Even after stepping back to the letter this is one past the backslash, so a caller that goes
    // on from the end moves forward.
    tag.end = static_cast<std::int32_t>(text.GetPosition());
    return tag;
}
