// The pattern compiler: pattern text to a tree of format nodes. Bracketed parts are compiled from
// streams of their own, one level deeper; the nesting is bounded so that neither compiling nor
// matching can exhaust the machine stack.
#include <algorithm>

#include "foundation/format/format_messages.h"
#include "foundation/format/format_node.h"
#include "foundation/text/narrow_string.h"
#include "foundation/format/stream_wide_string.h"

namespace {

// 0-15 for 0-9 and A-F (upper case only, as the second digit of %## and in classes); -1 otherwise.
std::int32_t UpperHexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

std::int32_t AnyHexValue(char16_t c) {
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return UpperHexValue(c);
}

// Index just past the escape at i (a backslash and its character, % and its character, %c and
// its operand), or i when there is none.
std::int32_t SkipEscape(const char16_t* text, std::int32_t i, std::int32_t length) {
    if (text[i] == u'\\') return std::min(i + 2, length);
    if (text[i] == u'%') return std::min(i + (i + 1 < length && text[i + 1] == u'c' ? 3 : 2), length);
    return i;
}

// Index of the closer that matches an opener just before `start` (nested openers of the same kind
// counted, escapes stepped over); length when it is missing, so the rest of the text is enclosed.
std::int32_t FindCloser(const char16_t* text, std::int32_t start, std::int32_t length, char16_t opener,
                        char16_t closer) {
    std::int32_t level = 1;
    for (std::int32_t i = start; i < length;) {
        const std::int32_t next = SkipEscape(text, i, length);
        if (next != i) {
            i = next;
            continue;
        }
        if (text[i] == opener) ++level;
        if (text[i] == closer && --level == 0) return i;
        ++i;
    }
    return length;
}

// One class member: "\" and the next character, % and two upper hexadecimal digits, or the
// character itself (a lone % included). 0 at the end of the pattern.
char16_t ReadClassMember(VStreamWideString* pattern) {
    const char16_t c = pattern->ReadChar();
    if (c == u'\\') return pattern->ReadChar();
    if (c != u'%') return c;
    const std::uint32_t at = pattern->GetPosition();
    const std::int32_t high = UpperHexValue(pattern->ReadChar());
    const std::int32_t low = UpperHexValue(pattern->ReadChar());
    if (high >= 0 && low >= 0) return static_cast<char16_t>(high * 16 + low);
    pattern->SetPosition(at);
    return c;
}

// Adds a class member: below 128 to the set, from 128 on to the node text.
bool AddMember(VFormatNode* node, char16_t c) {
    if (c < 128) {
        node->AddClassMember(c);
        return true;
    }
    return node->GetNodeText().AppendChar(c);
}

bool CompileClass(VFormatNode* node, VStreamWideString* pattern) {
    if (pattern->PeekChar() == u'-') {
        node->SetFlags(node->GetFlags() | kFormatNegated);
        pattern->ReadChar();
    }
    std::int32_t previous = -1;
    while (!pattern->IsAtEnd()) {
        if (pattern->PeekChar() == u'>') {
            pattern->ReadChar();
            if (pattern->PeekChar() == u'*') {
                node->SetFlags(node->GetFlags() | kFormatRepeated);
                pattern->ReadChar();
            }
            return true;
        }
        const bool range = pattern->PeekChar() == u'-';
        if (range) pattern->ReadChar();
        const char16_t c = ReadClassMember(pattern);
        if (range && previous >= 0 && previous < c && c < 128) {
            for (std::int32_t code = previous + 1; code < c; ++code)
                node->AddClassMember(static_cast<char16_t>(code));
        }
        if (!AddMember(node, c)) return false;
        previous = c;
    }
    return true;
}

// &text&, &+text& (case-blind) or &!text& (a case-blind token); "\" takes the next character.
bool CompileLiteral(VFormatNode* group, VStreamWideString* pattern) {
    VFormatNodeType type = kFormatLiteral;
    std::uint32_t flags = 0;
    if (pattern->PeekChar() == u'+' || pattern->PeekChar() == u'!') {
        if (pattern->ReadChar() == u'!') type = kFormatToken;
        flags = kFormatNoCase;
    }
    VFormatNode* node = group->AddChild(type);
    if (node == nullptr) return false;
    node->SetFlags(flags);
    while (!pattern->IsAtEnd()) {
        char16_t c = pattern->ReadChar();
        if (c == u'&') break;
        if (c == u'\\' && !pattern->IsAtEnd()) c = pattern->ReadChar();
        if (!node->GetNodeText().AppendChar(c)) return false;
    }
    return true;
}

bool AddCharNode(VFormatNode* group, VFormatNodeType type, char16_t c) {
    VFormatNode* node = group->AddChild(type);
    return node != nullptr && node->GetNodeText().AssignChar(c);
}

}  // namespace

std::int32_t VStreamWideString::CompileFormat(VFormatNode* group, VStreamWideString* pattern,
                                              VString* error) {
    return CompileLevel(group, pattern, error, 0);
}

std::int32_t VStreamWideString::CompileLevel(VFormatNode* group, VStreamWideString* pattern, VString* error,
                                             std::int32_t depth) {
    const std::uint32_t start = pattern->GetPosition();
    const auto fail = [&](const char* message) {
        if (message != nullptr && error != nullptr) error->AssignText(message);
        pattern->SetPosition(start);
        return 1;
    };
    bool open = false;
    while (!pattern->IsAtEnd()) {
        const char16_t c = pattern->ReadChar();
        bool stored = true;
        if (IsBlank(c)) {
            stored = group->AddChild(kFormatBlanks) != nullptr;
            pattern->SkipSpace();
        } else if (c == u'%') {
            const char16_t t = pattern->ReadChar();
            if (t == u't' || t == u'n' || t == u's' || t == u'x') {
                const VFormatNodeType type = t == u't'   ? kFormatAnyToken
                                             : t == u'n' ? kFormatNumber
                                             : t == u's' ? kFormatSkip
                                                         : kFormatScanSkip;
                stored = group->AddChild(type) != nullptr;
            } else if (t == u'c') {
                stored = AddCharNode(group, kFormatSkipToChar, pattern->ReadChar());
            } else if (AnyHexValue(t) >= 0) {
                const std::int32_t low = UpperHexValue(pattern->ReadChar());
                if (low < 0) return fail("%## による文字コードの書式が不正です。");
                stored = AddCharNode(group, kFormatLiteral, static_cast<char16_t>(AnyHexValue(t) * 16 + low));
            } else {
                VString message("%");
                if (t != 0) message.Append(VString::VStringFromWideText(&t, 1));
                message.AppendText(" は定義されていないトークンタイプの指定です。");
                if (error != nullptr) error->Assign(message);
                return fail(nullptr);
            }
        } else if (c == u'\\') {
            const char16_t next = pattern->ReadChar();
            if (next == 0) return group->AddChild(kFormatEnd) != nullptr ? 0 : fail(kFormatNoMemory);
            stored = AddCharNode(group, kFormatLiteral, next);
        } else if (c == u'<') {
            VFormatNode* node = group->AddChild(kFormatClass);
            stored = node != nullptr && CompileClass(node, pattern);
        } else if (c == u'&') {
            stored = CompileLiteral(group, pattern);
        } else if (c == u'(') {
            if (open) return fail("() 括弧が二重に定義されています。");
            open = true;
            stored = group->AddChild(kFormatCaptureStart) != nullptr;
        } else if (c == u')') {
            if (!open) return fail("')' 括弧に対応する '(' 括弧がありません。");
            open = false;
            stored = group->AddChild(kFormatCaptureEnd) != nullptr;
        } else if (c == u'[' || c == u'{') {
            if (depth + 1 >= kFormatMaxNesting) return fail("書式の括弧の入れ子が深すぎます。");
            const bool optional = c == u'[';
            const std::int32_t from = static_cast<std::int32_t>(pattern->GetPosition());
            const std::int32_t to =
                FindCloser(pattern->GetText(), from, pattern->GetLength(), c, optional ? u']' : u'}');
            pattern->SetPosition(static_cast<std::uint32_t>(to) + 1);
            VFormatNode* node = group->AddChild(optional ? kFormatOptional : kFormatAlternatives);
            if (node == nullptr) return fail(kFormatNoMemory);
            // Each piece (the whole text, or the text between "|" outside escapes) compiles on its own.
            const char16_t* text = pattern->GetText();
            for (std::int32_t piece = from, i = from; i <= to;) {
                const std::int32_t next = i < to ? SkipEscape(text, i, to) : i;
                if (next != i) {
                    i = next;
                    continue;
                }
                if (i < to && (optional || text[i] != u'|')) {
                    ++i;
                    continue;
                }
                VFormatNode* target = optional ? node : node->AddChild(kFormatGroup);
                if (target == nullptr) return fail(kFormatNoMemory);
                VStreamWideString inner(text + piece, i - piece);
                if (i > piece && inner.IsEmpty()) return fail(kFormatNoMemory);
                if (CompileLevel(target, &inner, error, depth + 1) != 0) return fail(nullptr);
                piece = ++i;
            }
        } else if (c == u'*') {
            stored = group->AddChild(kFormatRepeat) != nullptr;
        } else {
            pattern->SetPosition(pattern->GetPosition() - 1);
            VFormatNode* node = group->AddChild(kFormatToken);
            stored = node != nullptr && node->GetNodeText().Assign(pattern->GetToken(nullptr));
        }
        if (!stored) return fail(kFormatNoMemory);
    }
    return 0;
}
