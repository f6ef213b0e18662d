// The XML writer: one element per line with tab indentation and CR LF line ends; an element
// whose only child is a one-line text is written on one line. The whole text is composed first
// and then written, so a failure to compose writes nothing.
#include <cstdint>

#include "foundation/description/description.h"
#include "foundation/text/narrow_string.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/text/text_encoding.h"
#include "foundation/text/text_escapes.h"

namespace {

// Lines wrap before an attribute that would reach this width, less 7 columns for every level.
constexpr std::int32_t kLineWidth = 80;
constexpr std::int32_t kWidthPerLevel = 7;

const char kInvalidEncodingMessage[] = "不正な文字エンコーディングが指定されました。";

// A line composed in UTF-16; a failed append spoils it.
class Line {
public:
    explicit Line(std::int32_t depth) {
        for (std::int32_t i = 0; i < depth; ++i) *this << u"\t";
    }
    Line& operator<<(const char16_t* text) {
        ok_ = ok_ && text_.AppendText(text);
        return *this;
    }
    Line& operator<<(const VWideString& text) {
        ok_ = ok_ && text_.Append(text);
        return *this;
    }
    std::int32_t GetLength() const { return text_.GetLength(); }
    bool IsValid() const { return ok_; }
    const VWideString& GetText() const { return text_; }

private:
    VWideString text_;
    bool ok_ = true;
};

bool HasLineBreak(const VWideString& text) {
    return text.FindCharFrom(u'\n', 0) >= 0 || text.FindCharFrom(u'\r', 0) >= 0;
}

class DescriptionWriter {
public:
    DescriptionWriter(VStreamBuffer& out, std::int32_t encoding) : out_(out), encoding_(encoding) {}

    bool WriteDeclaration() {
        VString line("<?xml version=\"1.0\" encoding=\"");
        return line.AppendText(GetTextEncodingName(encoding_)) && line.AppendText("\"?>\r\n") &&
               PutBytes(line);
    }

    bool WriteNode(const VDescription& node, std::int32_t depth, std::int32_t mode) {
        if (node.IsTextNode()) {
            Line line(depth);
            VWideString text;
            if (EncodeXMLEntities(text, node.GetContents(), depth) != nullptr) return false;
            return PutLine(line << text << u"\r\n");
        }
        const VWideString& tag = node.GetTag();
        const bool comment = tag.Compare(u"!--") == 0;
        if (comment) {
            Line line(depth);
            if (!PutLine(line << u"<" << node.GetContents() << u"\r\n")) return false;
        } else if (!tag.IsEmpty()) {
            const std::int32_t written = WriteStartTag(node, depth, mode);
            if (written != 0) return written > 0;
        }
        // A tagged element indents its children; a comment or a document root does not.
        const std::int32_t childDepth = tag.IsEmpty() || comment ? depth : depth + 1;
        for (std::int32_t i = 0; i < node.GetChildCount(); ++i) {
            if (!WriteNode(*node.GetChildAt(i), childDepth, mode)) return false;
        }
        if (tag.IsEmpty() || comment || node.GetChildCount() == 0) return true;
        Line end(depth);
        return PutLine(end << u"</" << tag << u">\r\n");
    }

private:
    // The start tag with its attributes: 0 when the children follow, 1 when the element is
    // complete (no children, or its text on the same line), -1 on failure.
    std::int32_t WriteStartTag(const VDescription& node, std::int32_t depth, std::int32_t mode) {
        const VWideString& tag = node.GetTag();
        Line line(depth);
        line << u"<" << tag;
        for (std::int32_t i = 0; i < node.GetAttributeCount(); ++i) {
            const VWideString name = node.GetAttributeName(i);
            VWideString value = node.GetAttributeValue(i);
            const TZKError encoded = mode == kDescriptionModeEscapes
                                         ? EncodeEscapeSequences(value)
                                         : EncodeXMLEntities(value, VWideString(value), -1);
            if (encoded != nullptr) return -1;
            if (line.GetLength() + value.GetLength() + name.GetLength() + 4 >=
                kLineWidth - kWidthPerLevel * depth) {
                if (!PutLine(line << u"\r\n")) return -1;
                line = Line(depth);
                line << u" ";
            }
            line << u" " << name << u"=\"" << value << u"\"";
        }
        const VDescription* only = node.GetChildCount() == 1 ? node.GetChildAt(0) : nullptr;
        if (only != nullptr && only->IsTextNode() && !HasLineBreak(only->GetContents())) {
            VWideString text;
            if (EncodeXMLEntities(text, only->GetContents(), 0) != nullptr) return -1;
            return PutLine(line << u">" << text << u"</" << tag << u">\r\n") ? 1 : -1;
        }
        if (node.GetChildCount() > 0) return PutLine(line << u">\r\n") ? 0 : -1;
        return PutLine(line << u"/>\r\n") ? 1 : -1;
    }

    bool PutLine(const Line& line) {
        VString bytes;
        return line.IsValid() && EncodeTextEncoding(bytes, line.GetText(), encoding_) == nullptr &&
               PutBytes(bytes);
    }

    bool PutBytes(const VString& bytes) {
        const auto n = static_cast<std::uint32_t>(bytes.GetLength());
        return n == 0 || out_.Write(bytes.GetText(), n) == n;
    }

    VStreamBuffer& out_;
    std::int32_t encoding_;
};

}  // namespace

TZKError VDescription::WriteDescription(TZKFileObject* file, std::int32_t depth, std::int32_t mode,
                                        std::int32_t encoding) const {
    // UTF-16 is read but never written: the declaration and line ends are single bytes.
    if (GetTextEncodingName(encoding) == nullptr) return kInvalidEncodingMessage;
    if (file == nullptr) return MakeErrorCode(kErrorCodeInvalidParameter);
    VStreamBuffer text;
    DescriptionWriter writer(text, encoding);
    if (mode == kDescriptionModeDeclaration) {
        if (!writer.WriteDeclaration()) return MakeErrorCode(kErrorCodeGeneral);
        mode = kDescriptionModeEntities;
    }
    if (!writer.WriteNode(*this, depth, mode)) return MakeErrorCode(kErrorCodeGeneral);
    // A failed save must not look saved.
    return text.WriteToFile(file) == 0 ? nullptr : MakeErrorCode(kErrorCodeGeneral);
}
