// The JIS X 0208 and JIS X 0212 character sets as the system's converter maps them to UTF-16: one
// row of 94 cells (0x21-0x7E) per JIS row, 0 where a cell has no character. The data is generated
// (scripts/generate-jis-tables); the engine's tables (jis_tables.h) are built from it.
#pragma once
#include <cstdint>

constexpr int kJISX0208FirstRow = 0x21;
constexpr int kJISX0208LastRow = 0x74;
constexpr int kJISX0212FirstRow = 0x22;
constexpr int kJISX0212LastRow = 0x6D;
constexpr int kJISFirstCell = 0x21;
constexpr int kJISCellCount = 94;

extern const std::uint16_t kJISX0208Rows[kJISX0208LastRow - kJISX0208FirstRow + 1][kJISCellCount];
extern const std::uint16_t kJISX0212Rows[kJISX0212LastRow - kJISX0212FirstRow + 1][kJISCellCount];
