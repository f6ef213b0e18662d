/*
 * One loop serves the four comparisons, each passing a fold that turns a character into a
 * non-negative int, so the difference cannot overflow.
 */
#include "foundation/core/text_compare.h"

namespace {

template <typename Unit, typename Fold>
int Compare(const Unit* a, const Unit* b, Fold fold) {
    static const Unit kEmpty[1] = {0};
    if (a == nullptr) a = kEmpty;
    if (b == nullptr) b = kEmpty;
    while (true) {
        const int ca = fold(*a);
        const int cb = fold(*b);
        // A shorter text ends at its NUL: "ab" against "abc" gives 0 - 99 = -99. Two NULs together
        // give 0.
        if (ca != cb || ca == 0) return ca - cb;
        ++a;
        ++b;
    }
}

int Plain8(char c) {
    return static_cast<unsigned char>(c);
}
int Folded8(char c) {
    const int v = static_cast<unsigned char>(c);
    // Folding upwards puts '_' (95) after the letters, since 'Z' is 90.
    return v >= 'a' && v <= 'z' ? v - 0x20 : v;
}
int Plain16(char16_t c) {
    return static_cast<int>(c);
}
int Folded16(char16_t c) {
    return c >= u'a' && c <= u'z' ? c - 0x20 : static_cast<int>(c);
}

}  // namespace

int CompareText(const char* a, const char* b) {
    return Compare(a, b, Plain8);
}
int CompareTextNoCase(const char* a, const char* b) {
    return Compare(a, b, Folded8);
}
int CompareWideText(const char16_t* a, const char16_t* b) {
    return Compare(a, b, Plain16);
}
int CompareWideTextNoCase(const char16_t* a, const char16_t* b) {
    return Compare(a, b, Folded16);
}
