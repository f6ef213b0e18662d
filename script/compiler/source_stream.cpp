#include "script/compiler/source_stream.h"

namespace {

bool IsQuote(char16_t c) {
    return c == u'"' || c == u'\'';
}

// The character that closes a group opened by c, or 0 when c opens none.
char16_t CloserOf(char16_t c) {
    switch (c) {
        case u'"':
        case u'\'':
            return c;
        case u'(':
            return u')';
        case u'[':
            return u']';
        case u'{':
            return u'}';
        default:
            return 0;
    }
}

// Whether c opens a quote or a bracket group (CloserOf is not 0), by a bit test below 64.
bool OpensGroup(char16_t c) {
    constexpr std::uint64_t kOpeners =
        std::uint64_t{1} << u'"' | std::uint64_t{1} << u'\'' | std::uint64_t{1} << u'(';
    if (c < 64) return (kOpeners >> c & 1) != 0;
    return c == u'[' || c == u'{';
}

}  // namespace

VQSSourceStream::VQSSourceStream() = default;

VQSSourceStream::VQSSourceStream(const VQSSourceStream& source) : VStreamWideString() {
    Assign(source);
}

VQSSourceStream::VQSSourceStream(const char16_t* text) : VStreamWideString(text) {}

VQSSourceStream::VQSSourceStream(const char* text, std::int32_t count) : VStreamWideString(text, count) {}

VQSSourceStream::~VQSSourceStream() {
    FreeBuffer();
}

// The string base already keeps the stream's promise of an owned buffer: borrowed text is copied
// into the new one, and a request for no characters still gets room for the terminator.
bool VQSSourceStream::AllocateBuffer(std::uint32_t count) {
    return VStreamWideString::AllocateBuffer(count);
}

void VQSSourceStream::FreeBuffer() {
    VStreamWideString::FreeBuffer();
}

void VQSSourceStream::SkipToChar(char16_t c, std::int32_t plain) {
    if (plain != 0) {
        VStreamWideString::SkipToChar(c, plain);
        return;
    }
    VWideString open;
    SkipToCharResuming(c, &open);
}

// The groups are kept on an explicit stack rather than by recursion, so that deeply nested
// brackets cannot exhaust the machine stack.
void VQSSourceStream::SkipToCharResuming(char16_t c, VWideString* open) {
    const auto length = static_cast<std::uint32_t>(length_);
    while (!IsAtEnd()) {
        // Outside every group only c and the characters that open a group need a look; a quote
        // sought from outside is read as quoted text, so it takes the general steps.
        if (open->GetLength() == 0 && !IsQuote(c)) {
            std::uint32_t at = position_;
            while (at < length && data_[at] != c && !OpensGroup(data_[at])) ++at;
            position_ = at;
            if (at >= length || data_[at] == c) return;
        }
        const std::int32_t depth = open->GetLength();
        const char16_t expected = depth == 0 ? c : open->GetData()[depth - 1];
        if (IsQuote(expected)) {
            // Quoted text runs to its closing mark, or to an escape that needs a look.
            std::uint32_t at = position_;
            while (at < length && data_[at] != expected && data_[at] != u'\\') ++at;
            position_ = at;
            if (at >= length) return;
        }
        const char16_t x = data_[position_];
        if (x == expected) {
            if (depth == 0) return;
            open->FixLength(depth - 1);
            ++position_;
            continue;
        }
        ++position_;
        if (IsQuote(expected)) {
            // Inside quoted text only an escaped character needs care.
            if (x == u'\\' && !IsAtEnd()) ++position_;
            continue;
        }
        const char16_t closer = CloserOf(x);
        if (closer != 0) open->AppendChar(closer);
    }
}

void VQSSourceStream::ScanToken(std::int32_t* kind) {
    const char16_t c = PeekChar();
    if (c == u'<' || c == u'>') {
        ++position_;
        if (PeekChar() == u'=') ++position_;
        if (kind != nullptr) *kind = kTokenSymbol;
        return;
    }
    // The base tokenizer's rules, read here with the position in a register.
    const auto length = static_cast<std::uint32_t>(length_);
    std::uint32_t at = position_;
    std::int32_t found = kTokenOperator;
    if (at < length) {
        const char16_t first = data_[at++];
        if (IsSymbol(first)) {
            found = kTokenSymbol;
        } else if (IsDelimiter(first)) {
            while (at < length && !IsBlank(data_[at]) && !IsSymbol(data_[at]) && IsDelimiter(data_[at])) ++at;
        } else {
            found = kTokenWord;
            while (at < length && !IsBlank(data_[at]) && !IsDelimiter(data_[at])) ++at;
        }
    }
    position_ = at;
    if (kind != nullptr) *kind = found;
}

std::int32_t VQSSourceStream::SkipSpace() {
    const auto length = static_cast<std::uint32_t>(length_);
    std::uint32_t at = position_;
    while (at < length && IsBlank(data_[at])) ++at;
    position_ = at;
    return at < length ? 0 : 1;
}

void VQSSourceStream::SkipToken() {
    const char16_t closer = CloserOf(PeekChar());
    if (closer == 0) {
        ScanToken(nullptr);
        return;
    }
    ++position_;
    SkipToChar(closer);
    if (!IsAtEnd()) ++position_;
}

VQSSourceStream* VQSSourceStream::Duplicate() const {
    return new VQSSourceStream(*this);
}
