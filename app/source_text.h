// The text of script source files. Source on Linux is mostly UTF-8, and the text loader takes
// bytes that read both as UTF-8 and as Shift-JIS for Shift-JIS, which garbles short UTF-8 texts
// of kanji. A source file whose bytes are well-formed UTF-8 with at least one character beyond
// ASCII is therefore read as UTF-8; every other file goes to the loader as it is.
#pragma once
#include <cstddef>
#include <cstdint>

class TZKFileObject;

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF) that holds at least
// one multi-byte character.
bool IsUtf8Text(const std::uint8_t* bytes, std::size_t count);

// Reads the rest of the file. When it is UTF-8 text: a new memory file (the caller's) with the
// text as UTF-16 behind its byte-order mark (a UTF-8 mark is dropped), which the loader reads as it
// stands. Otherwise null,
// and the file is back where it was.
TZKFileObject* ReadUtf8Source(TZKFileObject* file);
