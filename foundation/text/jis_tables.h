// The two lookup tables between JIS codes and UTF-16 units that every Japanese text encoding of the
// engine goes through. Codes below 0x80 never consult them: they map to themselves both ways.
#pragma once
#include <cstdint>

// A two-level table of 16-bit results: 256 pages indexed by the upper byte of the code, each
// holding 256 results indexed by the lower byte. A missing page or a 0 entry means no mapping.
class VCodeTable {
public:
    std::uint16_t Lookup(std::uint16_t code) const {
        const std::uint16_t* page = pages_[code >> 8];
        return page != nullptr ? page[code & 0xFF] : 0;
    }

    // Sets an entry, adding its page when needed (while the table is built). Tables are built
    // once and live as long as the process, so pages are never given back.
    void Set(std::uint16_t code, std::uint16_t value);

private:
    std::uint16_t* pages_[256] = {};
};

// JIS code -> UTF-16: the half-width katakana 0xA1-0xDF, the JIS X 0208 rows 0x21-0x74 (with the
// engine's own choices for the dash, the wave dash and the minus sign), and in the cells that
// JIS X 0208 leaves empty in a few symbol rows the JIS X 0212 character of the same cell.
const VCodeTable& JISToUTF16Table();
// UTF-16 -> JIS code: the inverse of JISToUTF16Table, plus the yen sign and overline of the Roman
// set, the other common forms of the wave dash and the minus sign, and every further JIS X 0212
// character under its JIS X 0212 code, which as a plain JIS code stands for the JIS X 0208
// character of the same cell.
const VCodeTable& UTF16ToJISTable();
