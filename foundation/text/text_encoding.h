// The text encodings that the engine's files may use, by index: conversions between their bytes
// and UTF-16 text, the names that descriptions and scripts give them, and a guess at the
// encoding of unlabelled bytes. Shift-JIS is the default wherever no encoding is known.
#pragma once
#include "foundation/core/error.h"
#include "foundation/text/narrow_string.h"
#include "foundation/text/wide_string.h"

constexpr int kTextEncodingShiftJIS = 0;
constexpr int kTextEncodingUTF8 = 1;
constexpr int kTextEncodingISO2022JP = 2;
constexpr int kTextEncodingEUCJP = 3;
constexpr int kTextEncodingUTF16 = 4;  // little-endian units

// The index of an encoding name ("shift_jis", "utf-8", "iso-2022-jp", "euc-jp", "utf-16"),
// ASCII case ignored; a name that is none of them (or null) gives Shift-JIS.
int FindTextEncoding(const char* name);
// The name of encodings 0-3; null for any other index (UTF-16 has no name here).
const char* GetTextEncodingName(int index);

// out becomes the UTF-16 text of the bytes. An index outside 0-4 gives the message of an invalid
// encoding; a text too long for a string, or no memory, gives the general error. On failure out
// is unchanged.
//   UTF-8: sequences are not validated; one beyond 16 bits gives a surrogate pair, and encoded
//   surrogates are taken as they are. ISO-2022-JP starts in one-byte mode. UTF-16: an odd last
//   byte is dropped.
TZKError DecodeTextEncoding(VWideString& out, const VString& bytes, int index);
// out becomes the bytes of the text in the encoding; results as for DecodeTextEncoding.
// Characters that the encoding lacks become "?"; UTF-8 writes a surrogate pair as one 4-byte
// sequence and a lone surrogate as its own 3-byte sequence.
TZKError EncodeTextEncoding(VString& out, const VWideString& text, int index);

// The encoding that the bytes fit: 2 for ISO-2022-JP when its escape to JIS X 0208 occurs, else
// Shift-JIS whenever it, UTF-8 and EUC-JP all still fit (pure ASCII too), else EUC-JP, Shift-JIS
// or UTF-8 in that order; -1 when none fits.
int DetectTextEncoding(const VString& bytes);
