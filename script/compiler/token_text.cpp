/*
 * The token's bounds are the stream positions before and after ScanToken, so building a TokenText
 * also moves the stream past the token.
 */
#include "script/compiler/token_text.h"

#include <algorithm>
#include <cstring>

#include "script/compiler/source_stream.h"

TokenText::TokenText(VQSSourceStream* stream, std::int32_t* kind) {
    if (kind != nullptr) *kind = kTokenNone;
    if (stream->SkipSpace() != 0) return;
    const std::uint32_t start = stream->GetPosition();
    stream->ScanToken(kind);
    const std::uint32_t end =
        std::max(start, std::min(stream->GetPosition(), static_cast<std::uint32_t>(stream->GetLength())));
    const auto length = static_cast<std::int32_t>(end - start);
    // The closing NUL takes a unit too: 47 units still fit, 48 go to an owned string.
    if (length >= kRoom) {
        text_ = VWideString::VWideStringWithLength(stream->GetData() + start, length);
        return;
    }
    std::memcpy(units_, stream->GetData() + start, static_cast<std::size_t>(length) * sizeof(char16_t));
    units_[length] = 0;
    text_.AttachText(units_, length);
}
