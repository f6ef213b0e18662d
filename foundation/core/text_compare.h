// Comparisons of NUL-terminated texts: negative, 0 or positive, the magnitude being the difference
// of the first differing characters. A null text counts as empty.
#pragma once

int CompareText(const char* a, const char* b);              // bytes as unsigned values
int CompareTextNoCase(const char* a, const char* b);        // ASCII a-z folded to A-Z
int CompareWideText(const char16_t* a, const char16_t* b);  // unsigned 16-bit units
int CompareWideTextNoCase(const char16_t* a, const char16_t* b);
