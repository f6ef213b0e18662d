// Character classes of the text edit's word selection, and the characters that may not begin a
// wrapped line.
#pragma once
#include <cstdint>
#include <string_view>

// The punctuation set a new text edit starts with.
inline constexpr char16_t kDefaultEditPunctuation[] =
    u",.!?;:)]，．、。！？；：」】）〕｝〉》』ぁぃぅぇぉっゃゅょァィゥェォッャュョ";

// Classes: 0 blanks and control characters, 1 ASCII brackets and quotes (each stands alone), 2 other
// ASCII symbols, 3 ASCII word characters, 4 the ideographic space and other punctuation, 5 full-width
// Latin, 6 hiragana, 7 katakana, 8 anything else. The ranges win over the punctuation set.
std::int32_t EditCharClass(char16_t character, std::u16string_view punctuation);
