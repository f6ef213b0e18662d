// The loop point that a sound file names in its "rewind-point" tag.
#pragma once
#include <cstdint>

// No digit in the tag: a negative loop point, for which the stream keeps its own.
inline constexpr std::int32_t kNoRewindPoint = INT32_MIN;

// Reads the tag's text: a sign before the first digit, blanks and control characters skipped,
// digits appended until any other character; kNoRewindPoint when no digit came.
std::int32_t ParseRewindPoint(const char16_t* text, std::int32_t length);

class JVKFile;
// The loop point of an open file's description: false when it has no "rewind-point" tag.
bool ReadFileRewindPoint(const JVKFile& file, std::int32_t* point);
