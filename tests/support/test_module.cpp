// A plug-in library for the tests of module loading and native calls: plain C functions of the
// kinds a plug-in exports, and a use of the C library, whose functions must never be found
// through this module.
#include <cctype>
#include <cstdint>
#include <cstring>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

TEST_EXPORT int qurello_test_add(int a, int b) {
    return a + b;
}

TEST_EXPORT int qurello_test_count(void) {
    return 7;
}

// Mixed registers: integers, doubles and a pointer in one list.
TEST_EXPORT int qurello_test_mixed(int a, double b, const char* text, int c, double d) {
    return a * 1000 + static_cast<int>(b * 10) * 100 + static_cast<int>(std::strlen(text)) * 10 + c +
           static_cast<int>(d);
}

// Cells passed by address: the 64-bit integer is doubled, the real increased by a half.
TEST_EXPORT int qurello_test_cells(std::int64_t* integer, double* real) {
    *integer *= 2;
    *real += 0.5;
    return 1;
}

// Upper-cases the text in place and returns its length.
TEST_EXPORT int qurello_test_upper(char* text) {
    for (char* p = text; *p != '\0'; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return static_cast<int>(std::strlen(text));
}

// Fills the whole room a String buffer is promised, without a terminator of its own.
TEST_EXPORT int qurello_test_fill(char* text) {
    std::memset(text, 'x', 4097);
    return 0;
}

// Marks the text, then faults on a field of a null record. The address comes from an integer, so
// that the fault is the processor's and not a check the compiler put in first.
TEST_EXPORT int qurello_test_fault(char* text) {
    text[0] = '#';
    volatile std::uintptr_t record = 0;
    *reinterpret_cast<volatile int*>(record + 16) = 1;
    return 0;
}
