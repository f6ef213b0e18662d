// A UTF-16 text with a read position: the engine's tokenizer, number reader and text loader, and
// the carrier of the text-pattern language. Readers work in place on the buffer and advance the
// position; readers that only look ahead put it back.
//
// Tokens are cut by two 128-bit masks over ASCII: delimiters end words, symbols are one-character
// tokens (every symbol is also a delimiter). Codes of 128 and above belong to neither, so they
// always continue a word. A blank is any code up to 32.
//
// The virtual operations keep a fixed order because derived streams (the compiler's source
// stream) replace the skip and token operations, and the pattern matcher reaches the tokenizer
// only through them.
#pragma once
#include <cstdint>

#include "foundation/core/error.h"
#include "foundation/object/obj_array.h"
#include "foundation/text/wide_string.h"

class TZKFileObject;
class VFormatNode;
class VString;
class VFormatScanMemo;
class VFormatSearch;

// Token kinds reported by the tokenizer.
constexpr std::int32_t kTokenWord = 0;
constexpr std::int32_t kTokenOperator = 1;
constexpr std::int32_t kTokenSymbol = 2;
constexpr std::int32_t kTokenNone = -1;

// The step mode of a pattern search that steps by ScanToken; any other mode steps by SkipToken.
constexpr std::int32_t kFormatStepScan = 6;

// Captured texts of a pattern match, one string per capture, in pattern order.
using VCaptureArray = VObjArray<VWideString>;

class VStreamWideString : public VWideString {
    TZK_DECLARE_CLASS(VStreamWideString, VWideString)
public:
    // VStreamWideString(): no buffer, position 0.
    VStreamWideString();
    // Copy: the text with capacity = its length (at least 1), the position and the delimiter set;
    // the symbol set is the default one.
    VStreamWideString(const VStreamWideString& source);
    // VStreamWideStringFromString: a copy of the text (capacity = its length), position 0.
    explicit VStreamWideString(const VWideString& text);
    // length units of text (negative: up to its NUL); capacity n + n/2 + 1; 0 gives no buffer.
    VStreamWideString(const char16_t* text, std::int32_t length);
    // VStreamWideStringFromText: NUL-terminated text with the same capacity rule; null is empty.
    explicit VStreamWideString(const char16_t* text);
    // Narrow text (count bytes, or up to its NUL when negative) through the narrow code page.
    VStreamWideString(const char* text, std::int32_t count);
    ~VStreamWideString() override = default;

    // Text, position and both sets of another stream.
    VStreamWideString& operator=(const VStreamWideString& source);
    bool Assign(const VStreamWideString& source);
    // The following take the text only and put the position at 0.
    bool Assign(const VWideString& text);
    bool AssignText(const char16_t* text);
    bool AssignNarrowText(const char* text);

    // --- virtual operations, in their fixed order after the string's buffer operations ---

    // The text becomes one NUL character (length 1, capacity 15); position 0.
    virtual void Reset();
    // Loads the rest of a file (from its position), choosing the encoding by name, or by the
    // byte-order mark and detection when the name is null; position 0. 0, or 1 (nothing changed)
    // without a file or without memory for the text.
    virtual std::int32_t LoadFromFile(TZKFileObject* file, const char* encodingName);
    // Reads length - position bytes through the narrow code page: 0, or 1 (nothing changed) when
    // fewer bytes arrive.
    virtual std::int32_t LoadAnsiText(TZKFileObject* file);
    // Reads (length - position) / 2 UTF-16 units as they are: 0, or 1 when fewer bytes arrive.
    virtual std::int32_t LoadWideText(TZKFileObject* file);
    // Passes blanks; 1 when the end is reached, else 0.
    virtual std::int32_t SkipSpace();
    // Passes the next line end (CR, LF, CR LF or LF CR); 1 when the end is then reached.
    virtual std::int32_t SkipLine();
    // Passes characters that are not blanks.
    virtual void SkipToSpace();
    // Moves to the next occurrence of c (not past it) or to the end. The mode is for derived
    // streams.
    virtual void SkipToChar(char16_t c, std::int32_t mode = 0);
    // Passes one token and reports its kind (kind 1 with nothing passed at the end).
    virtual void ScanToken(std::int32_t* kind);
    virtual void SkipToken();
    // After blanks, the run of non-blank characters (empty at the end).
    virtual VWideString GetWord();
    // The text up to c (SkipToChar with the mode); c itself is passed when present.
    virtual VWideString GetToChar(char16_t c, std::int32_t mode = 0);
    // After blanks, the next token and its kind; kind -1 and an empty string at the end.
    virtual VWideString GetToken(std::int32_t* kind);
    // Looks ahead at a number: 16, 10, 8 or 2 by its radix suffix, 0 for a plain decimal
    // number, -1 for none. Only blanks before the end of the text stay passed.
    virtual std::int32_t GetNumberRadix();
    // Reads an optionally signed number in the radix (0: by GetNumberRadix); a radix suffix that
    // ends it is passed. 0.0 when there is none.
    virtual double GetRealNumber(std::int32_t radix);
    // The same in 64-bit integer arithmetic, wrapping on overflow; a full stop ends the number.
    virtual std::int64_t GetInteger64(std::int32_t radix);
    // GetInteger64 cut to its low 32 bits.
    virtual std::int32_t GetInteger(std::int32_t radix);

    // The pattern language: this stream is the text, matched at its position.

    // Compiles the pattern and matches it here. Null on a match (the position is then after
    // it), else the error text (also in *error). The capture array is emptied first.
    virtual TZKError MatchFormat(VStreamWideString* pattern, VString* error, VCaptureArray* captures);
    // The nearest position where the pattern's first element occurs, -1 when none or when the
    // pattern does not compile. The position does not move.
    virtual std::int32_t SearchFormat(VStreamWideString* pattern, std::int32_t mode);
    // The text with every match replaced by the template with its captures expanded. Null, or
    // "書式構文のエラー" when the pattern does not compile. The position ends after the last match.
    virtual TZKError ReplaceFormat(VWideString* result, VStreamWideString* pattern,
                                   const char16_t* replacement, std::int32_t mode);
    // Replaces %n% in the template by capture n and %% by %. Always null.
    virtual TZKError ExpandCaptures(VWideString* replacement, const VCaptureArray* captures);
    // Matches one node; on failure the position is back where it was.
    virtual TZKError MatchNode(const VFormatNode* node, VString* error, VCaptureArray* captures);
    // Matches the children of a group from the index on, in order.
    virtual TZKError MatchNodeList(const VFormatNode* group, std::int32_t first, VString* error,
                                   VCaptureArray* captures);
    // The nearest position where the rest of the pattern, from the group's child at the index
    // and on through the enclosing groups, can begin; -1 when none.
    virtual std::int32_t SearchNodeList(const VFormatNode* group, std::int32_t first, std::int32_t mode);
    // The nearest position where the node (child index of the group, or a lone node when the group
    // is null) can match; -1 when none.
    virtual std::int32_t SearchNode(const VFormatNode* group, std::int32_t index, const VFormatNode* node,
                                    std::int32_t mode);
    // Compiles the pattern stream from its position to its end, appending nodes to the group.
    // 0, or 1 with a message in *error (the pattern's position restored).
    virtual std::int32_t CompileFormat(VFormatNode* group, VStreamWideString* pattern, VString* error);

    // --- plain members ---

    // After blanks (which stay passed): the character at the position when it is one of the
    // candidates, passed; otherwise 0.
    char16_t ReadCharOf(const char16_t* candidates);
    // Passes the next token when it equals the text exactly; otherwise the position goes back
    // to where it was before the blanks.
    bool ReadIfToken(const char16_t* text);
    // The character at the position, passed; 0 at the end.
    char16_t ReadChar();

    std::uint32_t GetPosition() const { return position_; }
    // Clipped to the length.
    void SetPosition(std::uint32_t position);
    bool IsAtEnd() const { return position_ >= static_cast<std::uint32_t>(length_); }
    // The character at the position; 0 at the end.
    char16_t PeekChar() const { return IsAtEnd() ? char16_t{0} : data_[position_]; }

    bool IsDelimiter(char16_t c) const { return c < 128 && (delimiters_[c >> 5] >> (c & 31) & 1) != 0; }
    bool IsSymbol(char16_t c) const { return c < 128 && (symbols_[c >> 5] >> (c & 31) & 1) != 0; }
    static bool IsBlank(char16_t c) { return c <= 32; }

protected:
    // ScanToken with extra characters that continue a word although they are delimiters.
    void ScanTokenKeeping(std::int32_t* kind, const char16_t* wordCharacters);

    std::uint32_t position_ = 0;

private:
    void SetDefaultSets();
    // Resolves radix 0 by look-ahead, then passes blanks and a sign; false when no number can
    // follow (the readers then give 0).
    bool StartNumber(std::int32_t* radix, bool* negative);
    // The text becomes the loaded one, read from its start.
    std::int32_t TakeText(VWideString& text);
    // Passes the characters from the position on for which `inside` holds (a run of the kind,
    // told apart from other runs of that kind by the key and the character).
    template <typename Inside>
    void PassRun(std::int32_t kind, const void* key, char16_t c, Inside inside);
    // The matcher's shared pieces (format_match.cpp).
    TZKError MatchAlternatives(const VFormatNode* node, VString* error, VCaptureArray* captures);
    std::int32_t SearchListIn(VFormatSearch& search, const VFormatNode* group, std::int32_t first,
                              std::int32_t mode);
    std::int32_t SearchNodeIn(VFormatSearch& search, const VFormatNode* group, std::int32_t index,
                              const VFormatNode* node, std::int32_t mode);
    std::int32_t ScanForNode(const VFormatNode* node, std::int32_t mode);
    std::int32_t CompileLevel(VFormatNode* group, VStreamWideString* pattern, VString* error,
                              std::int32_t depth);

    std::uint32_t delimiters_[4];
    std::uint32_t symbols_[4];
    // The scan answers of the replacement in progress; not owned, null outside ReplaceFormat.
    VFormatScanMemo* scanMemo_ = nullptr;
};
