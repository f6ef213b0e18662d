/*
 * Fills and moves memory in one of two forms, chosen per call by Streaming from the length and the
 * processor flags. Moves run forward when the source lies above the destination and backward when
 * it lies below, so overlapping bytes are read before they are overwritten. The streaming forms
 * align the destination, store whole 16-byte blocks past the caches, fence, and leave the tail to
 * the scalar forms.
 */
#include "foundation/system/memory_routines.h"

#include <cstring>
#include <emmintrin.h>

#include "foundation/system/processor.h"

namespace {

constexpr std::size_t kPrefetchDistance = 512;

// The alignment must be a power of two: for 16 the mask is 15, and an address ending in
// hexadecimal 8 fails the test.
bool Aligned(const void* p, std::uintptr_t alignment) {
    return (reinterpret_cast<std::uintptr_t>(p) & (alignment - 1)) == 0;
}

// Also vouches for the length: the streaming loops align the destination without checking count,
// which holds because at least 8 MiB are left to them.
bool Streaming(std::size_t count) {
    return count >= kMemoryStreamingThreshold && (GetProcessorFlags() & kProcessorSSE) != 0;
}

// Single bytes to 4-byte alignment, 8 bytes at a time, single bytes.
void FillScalar(std::uint8_t* d, std::uint8_t value, std::size_t count) {
    for (; count > 0 && !Aligned(d, 4); --count) *d++ = value;
    // The multiplication repeats the byte in all eight places: 0xAB gives 0xABABABABABABABAB.
    const std::uint64_t pattern = 0x0101010101010101ull * value;
    // memcpy allows for a destination aligned to 4 bytes but not to 8.
    for (; count >= 8; count -= 8, d += 8) std::memcpy(d, &pattern, 8);
    for (; count > 0; --count) *d++ = value;
}

// Every 8-byte block is read before it is written, so a source above the destination copies right.
void MoveForwardScalar(std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
    for (; count > 0 && !Aligned(d, 4); --count) *d++ = *s++;
    for (; count >= 8; count -= 8, d += 8, s += 8) {
        std::uint64_t block;
        std::memcpy(&block, s, 8);
        std::memcpy(d, &block, 8);
    }
    for (; count > 0; --count) *d++ = *s++;
}

// The same from the ends (d and s point just past the ranges), for a source below the destination.
void MoveBackwardScalar(std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
    // Here it is the end of the range that gets aligned, as d points just past the next byte to
    // write.
    for (; count > 0 && !Aligned(d, 4); --count) *--d = *--s;
    for (; count >= 8; count -= 8) {
        d -= 8;
        s -= 8;
        std::uint64_t block;
        std::memcpy(&block, s, 8);
        std::memcpy(d, &block, 8);
    }
    for (; count > 0; --count) *--d = *--s;
}

void MoveForwardStreaming(std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
    for (; !Aligned(d, 16); --count) *d++ = *s++;
    // d is aligned by now, so this holds only when both addresses had the same low four bits.
    // Otherwise the loads must be unaligned ones.
    if (Aligned(s, 16)) {
        for (; count >= 32; count -= 32, d += 32, s += 32) {
            // The hint is given only while more than 512 bytes remain, so it points inside the
            // source.
            if (count > kPrefetchDistance)
                _mm_prefetch(reinterpret_cast<const char*>(s + kPrefetchDistance), _MM_HINT_NTA);
            // Both halves are loaded before either is stored; with a source less than 32 bytes
            // above, the first store could otherwise overwrite bytes of the second half.
            const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(s + 16));
            _mm_stream_si128(reinterpret_cast<__m128i*>(d), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), b);
        }
    } else {
        for (; count >= 16; count -= 16, d += 16, s += 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(d),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        }
    }
    // Non-temporal stores are weakly ordered; the fence makes them visible before any store that
    // follows.
    _mm_sfence();
    MoveForwardScalar(d, s, count);
}

void MoveBackwardStreaming(std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
    for (; !Aligned(d, 16); --count) *--d = *--s;
    if (Aligned(s, 16)) {
        for (; count >= 32; count -= 32) {
            // The pointers step down before the access, since they start just past the range.
            d -= 32;
            s -= 32;
            // Looks downward, in the direction the copy moves.
            if (count > kPrefetchDistance)
                _mm_prefetch(reinterpret_cast<const char*>(s - kPrefetchDistance), _MM_HINT_NTA);
            const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(s + 16));
            _mm_stream_si128(reinterpret_cast<__m128i*>(d), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), b);
        }
    } else {
        for (; count >= 16; count -= 16) {
            d -= 16;
            s -= 16;
            _mm_stream_si128(reinterpret_cast<__m128i*>(d),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        }
    }
    _mm_sfence();
    // At most 31 bytes remain, at the low end of the range.
    MoveBackwardScalar(d, s, count);
}

}  // namespace

void MemoryFill(void* destination, std::uint8_t value, std::size_t count) {
    auto* d = static_cast<std::uint8_t*>(destination);
    if (Streaming(count)) {
        // _mm_stream_si128 faults on an address that is not a multiple of 16.
        for (; !Aligned(d, 16); --count) *d++ = value;
        const __m128i pattern = _mm_set1_epi8(static_cast<char>(value));
        for (; count >= 16; count -= 16, d += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(d), pattern);
        _mm_sfence();
    }
    // Fills the whole range, or the at most 15 bytes that streaming left.
    FillScalar(d, value, count);
}

void MemoryMove(void* destination, const void* source, std::size_t count) {
    auto* d = static_cast<std::uint8_t*>(destination);
    const auto* s = static_cast<const std::uint8_t*>(source);
    if (d == s || count == 0) return;
    // With d = 100 and s = 104, the first block reads 104 to 111 and writes 100 to 107, so only
    // bytes already read are lost. Going backward would overwrite source bytes before their turn.
    if (s > d) {
        Streaming(count) ? MoveForwardStreaming(d, s, count) : MoveForwardScalar(d, s, count);
    } else {
        Streaming(count) ? MoveBackwardStreaming(d + count, s + count, count)
                         : MoveBackwardScalar(d + count, s + count, count);
    }
}
