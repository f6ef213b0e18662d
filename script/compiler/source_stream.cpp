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
            while (position_ < length && data_[position_] != c && CloserOf(data_[position_]) == 0)
                ++position_;
            if (position_ >= length || data_[position_] == c) return;
        }
        const std::int32_t depth = open->GetLength();
        const char16_t expected = depth == 0 ? c : open->CharAt(depth - 1);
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
    VStreamWideString::ScanToken(kind);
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
