// The XML reader: the bytes of a document, their encoding (from the caller or an XML declaration)
// and the parse into description nodes, one recursion level per element.
//
// The parse keeps line breaks out of texts: characters up to 32 other than space and tab are
// dropped, and spaces and tabs count only after other text on the same line, so indentation
// disappears while spaces between words stay.
#include <cstdint>
#include <cstring>
#include <utility>

#include "foundation/description/description.h"
#include "foundation/text/narrow_string.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/text/text_encoding.h"
#include "foundation/text/text_escapes.h"
#include "foundation/description/xml_text_stream.h"

namespace {

// The named entities of texts and the units they stand for (nbsp: a plain space).
struct NamedEntity {
    const char16_t* name;
    char16_t unit;
};
constexpr NamedEntity kNamedEntities[] = {
    {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"amp", u'&'}, {u"nbsp", u' '},
};

// A message made of narrow pieces and wide names, the names converted through the narrow code page.
class MessageText {
public:
    MessageText& operator<<(const char* text) {
        text_.AppendText(text);
        return *this;
    }
    MessageText& operator<<(const VWideString& name) {
        text_.Append(VString::VStringFromWideText(name.GetText(), name.GetLength()));
        return *this;
    }
    const char* GetText() const { return text_.GetText(); }

private:
    VString text_;
};

// The encoding that an XML declaration's text names in its "encoding" pair, or -1 when it names
// none. Pairs are name = value, the value in quotation marks or up to the next blank.
int DeclaredEncoding(const char* text, std::int32_t length) {
    VXMLTextStream declaration(text, length);
    int encoding = -1;
    while (declaration.SkipSpace() == 0) {
        const VWideString name = declaration.GetToken(nullptr);
        if (declaration.ReadCharOf(u"=") == 0) break;
        const VWideString value =
            declaration.ReadCharOf(u"\"") != 0 ? declaration.GetToChar(u'"') : declaration.GetWord();
        if (name.Compare(u"encoding") == 0) {
            encoding =
                FindTextEncoding(VString::VStringFromWideText(value.GetText(), value.GetLength()).GetText());
        }
    }
    return encoding;
}

}  // namespace

// One parse: the stream, the attribute dialect, and the node that receives the messages.
class VDescriptionParser {
public:
    VDescriptionParser(VDescription& reporter, VStreamWideString& stream, std::int32_t escapeFlag)
        : reporter_(reporter), stream_(stream), escapeFlag_(escapeFlag) {}

    // Parses the node's content up to its closing tag or the end of the text: 0, or 1 when an
    // error was reported.
    std::int32_t ParseContent(VDescription& node, std::int32_t depth);

private:
    // After "<" that opens no closing tag: a declaration, a comment or an element. 0 to go on,
    // or the result that ends the whole parse; *result becomes 1 when an error was reported.
    std::int32_t ParseMarkup(VDescription& node, std::int32_t depth, std::int32_t* result);
    std::int32_t ParseElement(VDescription& node, std::int32_t depth, std::int32_t* result);
    // The content of an element, refused beyond the deepest nesting.
    std::int32_t ParseNested(VDescription& element, std::int32_t depth);
    // After "!--": the comment node up to a ">" after two or more hyphen-minus signs.
    bool ReadComment(VDescription& node, std::uint32_t start);
    // After "&": the character reference or named entity, appended to the text.
    bool ReadReference(VWideString& text);
    // After "=": the attribute value, quoted or up to the next blank, decoded.
    bool ReadValue(VWideString& value);
    // Appends the text as a text node and empties it.
    bool FlushText(VDescription& node, VWideString& text);
    bool AddNode(VDescription& node, VDescription* child);
    // Ends the parse when memory runs out.
    std::int32_t OutOfMemory();

    VDescription& reporter_;
    VStreamWideString& stream_;
    std::int32_t escapeFlag_;
};

std::int32_t VDescriptionParser::ParseContent(VDescription& node, std::int32_t depth) {
    VWideString text;
    bool lineHasText = false;
    std::int32_t result = 0;
    while (!stream_.IsAtEnd()) {
        const char16_t c = stream_.ReadChar();
        if (c == u'<') {
            if (!FlushText(node, text)) return OutOfMemory();
            if (stream_.ReadCharOf(u"/") == 0) {
                const std::int32_t end = ParseMarkup(node, depth, &result);
                if (end != 0) return end;
                continue;
            }
            const VWideString name = stream_.GetToken(nullptr);
            if (CompareWideTextNoCase(name.GetText(), node.GetTag().GetText()) == 0) {
                if (stream_.ReadCharOf(u">") != 0) return result;
                reporter_.ReportError(
                    (MessageText() << "</" << name << "> の閉じ括弧がありません。").GetText());
                return 1;
            }
            reporter_.ReportError(
                (MessageText() << "</" << name << "> に対応するタグがありません。").GetText());
            stream_.SkipToChar(u'>', escapeFlag_);
            result = 1;
        } else if (c == u'&') {
            if (!ReadReference(text)) return OutOfMemory();
            lineHasText = true;
        } else if (c > 32) {
            if (!text.AppendChar(c)) return OutOfMemory();
            lineHasText = true;
        } else if (c == u' ' || c == u'\t') {
            if (lineHasText && !text.AppendChar(c)) return OutOfMemory();
        } else {
            lineHasText = false;
        }
    }
    if (!FlushText(node, text)) return OutOfMemory();
    return result;
}

std::int32_t VDescriptionParser::ParseMarkup(VDescription& node, std::int32_t depth, std::int32_t* result) {
    switch (stream_.ReadCharOf(u"?!")) {
        case u'?':
            // Processing instructions and declarations are dropped.
            stream_.SkipToChar(u'>');
            stream_.ReadChar();
            return 0;
        case u'!':
            if (stream_.PeekChar() == u'-') {
                stream_.ReadChar();
                if (stream_.PeekChar() == u'-') {
                    stream_.ReadChar();
                    return ReadComment(node, stream_.GetPosition() - 3) ? 0 : OutOfMemory();
                }
            }
            stream_.SkipToChar(u'>');
            stream_.ReadChar();
            return 0;
        default:
            return ParseElement(node, depth, result);
    }
}

std::int32_t VDescriptionParser::ParseElement(VDescription& node, std::int32_t depth, std::int32_t* result) {
    VWideString tag = stream_.GetToken(nullptr);
    if (tag.Compare(u">") == 0) return 0;  // "<>" makes nothing
    VDescription* element = node.CreateDescription();
    if (element == nullptr) return OutOfMemory();
    element->tag_ = std::move(tag);
    if (!AddNode(node, element)) return OutOfMemory();
    if (stream_.SkipSpace() != 0) return 0;
    for (;;) {
        switch (stream_.ReadCharOf(u"/>")) {
            case u'>':
                return ParseNested(*element, depth);
            case u'/':
                if (stream_.ReadCharOf(u">") == 0) {
                    reporter_.ReportError("書式中に不正な / 記号を見つけました。");
                    *result = 1;
                }
                return 0;
            default:
                break;
        }
        std::int32_t kind = kTokenNone;
        const VWideString name = stream_.GetToken(&kind);
        if (kind != kTokenWord) {
            reporter_.ReportError((MessageText() << "<" << element->tag_ << "> タグに不正なタグ属性 '" << name
                                                 << "' が指定されています。")
                                      .GetText());
            stream_.SkipToChar(u'>', escapeFlag_);
            *result = 1;
            return ParseNested(*element, depth);
        }
        VWideString* value = new VWideString();
        if (value == nullptr || !ReadValue(*value)) {
            delete value;
            return OutOfMemory();
        }
        if (!element->StoreValue(name.GetText(), value)) return OutOfMemory();
        if (stream_.SkipSpace() != 0) return 0;
    }
}

std::int32_t VDescriptionParser::ParseNested(VDescription& element, std::int32_t depth) {
    if (depth >= kMaxDescriptionDepth) {
        // Untrusted files must not drive the recursion without end.
        reporter_.ReportError("要素の入れ子が深すぎます。");
        return 1;
    }
    return ParseContent(element, depth + 1);
}

bool VDescriptionParser::ReadComment(VDescription& node, std::uint32_t start) {
    std::int32_t hyphens = 0;
    while (!stream_.IsAtEnd()) {
        const char16_t c = stream_.ReadChar();
        if (c == u'>' && hyphens >= 2) break;
        hyphens = c == u'-' ? hyphens + 1 : 0;
    }
    // A comment is always a plain node, whatever the tree's own class.
    VDescription* comment = new VDescription();
    if (comment == nullptr) return false;
    comment->contents_ = VWideString::VWideStringWithLength(
        stream_.GetText() + start, static_cast<std::int32_t>(stream_.GetPosition() - start));
    if (comment->contents_.IsEmpty() || !comment->tag_.AssignText(u"!--")) {
        delete comment;
        return false;
    }
    return AddNode(node, comment);
}

bool VDescriptionParser::ReadReference(VWideString& text) {
    if (stream_.ReadCharOf(u"#") != 0) {
        const std::int32_t radix = stream_.GetNumberRadix();
        if (radix < 0) {
            reporter_.ReportWarning("&#xxx; 構文で文字コードの指定が不正です。\n");
            return text.AppendText(u"&#");
        }
        if (!text.AppendChar(static_cast<char16_t>(stream_.GetInteger(radix)))) return false;
        if (stream_.ReadCharOf(u";") == 0)
            reporter_.ReportWarning("&#xxx; 構文がセミコロンで閉じられていません。\n");
        return true;
    }
    const VWideString name = stream_.GetToken(nullptr);
    for (const NamedEntity& entity : kNamedEntities) {
        if (name.Compare(entity.name) != 0) continue;
        if (stream_.ReadCharOf(u";") == 0) {
            reporter_.ReportWarning("特殊文字の終端はセミコロンで終わらなければなりません。\n");
        }
        return text.AppendChar(entity.unit);
    }
    reporter_.ReportWarning("& 記号は &amp; と記述しなければなりません。\n");
    return text.AppendChar(u'&') && text.Append(name);
}

bool VDescriptionParser::ReadValue(VWideString& value) {
    if (stream_.ReadCharOf(u"=") == 0) return value.AssignText(u"");
    if (stream_.ReadCharOf(u"\"") != 0) {
        value = stream_.GetToChar(u'"', escapeFlag_);
    } else {
        value = stream_.GetWord();
    }
    // Values without an escape or an entity decode to themselves.
    if (escapeFlag_ == 1) return value.FindCharFrom(u'\\', 0) < 0 || DecodeEscapeSequences(value) == nullptr;
    return value.FindCharFrom(u'&', 0) < 0 || DecodeXMLEntities(value) == nullptr;
}

bool VDescriptionParser::FlushText(VDescription& node, VWideString& text) {
    if (text.IsEmpty()) return true;
    VDescription* child = node.CreateDescription();
    if (child == nullptr) return false;
    child->contents_ = std::move(text);
    return AddNode(node, child);
}

bool VDescriptionParser::AddNode(VDescription& node, VDescription* child) {
    if (node.AddChild(child)) return true;
    delete child;
    return false;
}

std::int32_t VDescriptionParser::OutOfMemory() {
    reporter_.ReportError(GetErrorMessage(MakeErrorCode(kErrorCodeGeneral)));
    return 1;
}

std::int32_t VDescription::ParseDescription(VStreamWideString& stream, std::int32_t escapeFlag) {
    return VDescriptionParser(*this, stream, escapeFlag).ParseContent(*this, 0);
}

TZKError VDescription::ReadDescription(VStreamBuffer& queue, std::int32_t mode, std::int32_t encoding) {
    // The whole document at once, every byte of the queue taken.
    const VByteBlock view = queue.GetReadBuffer(0);
    if (queue.GetLength() > 0 && (view.data == nullptr || view.length >= 0x7FFFFFFFu)) {
        return MakeErrorCode(kErrorCodeGeneral);
    }
    const VString bytes = VString::VStringFromText(reinterpret_cast<const char*>(view.data),
                                                   static_cast<std::int32_t>(view.length));
    if (bytes.GetLength() != static_cast<std::int32_t>(view.length)) return MakeErrorCode(kErrorCodeGeneral);
    queue.ReleaseReadBuffer(view.length);

    std::int32_t escapeFlag = mode == kDescriptionModeEntities ? 0 : 1;
    if (mode != kDescriptionModeEscapes && std::strncmp(bytes.GetText(), "<?xml", 5) == 0) {
        escapeFlag = 0;
        const std::int32_t end = bytes.Find("?>");
        if (end >= 5) {
            const int declared = DeclaredEncoding(bytes.GetText() + 5, end - 5);
            if (declared >= 0) encoding = declared;
        }
    }
    // Decoded straight into the stream, which starts at its beginning.
    VXMLTextStream stream;
    if (const TZKError error = DecodeTextEncoding(stream, bytes, encoding)) return error;
    RemoveAllAttributes();
    DeleteAllChildren();
    return ParseDescription(stream, escapeFlag) != 0 ? MakeErrorCode(kErrorCodeGeneral) : nullptr;
}
