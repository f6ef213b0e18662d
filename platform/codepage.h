// Conversions between the narrow code page (CP932, Shift-JIS), UTF-16 and UTF-8.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// True for a byte that starts a double-byte character of the narrow code page.
bool IsAnsiLeadByte(unsigned char byte);

// Narrow (CP932) text to UTF-16. A source length of -1 converts up to and including the NUL.
// With no destination (or a capacity of 0) the count needed is returned; a destination that is
// too small gives 0. Undefined double-byte codes become U+30FB.
int AnsiToWide(const char* source, int sourceLength, char16_t* destination, int capacity);
// UTF-16 to narrow text, with the same length rules; characters without a narrow code become "?".
int WideToAnsi(const char16_t* source, int sourceLength, char* destination, int capacity);

std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);

}  // namespace platform
