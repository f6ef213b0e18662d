/*
 * Cuts a UTF-16 text into blanks, words, operators and symbols by moving one read position forward
 * over the buffer. The token readers pass blanks first, note the start, let a skip or scan
 * operation move the position, and copy out what lies between. Runs go through PassRun, which can
 * reuse run ends remembered during a replacement. Assigning a plain text restarts at 0, since the
 * old position has no meaning in it.
 */
#include "foundation/format/stream_wide_string.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/format/format_scan_memo.h"
#include "foundation/format/stream_runs.h"

namespace {

// Every ASCII character except the letters, the digits and "?", "@" and "_".
constexpr std::uint32_t kDefaultDelimiters[4] = {0xFFFFFFFF, 0x7C00FFFF, 0x78000000, 0xF8000001};
// " ' ( ) , ; < > [ ] { }
constexpr std::uint32_t kDefaultSymbols[4] = {0x00000000, 0x58001384, 0x28000000, 0x28000000};

// The closing NUL is never compared, so a NUL character is in no set, and a null set is empty.
bool Contains(const char16_t* text, char16_t c) {
    if (text == nullptr) return false;
    for (; *text != 0; ++text) {
        if (*text == c) return true;
    }
    return false;
}

}  // namespace

VStreamWideString::VStreamWideString() {
    SetDefaultSets();
}

// The scan memo is not taken over: its answers are positions in the source's text, and it belongs
// to the replacement running there.
VStreamWideString::VStreamWideString(const VStreamWideString& source)
    : VWideString(source), position_(source.position_) {
    SetDefaultSets();
    std::memcpy(delimiters_, source.delimiters_, sizeof(delimiters_));
}

VStreamWideString::VStreamWideString(const VWideString& text) : VWideString(text) {
    SetDefaultSets();
}

VStreamWideString::VStreamWideString(const char16_t* text, std::int32_t length)
    : VWideString(VWideStringWithLength(text, length)) {
    SetDefaultSets();
}

VStreamWideString::VStreamWideString(const char16_t* text) : VWideString(text) {
    SetDefaultSets();
}

VStreamWideString::VStreamWideString(const char* text, std::int32_t count)
    : VWideString(VWideStringFromNarrowText(text, count)) {
    SetDefaultSets();
}

// The masks have no initial values in the class, so every constructor has to come through here
// before a character can be classified.
void VStreamWideString::SetDefaultSets() {
    std::memcpy(delimiters_, kDefaultDelimiters, sizeof(delimiters_));
    std::memcpy(symbols_, kDefaultSymbols, sizeof(symbols_));
}

VStreamWideString& VStreamWideString::operator=(const VStreamWideString& source) {
    Assign(source);
    return *this;
}

bool VStreamWideString::Assign(const VStreamWideString& source) {
    if (&source == this) return true;
    const bool stored = VWideString::Assign(source);
    // Clipped again because the length now held, not the source's, bounds the position.
    position_ = std::min<std::uint32_t>(source.position_, length_);
    std::memcpy(delimiters_, source.delimiters_, sizeof(delimiters_));
    std::memcpy(symbols_, source.symbols_, sizeof(symbols_));
    return stored;
}

bool VStreamWideString::Assign(const VWideString& text) {
    const bool stored = VWideString::Assign(text);
    position_ = 0;
    return stored;
}

bool VStreamWideString::AssignText(const char16_t* text) {
    const bool stored = VWideString::AssignText(text);
    position_ = 0;
    return stored;
}

bool VStreamWideString::AssignNarrowText(const char* text) {
    const bool stored = VWideString::AssignNarrowText(text);
    position_ = 0;
    return stored;
}

void VStreamWideString::SetPosition(std::uint32_t position) {
    position_ = std::min<std::uint32_t>(position, length_);
}

void VStreamWideString::Reset() {
    position_ = 0;
    if (!AllocateBuffer(15)) return;
    data_[0] = 0;
    data_[1] = 0;
    length_ = 1;
}

std::int32_t VStreamWideString::SkipSpace() {
    // NUL counts as a blank too, so the single NUL left by Reset is passed and the end reported.
    PassRun(VFormatScanMemo::kRunBlanks, nullptr, 0, [](char16_t c) { return IsBlank(c); });
    return IsAtEnd() ? 1 : 0;
}

std::int32_t VStreamWideString::SkipLine() {
    if (IsAtEnd()) return 1;
    while (!IsAtEnd()) {
        const char16_t c = data_[position_++];
        if (c != u'\r' && c != u'\n') continue;
        // Only the opposite character joins the line end, so two equal ones are two lines. In
        // "a\r\n\r\nb" a call from 0 stops at 3, before the second CR.
        const char16_t pair = c == u'\r' ? u'\n' : u'\r';
        if (PeekChar() == pair && !IsAtEnd()) ++position_;
        break;
    }
    return IsAtEnd() ? 1 : 0;
}

void VStreamWideString::SkipToSpace() {
    while (!IsAtEnd() && !IsBlank(data_[position_])) ++position_;
}

void VStreamWideString::SkipToChar(char16_t c, std::int32_t) {
    // The character is part of the memo's lookup, which keeps the run ends for different stop
    // characters apart.
    PassRun(VFormatScanMemo::kRunToChar, nullptr, c, [c](char16_t x) { return x != c; });
}

void VStreamWideString::ScanToken(std::int32_t* kind) {
    ScanTokenKeeping(kind, nullptr);
}

// The first character alone decides the kind and is always passed, so every call before the end
// moves on, even at a blank. The kept characters are looked up only after it: they can continue a
// word but not start one. With "." kept, "a.b" is one word; without it, the word is "a".
void VStreamWideString::ScanTokenKeeping(std::int32_t* kind, const char16_t* wordCharacters) {
    std::int32_t found = kTokenOperator;
    if (!IsAtEnd()) {
        const char16_t first = data_[position_++];
        // Tested before the delimiters because symbols are delimiters as well; in the other order
        // "((" would come out as one operator.
        if (IsSymbol(first)) {
            found = kTokenSymbol;
        } else if (IsDelimiter(first)) {
            // From "+=(" this takes "+=" and leaves the symbol for the next token.
            PassRun(VFormatScanMemo::kRunOperator, nullptr, 0,
                    [this](char16_t c) { return !IsBlank(c) && !IsSymbol(c) && IsDelimiter(c); });
        } else {
            found = kTokenWord;
            // The memo compares the key by address, so one pointer must stand for the same
            // characters throughout a replacement.
            PassRun(VFormatScanMemo::kRunWord, wordCharacters, 0, [this, wordCharacters](char16_t c) {
                return !((IsBlank(c) || IsDelimiter(c)) && !Contains(wordCharacters, c));
            });
        }
    }
    if (kind != nullptr) *kind = found;
}

void VStreamWideString::SkipToken() {
    // Goes through the virtual ScanToken, so a derived stream that replaces the scan changes this
    // skip too.
    ScanToken(nullptr);
}

VWideString VStreamWideString::GetWord() {
    if (SkipSpace() != 0) return VWideString();
    const std::uint32_t start = position_;
    SkipToSpace();
    return VWideStringWithLength(data_ + start, static_cast<std::int32_t>(position_ - start));
}

VWideString VStreamWideString::GetToChar(char16_t c, std::int32_t mode) {
    const std::uint32_t start = std::min<std::uint32_t>(position_, length_);
    SkipToChar(c, mode);
    // SkipToChar can be replaced by a derived stream, so the end is held between the start and the
    // length before a count is taken from it.
    const std::uint32_t end = std::max(start, std::min<std::uint32_t>(position_, length_));
    // The stop character is passed but not returned: for ";" in "ab;c" the result is "ab" and the
    // position 3.
    if (!IsAtEnd() && data_[position_] == c) ++position_;
    return VWideStringWithLength(GetText() + start, static_cast<std::int32_t>(end - start));
}

VWideString VStreamWideString::GetToken(std::int32_t* kind) {
    // Set before the blanks are passed because ScanToken is not reached at the end, and would
    // report an operator there.
    if (kind != nullptr) *kind = kTokenNone;
    if (SkipSpace() != 0) return VWideString();
    const std::uint32_t start = position_;
    ScanToken(kind);
    const std::uint32_t end = std::max(start, std::min<std::uint32_t>(position_, length_));
    return VWideStringWithLength(data_ + start, static_cast<std::int32_t>(end - start));
}

char16_t VStreamWideString::ReadCharOf(const char16_t* candidates) {
    if (SkipSpace() != 0) return 0;
    const char16_t c = data_[position_];
    if (!Contains(candidates, c)) return 0;
    ++position_;
    return c;
}

bool VStreamWideString::ReadIfToken(const char16_t* text) {
    const std::uint32_t start = position_;
    const VWideString token = GetToken(nullptr);
    if (token.Compare(text) == 0) return true;
    // Restores the position from before the blanks, so several texts can be tried in turn from the
    // same place.
    position_ = start;
    return false;
}

char16_t VStreamWideString::ReadChar() {
    // A NUL inside the text also gives 0, but moves the position; IsAtEnd tells the two apart.
    if (IsAtEnd()) return 0;
    return data_[position_++];
}
