// Base64 with the standard alphabet and "=" padding, no line breaks: binary values stored in
// descriptions and coded message lines.
#pragma once
#include <cstdint>

#include "foundation/core/error.h"
#include "foundation/text/narrow_string.h"
#include "foundation/stream/stream_buffer.h"

// Appends the bytes of NUL-terminated text to the queue. Blanks (codes 1-32) before each group of
// four characters are skipped; a group gives three bytes, two when it ends in one "=", one when it
// ends in more; decoding stops after a padded group. Returns 0, or 1 when a character is outside
// the alphabet, the text ends inside a group, or the queue cannot take the bytes; the bytes
// decoded before that stay in the queue.
int DecodeBase64(VStreamBuffer& queue, const char* text);
// out becomes the text of count bytes. Returns null, or an error (out unchanged) when the text
// would not fit a string, memory cannot be had, or the bytes are null while count is not 0.
TZKError EncodeBase64(VString& out, const void* bytes, std::uint32_t count);
