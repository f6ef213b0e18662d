/*
 * Manages the buffer and does the building, searching, comparing, trimming and path splitting for
 * strings of 8-bit and 16-bit units. New contents go mainly through StoreUnits (replace),
 * AppendUnits (extend) or PrepareText (size first, fill afterwards), which get their memory from
 * AllocateBuffer through Allocate. The three fields change together: length_ stays within
 * capacity_, a NUL follows the text, and capacity_ 0 marks memory that must be neither freed nor
 * written. In-place edits therefore call MakeWritable first. A resize may move the buffer, so
 * pointers into it must be taken again afterwards.
 */
#include "foundation/text/string_base.h"

#include <cassert>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/heap/heap.h"
#include "foundation/text/narrow_string.h"
#include "foundation/text/wide_string.h"
#include "platform/codepage.h"
#include "platform/path.h"

namespace {

// Lengths are signed 32-bit, so sums and products of lengths are formed in 64 bits and checked
// against this before narrowing.
constexpr std::int32_t kMaxLength = 0x7FFFFFFF;

template <typename Char>
constexpr bool kNarrow = std::is_same_v<Char, char>;

// Goes through the unsigned type first: a signed char holding byte 0x82 would otherwise widen to
// 0xFFFFFF82 instead of 0x82.
template <typename Char>
std::uint32_t Unit(Char c) {
    return static_cast<std::make_unsigned_t<Char>>(c);
}

std::uint32_t FoldUnit(std::uint32_t u) {
    return u >= 'a' && u <= 'z' ? u - 0x20 : u;
}

template <typename Char>
bool IsBlank(Char c) {
    // In the narrow case the subtraction wraps for 0 to 0xFFFFFFFF, so a NUL byte is no blank
    // while 1 to 32 are; the wide case accepts 0 as well.
    return kNarrow<Char> ? Unit(c) - 1 < 32 : Unit(c) <= 32;
}

// Length in units of the character at index i of a text of n units.
template <typename Char>
std::int32_t UnitSize(const Char* p, std::int32_t i, std::int32_t n) {
    if constexpr (kNarrow<Char>) {
        // A lead byte in the last position counts as one unit, so a scan that advances by this
        // size cannot step past n.
        return platform::IsAnsiLeadByte(static_cast<unsigned char>(p[i])) && i + 1 < n ? 2 : 1;
    } else {
        return 1;
    }
}

// With A a single byte and L, T a lead and trail byte, A L T becomes A T L after the swaps and L T
// A after the reversal.
template <typename Char>
void ReverseUnits(Char* p, std::int32_t n) {
    // Double-byte characters are swapped first so that the whole reversal puts them back in order.
    for (std::int32_t i = 0; i < n;) {
        const std::int32_t size = UnitSize(p, i, n);
        if (size == 2) std::swap(p[i], p[i + 1]);
        i += size;
    }
    std::reverse(p, p + n);
}

// The text's length, or -1 when it does not fit a string.
template <typename Char>
std::int32_t TextLength(const Char* text) {
    // The length is measured as size_t first; casting an oversized one straight to 32 bits could
    // give a plausible but wrong count.
    const std::size_t n = std::char_traits<Char>::length(text);
    return n > static_cast<std::size_t>(kMaxLength) ? -1 : static_cast<std::int32_t>(n);
}

// Through the narrow code page, with the length rules of platform::AnsiToWide.
int ConvertUnits(const char16_t* text, int count, char* out, int capacity) {
    return platform::WideToAnsi(text, count, out, capacity);
}
// The pointer types choose the direction, which lets AssignConverted make the same call for both
// widths.
int ConvertUnits(const char* text, int count, char16_t* out, int capacity) {
    return platform::AnsiToWide(text, count, out, capacity);
}

// s (n units) against NUL-terminated t, each unit taken through value().
template <typename Char, typename Value>
std::int32_t CompareUnits(const Char* s, std::int32_t n, const Char* t, Value value) {
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t a = value(s[i]);
        // The end of t is tested before t[i] is compared, so t is not read past its NUL. "ABC"
        // against "AB" stops here at index 2 and returns 67.
        if (t[i] == 0) return a != 0 ? a : 1;  // the text ended: this string has more units
        const std::int32_t b = value(t[i]);
        if (a != b) return a - b;
    }
    // Here t matched for n units. If it ends too, t[n] is 0 and the result is 0. The absolute
    // value is needed because narrow units may be negative: a next byte 0x82 is -126 and must
    // still give -126, not 126.
    return -std::abs(value(t[n]));  // a proper prefix of the text is smaller
}

}  // namespace

template <typename Char>
VStringBase<Char>::VStringBase(const Char* text) {
    if (text == nullptr) return;
    const std::int32_t n = TextLength(text);
    // If the text is too long or memory fails, the fields keep their defaults and the string is
    // empty without a buffer.
    if (n >= 0) StoreUnits(text, n, Growth(n));
}

template <typename Char>
VStringBase<Char>::VStringBase(const VStringBase& source) : TZKObject(source) {
    // Going through StoreUnits also turns a borrowed source into an owned copy, so the copy does
    // not depend on the lifetime of the borrowed text.
    StoreUnits(source.data_, source.length_, std::max(source.length_, 1));
}

template <typename Char>
VStringBase<Char>::VStringBase(VStringBase&& source) noexcept
    : data_(std::exchange(source.data_, nullptr)),
      length_(std::exchange(source.length_, 0)),
      capacity_(std::exchange(source.capacity_, 0u)) {}

template <typename Char>
VStringBase<Char>& VStringBase<Char>::operator=(const VStringBase& source) {
    Assign(source);
    return *this;
}

template <typename Char>
VStringBase<Char>& VStringBase<Char>::operator=(VStringBase&& source) noexcept {
    // Without this test a self-move would free the buffer and then take over the cleared fields,
    // losing the text.
    if (this != &source) {
        FreeBuffer();
        data_ = std::exchange(source.data_, nullptr);
        length_ = std::exchange(source.length_, 0);
        capacity_ = std::exchange(source.capacity_, 0u);
    }
    return *this;
}

template <typename Char>
VStringBase<Char>::~VStringBase() {
    VStringBase::FreeBuffer();
}

template <typename Char>
bool VStringBase<Char>::AllocateBuffer(std::uint32_t count) {
    if (count == 0) count = 1;
    // capacity_ leaves out the NUL, so the block has one unit more. The sum is made in 64 bits: a
    // count of 0x7FFFFFFF wide units needs 0x100000000 bytes and is refused rather than wrapped to
    // 0.
    const std::uint64_t bytes = (static_cast<std::uint64_t>(count) + 1) * sizeof(Char);
    if (bytes > 0xFFFFFFFFu) return false;
    if (capacity_ != 0) {
        // The result is kept apart from data_ until it is known to be good, so a failed resize
        // leaves the old buffer and text in use.
        void* p = tzkHeapReallocate(nullptr, data_, static_cast<std::uint32_t>(bytes), 0);
        if (p == nullptr) return false;
        data_ = static_cast<Char*>(p);
    } else {
        auto* p = static_cast<Char*>(tzkHeapAllocate(nullptr, static_cast<std::uint32_t>(bytes), 0));
        if (p == nullptr) return false;
        // With capacity_ 0 any existing data_ is borrowed. As much of it as fits is copied, and
        // the borrowed memory itself is left alone.
        const std::int32_t keep =
            data_ != nullptr ? static_cast<std::int32_t>(std::min<std::uint32_t>(length_, count)) : 0;
        if (keep > 0) std::memcpy(p, data_, keep * sizeof(Char));
        p[keep] = 0;
        data_ = p;
        length_ = keep;
    }
    capacity_ = count;
    // This can apply only after shrinking an owned buffer; the new-buffer branch has already
    // limited the length to count.
    if (static_cast<std::uint32_t>(length_) > count) {
        length_ = static_cast<std::int32_t>(count);
        data_[count] = 0;
    }
    return true;
}

template <typename Char>
void VStringBase<Char>::FreeBuffer() {
    // Borrowed text has capacity 0 and is merely forgotten here.
    if (capacity_ != 0) tzkHeapFree(nullptr, data_, 0);
    data_ = nullptr;
    length_ = 0;
    capacity_ = 0;
}

template <typename Char>
bool VStringBase<Char>::Allocate(std::uint64_t count) {
    // Takes 64 bits so that a computed size is rejected when too large instead of being cut down
    // to a small, valid-looking one.
    return count <= 0xFFFFFFFFu && AllocateBuffer(static_cast<std::uint32_t>(count));
}

template <typename Char>
bool VStringBase<Char>::MakeWritable() {
    // A string without data passes as writable although it has no buffer; the callers then have
    // length 0 and touch nothing. Borrowed text is replaced by an owned copy with capacity
    // length_, so data_ may differ after this call.
    return !IsBorrowed() || AllocateBuffer(static_cast<std::uint32_t>(length_));
}

template <typename Char>
bool VStringBase<Char>::IsOwnUnit(const Char* p) const {
    // Addresses are compared as integers because ordering pointers into unrelated objects is not
    // defined. The range includes the NUL slot at data_ + capacity_. Borrowed text does not count
    // as own, since a resize does not free it.
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    return capacity_ != 0 && address >= reinterpret_cast<std::uintptr_t>(data_) &&
           address <= reinterpret_cast<std::uintptr_t>(data_ + capacity_);
}

template <typename Char>
std::int32_t VStringBase<Char>::CharSize(std::int32_t i) const {
    return UnitSize(data_, i, length_);
}

template <typename Char>
Char* VStringBase<Char>::PrepareText(std::uint64_t capacity, std::int32_t length) {
    // An existing buffer that is large enough is kept as it is, unlike in StoreUnits, which
    // resizes to the given capacity.
    if ((capacity_ == 0 || capacity_ < capacity) && !Allocate(capacity)) return nullptr;
    length_ = length;
    // The terminator is set before the contents, so callers need to write just the length units in
    // front of it.
    data_[length] = 0;
    return data_;
}

template <typename Char>
bool VStringBase<Char>::StoreUnits(const Char* units, std::int32_t count, std::uint64_t capacity) {
    // Allocating first could move or shrink the buffer under units. Example: AssignText(data_ + 2)
    // on "abcdef" moves "cdef" to the front, sets the length to 4, then resizes to 4 + 2 + 1 = 7.
    if (count > 0 && IsOwnUnit(units)) {
        // The text is moved into place first; a resize that fails then still leaves it whole.
        std::memmove(data_, units, count * sizeof(Char));
        length_ = count;
        data_[count] = 0;
        Allocate(capacity);
        return true;
    }
    // capacity must be at least count, or the copy below would overrun. Growth(n) satisfies this,
    // being at least n + 1.
    if (!Allocate(capacity)) return false;
    if (count > 0) std::memcpy(data_, units, count * sizeof(Char));
    length_ = count;
    data_[count] = 0;
    return true;
}

template <typename Char>
bool VStringBase<Char>::AppendUnits(const Char* units, std::int32_t count) {
    const std::int64_t n = static_cast<std::int64_t>(length_) + count;
    if (count < 0 || n > kMaxLength) return false;
    // Room is made as soon as n reaches the capacity: with capacity 16, going from 10 to 16 units
    // grows it to 16 + 8 + 1 = 25. Capacity 0 also lands here, so borrowed text becomes owned and
    // even an empty append yields a buffer.
    if (n >= static_cast<std::int64_t>(capacity_)) {
        const bool own = count > 0 && IsOwnUnit(units);
        // Appending part of the string to itself needs the source as an offset, because the resize
        // may move the buffer and leave units pointing at freed memory.
        const std::ptrdiff_t offset = own ? units - data_ : 0;
        if (!Allocate(Growth(static_cast<std::uint64_t>(n)))) return false;
        if (own) units = data_ + offset;
    }
    if (count > 0) std::memmove(data_ + length_, units, count * sizeof(Char));
    length_ = static_cast<std::int32_t>(n);
    data_[n] = 0;
    return true;
}

template <typename Char>
bool VStringBase<Char>::Assign(const VStringBase& source) {
    if (&source == this) return true;
    // Keeps the present capacity, so a string that is emptied and refilled does not lose its room.
    if (source.length_ == 0 && capacity_ != 0) {
        length_ = 0;
        data_[0] = 0;
        return true;
    }
    return StoreUnits(source.data_, source.length_, static_cast<std::uint64_t>(source.length_) + 1);
}

template <typename Char>
bool VStringBase<Char>::AssignText(const Char* text) {
    // The pointer test also leaves borrowed text borrowed when it is assigned to itself.
    if (text != nullptr && text == data_) return true;
    if (text == nullptr) return length_ == 0 || StoreUnits(nullptr, 0, 1);
    const std::int32_t n = TextLength(text);
    return n >= 0 && StoreUnits(text, n, Growth(n));
}

template <typename Char>
bool VStringBase<Char>::AssignChar(Char c) {
    return StoreUnits(&c, 1, 15);
}

template <typename Char>
void VStringBase<Char>::AttachText(const Char* text) {
    // The release comes before the text is measured, so text must not lie in this string's own
    // buffer. Null or oversized text leaves the string empty without a buffer.
    FreeBuffer();
    const std::int32_t n = text != nullptr ? TextLength(text) : -1;
    if (n < 0) return;
    // The const is cast away just to fit the field; capacity_ is 0 after FreeBuffer, which marks
    // the text as not writable.
    data_ = const_cast<Char*>(text);
    length_ = n;
}

template <typename Char>
void VStringBase<Char>::AttachText(const Char* text, std::int32_t length) {
    assert(text != nullptr && length >= 0 && text[length] == Char{});
    FreeBuffer();
    data_ = const_cast<Char*>(text);
    length_ = length;
}

template <typename Char>
bool VStringBase<Char>::Append(const VStringBase& source) {
    return AppendUnits(source.data_, source.length_);
}

template <typename Char>
bool VStringBase<Char>::AppendText(const Char* text) {
    if (text == nullptr) return true;
    const std::int32_t n = TextLength(text);
    return n >= 0 && AppendUnits(text, n);
}

template <typename Char>
bool VStringBase<Char>::AppendChar(Char c) {
    return AppendUnits(&c, 1);
}

template <typename Char>
Char* VStringBase<Char>::ReserveBuffer(std::uint32_t count) {
    // The 64-bit addition makes a count of 0xFFFFFFFF fail in Allocate instead of wrapping to 0.
    // The extra unit of capacity matters to FixLength(-1), which searches below the capacity and
    // so still finds a NUL at index count.
    if (count >= capacity_ && !Allocate(static_cast<std::uint64_t>(count) + 1)) return nullptr;
    return data_;
}

template <typename Char>
void VStringBase<Char>::FixLength(std::int32_t position) {
    if (capacity_ == 0) return;
    if (position < 0) {
        // Fallback when no NUL turns up: a buffer of capacity 8 filled without one gets length 7.
        position = static_cast<std::int32_t>(capacity_ - 1);
        for (std::uint32_t i = 0; i < capacity_; ++i) {
            if (data_[i] == 0) {
                position = static_cast<std::int32_t>(i);
                break;
            }
        }
    }
    // The limit is capacity_ itself, not one less, because the block has a further slot for the
    // NUL.
    length_ = static_cast<std::int32_t>(std::min<std::uint32_t>(position, capacity_));
    data_[length_] = 0;
}

template <typename Char>
typename VStringBase<Char>::String VStringBase<Char>::JoinUnits(const Char* a, std::int32_t na, const Char* b,
                                                                std::int32_t nb) {
    String result;
    const std::int64_t total = static_cast<std::int64_t>(na) + nb;
    if (total > kMaxLength) return result;
    // The minimum of 1 gives even an empty result an owned buffer. A failed allocation leaves
    // result empty.
    Char* p = result.PrepareText(std::max<std::int64_t>(total, 1), static_cast<std::int32_t>(total));
    if (p != nullptr) {
        if (na > 0) std::memcpy(p, a, na * sizeof(Char));
        if (nb > 0) std::memcpy(p + na, b, nb * sizeof(Char));
    }
    return result;
}

template <typename Char>
typename VStringBase<Char>::String VStringBase<Char>::Concat(const VStringBase& other) const {
    return JoinUnits(data_, length_, other.data_, other.length_);
}

template <typename Char>
typename VStringBase<Char>::String VStringBase<Char>::ConcatText(const Char* text) const {
    const std::int32_t n = text != nullptr ? TextLength(text) : 0;
    return n < 0 ? String() : JoinUnits(data_, length_, text, n);
}

template <typename Char>
typename VStringBase<Char>::String VStringBase<Char>::FromCounted(const Char* text, std::int32_t length) {
    String result;
    if (text == nullptr) return result;
    const std::int32_t n = length < 0 ? TextLength(text) : length;
    // A given length is trusted to lie within the text, and NULs inside it are copied too; callers
    // clip their counts first.
    if (n > 0) result.StoreUnits(text, n, Growth(n));
    return result;
}

template <typename Char>
typename VStringBase<Char>::String VStringBase<Char>::Left(std::int32_t count) const {
    return FromCounted(data_, std::clamp(count, 0, length_));
}

template <typename Char>
typename VStringBase<Char>::String VStringBase<Char>::Right(std::int32_t count) const {
    // Clipping keeps the start pointer inside the text: Right(10) of "abc" gives n = 3 and starts
    // at offset 0.
    const std::int32_t n = std::clamp(count, 0, length_);
    return FromCounted(data_ + (length_ - n), n);
}

template <typename Char>
typename VStringBase<Char>::String VStringBase<Char>::Middle(std::int32_t position,
                                                             std::int32_t count) const {
    position = std::max(position, 0);
    if (position >= length_) return String();
    // Comparing count with the remainder avoids adding position and count, which could overflow.
    // Middle(2, 10) of "abcdef" has rest 4 and gives "cdef".
    const std::int32_t rest = length_ - position;
    return FromCounted(data_ + position, count < 0 ? rest : std::min(count, rest));
}

template <typename Char>
typename VStringBase<Char>::String VStringBase<Char>::Repeat(std::int32_t count) const {
    String result;
    // Negating in unsigned 64 bits also works for the lowest count, -2147483648, whose positive
    // value does not fit in 32 bits.
    const std::uint64_t times = count < 0 ? 0 - static_cast<std::uint64_t>(count) : count;
    const std::uint64_t total = times * static_cast<std::uint64_t>(length_);
    if (total > static_cast<std::uint64_t>(kMaxLength)) return result;
    Char* p = result.PrepareText(std::max<std::uint64_t>(total, 1), static_cast<std::int32_t>(total));
    if (p == nullptr || total == 0) return result;
    std::memcpy(p, data_, length_ * sizeof(Char));
    // Only the first copy is reversed, since the loop below duplicates it: "ab" with count -3
    // becomes "ba" and then "bababa".
    if (count < 0) ReverseUnits(p, length_);
    for (std::uint64_t i = 1; i < times; ++i) std::memcpy(p + i * length_, p, length_ * sizeof(Char));
    return result;
}

template <typename Char>
typename VStringBase<Char>::String VStringBase<Char>::Replace(const Char* oldText,
                                                              const Char* newText) const {
    const std::int32_t oldLength = oldText != nullptr ? TextLength(oldText) : 0;
    const std::int32_t newLength = newText != nullptr ? TextLength(newText) : 0;
    // Covers null, empty and oversized oldText as well as oversized newText; the result is then a
    // plain copy.
    if (oldLength <= 0 || newLength < 0) return FromCounted(data_, length_);
    const std::basic_string_view<Char> text(GetText(), length_);
    const std::basic_string_view<Char> target(oldText, oldLength);
    std::int64_t total = length_;
    // The first pass only sizes the result, so that it is allocated once. Both passes must step
    // over matches alike, or the second would write more or less than was reserved. "aXbX" with
    // "X" replaced by "YY" gives 4 + 1 + 1 = 6.
    for (std::size_t i = text.find(target); i != text.npos; i = text.find(target, i + oldLength)) {
        total += newLength - oldLength;
    }
    String result;
    if (total > kMaxLength) return result;
    Char* p = result.PrepareText(Growth(total), static_cast<std::int32_t>(total));
    if (p == nullptr) return result;
    std::size_t from = 0;
    for (std::size_t i = text.find(target); i != text.npos; i = text.find(target, from)) {
        p = std::copy(text.begin() + from, text.begin() + i, p);
        p = std::copy(newText, newText + newLength, p);
        // The search goes on in the source text behind the match, so inserted text is not itself
        // searched.
        from = i + oldLength;
    }
    std::copy(text.begin() + from, text.end(), p);
    return result;
}

template <typename Char>
typename VStringBase<Char>::String VStringBase<Char>::VStringBaseFromChar(Char c) {
    String result;
    result.AssignChar(c);
    return result;
}

template <typename Char>
std::int32_t VStringBase<Char>::Find(const Char* text, std::int32_t start) const {
    // A start equal to the length is outside too, so even an empty text is not found there.
    if (start < 0 || start >= length_) return -1;
    if (text == nullptr) return start;
    const std::size_t i = std::basic_string_view<Char>(data_, length_).find(text, start);
    return i == std::basic_string_view<Char>::npos ? -1 : static_cast<std::int32_t>(i);
}

template <typename Char>
std::int32_t VStringBase<Char>::Compare(const Char* text) const {
    static const Char kEmpty[1] = {};
    return CompareUnits(data_, length_, text != nullptr ? text : kEmpty, [](Char c) {
        if constexpr (kNarrow<Char>) {
            // Plain char may be signed or unsigned depending on the platform; the cast gives the
            // same order on both.
            return static_cast<std::int32_t>(static_cast<signed char>(c));
        } else {
            return static_cast<std::int32_t>(c);
        }
    });
}

template <typename Char>
std::int32_t VStringBase<Char>::CompareNoCase(const Char* text) const {
    static const Char kEmpty[1] = {};
    // Folding upwards affects the order against characters between the cases: "_" against "a"
    // gives 95 - 65 = 30 here, but 95 - 97 = -2 in Compare.
    return CompareUnits(data_, length_, text != nullptr ? text : kEmpty,
                        [](Char c) { return static_cast<std::int32_t>(FoldUnit(Unit(c))); });
}

template <typename Char>
void VStringBase<Char>::TrimLeft() {
    std::int32_t n = 0;
    while (n < length_ && IsBlank(data_[n])) ++n;
    // With nothing to trim, borrowed text stays borrowed. Otherwise n remains valid after
    // MakeWritable because it is an index, not a pointer.
    if (n == 0 || !MakeWritable()) return;
    std::memmove(data_, data_ + n, (length_ - n) * sizeof(Char));
    length_ -= n;
    data_[length_] = 0;
}

template <typename Char>
void VStringBase<Char>::TrimRight() {
    // Going backwards byte by byte works for Shift-JIS because its trail bytes start at 0x40 and
    // cannot look like blanks.
    std::int32_t n = length_;
    while (n > 0 && IsBlank(data_[n - 1])) --n;
    if (n == length_ || !MakeWritable()) return;
    length_ = n;
    data_[n] = 0;
}

template <typename Char>
void VStringBase<Char>::MakeUpper() {
    // If no owned copy can be made, the text silently stays unchanged.
    if (!MakeWritable()) return;
    for (std::int32_t i = 0; i < length_; i += CharSize(i)) {
        // The size test leaves a lead byte alone, and the step passes over its trail byte, which
        // may have the code of a letter.
        if (data_[i] >= 'a' && data_[i] <= 'z' && CharSize(i) == 1)
            data_[i] = static_cast<Char>(data_[i] - 0x20);
    }
}

template <typename Char>
void VStringBase<Char>::MakeLower() {
    if (!MakeWritable()) return;
    for (std::int32_t i = 0; i < length_; i += CharSize(i)) {
        if (data_[i] >= 'A' && data_[i] <= 'Z' && CharSize(i) == 1)
            data_[i] = static_cast<Char>(data_[i] + 0x20);
    }
}

template <typename Char>
void VStringBase<Char>::MakeReverse() {
    if (MakeWritable()) ReverseUnits(data_, length_);
}

// A separator clears the dot found so far, so dots in directory names do not count.
// "dir.x/a.tar.gz" gives separator 5 and dot 11, hence file name "a.tar.gz", extension "gz", title
// "a.tar" and directory "dir.x/".
template <typename Char>
void VStringBase<Char>::ScanPath(std::int32_t* lastSeparator, std::int32_t* lastDot) const {
    *lastSeparator = -1;
    *lastDot = -1;
    for (std::int32_t i = 0; i < length_; i += CharSize(i)) {
        if (CharSize(i) != 1) continue;
        if (platform::IsPathSeparator(data_[i])) {
            *lastSeparator = i;
            *lastDot = -1;
        } else if (data_[i] == '.') {
            *lastDot = i;
        }
    }
}

template <typename Char>
const Char* VStringBase<Char>::GetFileName() {
    // The empty buffer makes the result point into the string itself; if it cannot be had, the
    // shared empty text is returned.
    if (data_ == nullptr && !AllocateBuffer(16)) return GetText();
    std::int32_t separator, dot;
    ScanPath(&separator, &dot);
    // Without a separator the index is -1, and the sum is the start of the text.
    return data_ + separator + 1;
}

template <typename Char>
const Char* VStringBase<Char>::GetFileExtension() {
    if (data_ == nullptr && !AllocateBuffer(16)) return GetText();
    std::int32_t separator, dot;
    ScanPath(&separator, &dot);
    return data_ + (dot >= 0 ? dot + 1 : length_);
}

template <typename Char>
typename VStringBase<Char>::String VStringBase<Char>::DirectoryPart() const {
    std::int32_t separator, dot;
    ScanPath(&separator, &dot);
    return FromCounted(data_, separator + 1);
}

template <typename Char>
typename VStringBase<Char>::String VStringBase<Char>::TitlePart() const {
    std::int32_t separator, dot;
    ScanPath(&separator, &dot);
    const std::int32_t start = separator + 1;
    // A dot is reported only when it follows the separator, so the count cannot be negative, which
    // FromCounted would take as "up to the NUL". For ".txt" it is 0 and the title is empty.
    return FromCounted(data_ + start, (dot >= 0 ? dot : length_) - start);
}

template <typename Char>
std::int32_t VStringBase<Char>::FindUnit(Char c, std::int32_t start) const {
    start = std::max(start, 0);
    // A narrow scan starts at the beginning so that a start inside a double-byte character
    // does not see its trail byte.
    for (std::int32_t i = kNarrow<Char> ? 0 : start; i < length_; i += CharSize(i)) {
        if (i >= start && data_[i] == c && CharSize(i) == 1) return i;
    }
    return -1;
}

template <typename Char>
bool VStringBase<Char>::AssignConverted(const OtherChar* text, std::int32_t count) {
    if (text == nullptr) return StoreUnits(nullptr, 0, 1);
    if (count < 0) count = -1;
    const int needed = ConvertUnits(text, count, static_cast<Char*>(nullptr), 0);
    // With a negative count the size includes the NUL, which length_ must not: "abc" needs 4 and
    // gives n = 3. A size of 0 also ends as length 0.
    const std::int32_t n = count < 0 ? std::max(needed - 1, 0) : needed;
    if (!Allocate(Growth(n))) return false;
    if (n > 0) {
        // The room passed includes the NUL slot, as the converter writes a NUL too when count is
        // negative. It is capped because the parameter is a signed int.
        ConvertUnits(text, count, data_,
                     static_cast<int>(std::min<std::uint64_t>(capacity_ + 1ull, kMaxLength)));
    }
    length_ = n;
    data_[n] = 0;
    return true;
}

template <typename Char>
typename VStringBase<Char>::String VStringBase<Char>::FromConverted(const OtherChar* text,
                                                                    std::int32_t count) {
    String result;
    result.AssignConverted(text, count);
    return result;
}

// The header declares these two instances extern, so their member code is generated here. The
// string classes must be complete at this point because members return them by value.
template class VStringBase<char>;
template class VStringBase<char16_t>;
