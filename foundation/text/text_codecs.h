// The byte codecs of UTF-8, ISO-2022-JP and EUC-JP text, over whole texts. With a null output
// each only counts the units (or bytes) it would write.
#pragma once
#include <cstddef>
#include <cstdint>

// UTF-8: a sequence beyond 16 bits gives a surrogate pair; sequences are not validated.
std::uint64_t DecodeUTF8(const std::uint8_t* bytes, std::size_t count, char16_t* out);
// UTF-8: a surrogate pair gives one 4-byte sequence; any other unit its own 1- to 3-byte sequence.
std::uint64_t EncodeUTF8(const char16_t* text, std::size_t count, char* out);
// The continuation bytes that a UTF-8 start byte (bit 7 set) announces: 1 plus the run of 1 bits
// from bit 5 downward.
int UTF8ContinuationCount(std::uint8_t lead);

// ISO-2022-JP: escape sequences switch between one-byte and JIS X 0208 two-byte mode.
std::uint64_t DecodeISO2022JP(const std::uint8_t* bytes, std::size_t count, char16_t* out);
std::uint64_t EncodeISO2022JP(const char16_t* text, std::size_t count, char* out);

// EUC-JP: two-byte codes with bit 7 set, half-width katakana after 0x8E.
std::uint64_t DecodeEUCJP(const std::uint8_t* bytes, std::size_t count, char16_t* out);
std::uint64_t EncodeEUCJP(const char16_t* text, std::size_t count, char* out);
