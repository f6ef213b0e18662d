// PackBits run-length coding of one row of bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Unpacks into `row` (rowLength bytes, zero-filled where the input ends first): a header byte h
// with its high bit set repeats the next byte 1 − h times (h signed: 2 to 129 times), else copies
// the next h + 1 bytes. Output past the row and input past the packed bytes are cut off.
void UnpackBitsRow(const std::uint8_t* packed, std::size_t packedLength, std::uint8_t* row,
                   std::size_t rowLength);

// Appends the packed row: runs of 2 to 128 equal bytes as 1 − length and the byte, other bytes as
// literals of up to 128 that end before a pair of equal bytes. Returns the number of bytes
// appended, at most twice the row length.
std::size_t PackBitsRow(const std::uint8_t* row, std::size_t rowLength, std::vector<std::uint8_t>& out);
