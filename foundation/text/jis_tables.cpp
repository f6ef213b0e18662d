#include "foundation/text/jis_tables.h"

#include <bitset>

#include "foundation/text/jis_mapping_data.h"

namespace {

struct CodePair {
    std::uint16_t from;
    std::uint16_t to;
};

// JIS X 0208 cells whose character the engine takes in another form than the published mapping:
// the em dash, the full-width tilde for the wave dash and the full-width hyphen-minus.
constexpr CodePair kEngineForms[] = {{0x213D, 0x2014}, {0x2141, 0xFF5E}, {0x215D, 0xFF0D}};
// Further characters that the way back accepts: the yen sign and overline of the Roman set, and
// the published forms of the wave dash and the minus sign.
constexpr CodePair kExtraUnits[] = {{0x00A5, 0x5C}, {0x203E, 0x7E}, {0x301C, 0x2141}, {0x2212, 0x215D}};
// Rows whose empty JIS X 0208 cells carry the JIS X 0212 character of the same cell.
constexpr int kSharedRows[] = {0x22, 0x26, 0x27, 0x29, 0x2A, 0x2B, 0x4F};

constexpr std::uint16_t kKatakanaFirst = 0xA1;
constexpr std::uint16_t kKatakanaLast = 0xDF;
constexpr std::uint16_t kKatakanaUnit = 0xFF61;

std::uint16_t CodeOf(int row, int cell) {
    return static_cast<std::uint16_t>(row << 8 | cell);
}

std::uint16_t X0208Unit(int row, int cell) {
    return kJISX0208Rows[row - kJISX0208FirstRow][cell - kJISFirstCell];
}

std::uint16_t X0212Unit(int row, int cell) {
    if (row < kJISX0212FirstRow || row > kJISX0212LastRow) return 0;
    return kJISX0212Rows[row - kJISX0212FirstRow][cell - kJISFirstCell];
}

const VCodeTable* BuildJISToUTF16() {
    auto* table = new VCodeTable;
    for (std::uint16_t b = kKatakanaFirst; b <= kKatakanaLast; ++b) {
        table->Set(b, static_cast<std::uint16_t>(kKatakanaUnit + (b - kKatakanaFirst)));
    }
    for (int row = kJISX0208FirstRow; row <= kJISX0208LastRow; ++row) {
        for (int cell = kJISFirstCell; cell < kJISFirstCell + kJISCellCount; ++cell) {
            if (const std::uint16_t unit = X0208Unit(row, cell)) table->Set(CodeOf(row, cell), unit);
        }
    }
    for (const CodePair& form : kEngineForms) table->Set(form.from, form.to);
    std::bitset<0x10000> used;
    for (std::uint32_t code = 0x80; code <= 0xFFFF; ++code) {
        used.set(table->Lookup(static_cast<std::uint16_t>(code)));
    }
    // A JIS X 0212 character that the table has already (the full-width tilde) keeps its one code,
    // so that the way back stays the exact inverse.
    for (const int row : kSharedRows) {
        for (int cell = kJISFirstCell; cell < kJISFirstCell + kJISCellCount; ++cell) {
            const std::uint16_t code = CodeOf(row, cell);
            const std::uint16_t unit = X0212Unit(row, cell);
            if (unit == 0 || used.test(unit) || table->Lookup(code) != 0) continue;
            table->Set(code, unit);
            used.set(unit);
        }
    }
    return table;
}

const VCodeTable* BuildUTF16ToJIS(const VCodeTable& forward) {
    auto* table = new VCodeTable;
    for (std::uint32_t code = 0x80; code <= 0xFFFF; ++code) {
        if (const std::uint16_t unit = forward.Lookup(static_cast<std::uint16_t>(code))) {
            table->Set(unit, static_cast<std::uint16_t>(code));
        }
    }
    for (const CodePair& extra : kExtraUnits) table->Set(extra.from, extra.to);
    for (int row = kJISX0212FirstRow; row <= kJISX0212LastRow; ++row) {
        for (int cell = kJISFirstCell; cell < kJISFirstCell + kJISCellCount; ++cell) {
            const std::uint16_t unit = X0212Unit(row, cell);
            if (unit != 0 && table->Lookup(unit) == 0) table->Set(unit, CodeOf(row, cell));
        }
    }
    return table;
}

}  // namespace

void VCodeTable::Set(std::uint16_t code, std::uint16_t value) {
    std::uint16_t*& page = pages_[code >> 8];
    if (page == nullptr) page = new std::uint16_t[256]();
    page[code & 0xFF] = value;
}

// Built on first use and kept for the life of the process, so that conversions stay valid in
// the destructors of other static objects.
const VCodeTable& JISToUTF16Table() {
    static const VCodeTable* const table = BuildJISToUTF16();
    return *table;
}

const VCodeTable& UTF16ToJISTable() {
    static const VCodeTable* const table = BuildUTF16ToJIS(JISToUTF16Table());
    return *table;
}
