// The text stream the compiler reads source on: the foundation text stream with a tokenizer fitted
// to the script syntax. Skipping to a character passes over quoted strings and bracket groups,
// "<", ">", "<=" and ">=" are single tokens, and skipping a token passes a whole quoted string or
// bracket group. It always owns its text buffer and can duplicate itself. Nothing derives from
// it, so that the compiler's many reads through it are direct calls.
#pragma once
#include <cstdint>

#include "foundation/format/stream_wide_string.h"

class VQSSourceStream final : public VStreamWideString {
    TZK_DECLARE_CLASS(VQSSourceStream, VStreamWideString)
public:
    VQSSourceStream();
    VQSSourceStream(const VQSSourceStream& source);         // text, position and both character sets
    explicit VQSSourceStream(const char16_t* text);         // position 0
    VQSSourceStream(const char* text, std::int32_t count);  // narrow text through the code page
    ~VQSSourceStream() override;

    bool AllocateBuffer(std::uint32_t count) override;
    void FreeBuffer() override;
    // Plain mode (non-zero) passes every character; otherwise quotes and brackets are skipped whole.
    void SkipToChar(char16_t c, std::int32_t plain = 0) override;
    std::int32_t SkipSpace() override;
    void ScanToken(std::int32_t* kind) override;
    void SkipToken() override;
    // A new stream with a copy of the text, the position and both character sets.
    virtual VQSSourceStream* Duplicate() const;
    // The text stream's ReadCharOf, inlined for the compiler, which asks for brackets and commas
    // after nearly every name: after blanks, the character at the position when it is one of the
    // candidates, passed; otherwise 0.
    char16_t ReadCharOf(const char16_t* candidates) {
        if (SkipSpace() != 0 || candidates == nullptr) return 0;
        const char16_t c = data_[position_];
        for (; *candidates != 0; ++candidates) {
            if (*candidates == c) {
                ++position_;
                return c;
            }
        }
        return 0;
    }

    // SkipToChar (not plain) that can go on over text appended later: open holds the closing
    // characters of the quotes and bracket groups entered and not yet left, innermost last. Start
    // with it empty; it is empty again when c was found.
    void SkipToCharResuming(char16_t c, VWideString* open);
};

// Read several times for every token of a statement: defined here so that the compiler's calls are
// inlined.
inline void VQSSourceStream::ScanToken(std::int32_t* kind) {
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

inline std::int32_t VQSSourceStream::SkipSpace() {
    const auto length = static_cast<std::uint32_t>(length_);
    std::uint32_t at = position_;
    while (at < length && IsBlank(data_[at])) ++at;
    position_ = at;
    return at < length ? 0 : 1;
}
