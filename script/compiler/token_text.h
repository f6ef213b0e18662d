// The next token of a source stream without a heap block: a short token is copied (NUL-terminated)
// into the object itself and seen through a string that borrows the copy; only a token longer
// than that room becomes an owned string. Words, names and operators are read this way several
// times a line.
#pragma once
#include <cstdint>

#include "foundation/text/wide_string.h"

class VQSSourceStream;

class TokenText {
public:
    // Reads the token as VStreamWideString::GetToken does: after spaces, its kind written when
    // asked; an empty text at the end of the stream.
    TokenText(VQSSourceStream* stream, std::int32_t* kind);
    // The text borrows this object's room: neither may be copied or moved.
    TokenText(const TokenText&) = delete;
    TokenText& operator=(const TokenText&) = delete;

    // Valid while this object lives; copies of it own their text.
    const VWideString& Get() const { return text_; }

private:
    static constexpr std::int32_t kRoom = 48;

    char16_t units_[kRoom];
    VWideString text_;
};
