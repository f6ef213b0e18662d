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
    std::uint32_t at = position_;
    while (at < length) {
        // Outside every group c is expected, inside one its closing character; a quote sought from
        // outside is read as quoted text.
        const std::int32_t depth = open->GetLength();
        const char16_t expected = depth == 0 ? c : open->GetData()[depth - 1];
        if (IsQuote(expected)) {
            // Quoted text runs to its closing mark; an escape passes the unit after it.
            while (at < length && data_[at] != expected && data_[at] != u'\\') ++at;
            if (at >= length) break;
            if (data_[at] == u'\\') {
                ++at;
                if (at < length) ++at;
                continue;
            }
        } else {
            // Only the expected character and the openers of groups need a look.
            while (at < length && data_[at] != expected && !OpensGroup(data_[at])) ++at;
            if (at >= length) break;
        }
        const char16_t x = data_[at];
        if (x == expected) {
            if (depth == 0) break;
            open->FixLength(depth - 1);
            ++at;
            continue;
        }
        ++at;
        open->AppendChar(CloserOf(x));
    }
    position_ = at;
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
