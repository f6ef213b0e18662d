// The operator scanner: a token, its ASCII letters read without regard to case, to its operator kind
// and code.
#include "script/compiler/compiler.h"
#include "script/compiler/expression_text.h"

namespace {

struct OperatorRow {
    const char16_t* token;
    std::int32_t code;
};

constexpr OperatorRow kBinaryOperators[] = {
    {u"+", 0},  {u"-", 1}, {u"*", 2},   {u"/", 3}, {u"mod", 4},  {u"%", 4},  {u"and", 5}, {u"&", 5},
    {u"or", 6}, {u"|", 6}, {u"xor", 7}, {u"^", 7}, {u"land", 8}, {u"&&", 8}, {u"lor", 9}, {u"||", 9},
};
constexpr OperatorRow kCompoundAssignments[] = {
    {u"+=", 0}, {u"-=", 1}, {u"*=", 2}, {u"/=", 3}, {u"%=", 4}, {u"&=", 5}, {u"|=", 6}, {u"^=", 7},
};
constexpr OperatorRow kUnaryOperators[] = {
    {u"+", 0}, {u"-", 1}, {u"not", 2}, {u"~", 2}, {u"lnot", 3}, {u"!", 3},
};
constexpr OperatorRow kComparisons[] = {
    {u"!=", 0}, {u"==", 1}, {u"<", 2}, {u"<=", 3}, {u">", 4}, {u">=", 5},
};

// Whether the token, with its ASCII capitals read as small letters, is the operator's text
// (ASCII, small letters). Folding while comparing spares a folded copy of every token.
bool MatchesFolded(const char16_t* units, std::int32_t length, const char16_t* text) {
    for (std::int32_t i = 0; i < length; ++i) {
        const char16_t c =
            units[i] >= u'A' && units[i] <= u'Z' ? static_cast<char16_t>(units[i] + 0x20) : units[i];
        if (text[i] == 0 || c != text[i]) return false;
    }
    return text[length] == 0;
}

// Whether the token is the text, of one or two units without letters: no case to fold.
template <std::size_t N>
bool IsSymbolText(const char16_t* units, std::int32_t length, const char16_t (&text)[N]) {
    static_assert(N == 2 || N == 3);
    return length == N - 1 && units[0] == text[0] && (N == 2 || units[1] == text[1]);
}

// Every operator is at most four units long: longer tokens, most names among them, need no search.
constexpr std::int32_t kLongestOperator = 4;

// A bit for the first unit of every row of a table (all ASCII), so that a token whose first unit
// starts no row there passes the table without a look at its rows.
struct FirstUnits {
    std::uint64_t bits[2] = {};
    constexpr bool Has(char16_t c) const { return c < 128 && (bits[c >> 6] >> (c & 63) & 1) != 0; }
};

template <std::size_t N>
constexpr FirstUnits MakeFirstUnits(const OperatorRow (&rows)[N]) {
    FirstUnits units;
    for (const OperatorRow& row : rows)
        units.bits[row.token[0] >> 6] |= std::uint64_t{1} << (row.token[0] & 63);
    return units;
}

template <std::size_t N>
struct OperatorTable {
    const OperatorRow (&rows)[N];
    FirstUnits firsts;
};

template <std::size_t N>
constexpr OperatorTable<N> MakeTable(const OperatorRow (&rows)[N]) {
    return {rows, MakeFirstUnits(rows)};
}

constexpr auto kBinaryTable = MakeTable(kBinaryOperators);
constexpr auto kCompoundTable = MakeTable(kCompoundAssignments);
constexpr auto kUnaryTable = MakeTable(kUnaryOperators);
constexpr auto kComparisonTable = MakeTable(kComparisons);

// The first units of every operator the scanner knows: most names start with none of them.
constexpr FirstUnits kAnyOperator = [] {
    FirstUnits units;
    for (const FirstUnits& table :
         {kBinaryTable.firsts, kCompoundTable.firsts, kUnaryTable.firsts, kComparisonTable.firsts}) {
        units.bits[0] |= table.bits[0];
        units.bits[1] |= table.bits[1];
    }
    for (const char16_t c : {u':', u'=', u'.', u'['}) units.bits[c >> 6] |= std::uint64_t{1} << (c & 63);
    return units;
}();

char16_t FoldFirst(const char16_t* units) {
    return units[0] >= u'A' && units[0] <= u'Z' ? static_cast<char16_t>(units[0] + 0x20) : units[0];
}

template <std::size_t N>
std::int32_t FindOperator(const OperatorTable<N>& table, const char16_t* units, std::int32_t length) {
    if (length == 0 || length > kLongestOperator) return -1;
    const char16_t first = FoldFirst(units);
    if (!table.firsts.Has(first)) return -1;
    for (const OperatorRow& row : table.rows) {
        if (row.token[0] == first && MatchesFolded(units, length, row.token)) return row.code;
    }
    return -1;
}

template <std::size_t N>
std::int32_t FindOperator(const OperatorTable<N>& table, const VWideString& token) {
    return FindOperator(table, token.GetText(), token.GetLength());
}

}  // namespace

TZKError VQSCompiler::ScanOperator(OperatorInfo* info, const VWideString& token, bool unaryOperand) {
    return ScanOperator(info, token.GetText(), token.GetLength(), unaryOperand);
}

TZKError VQSCompiler::ScanOperator(OperatorInfo* info, const char16_t* units, std::int32_t length,
                                   bool unaryOperand) {
    *info = OperatorInfo{};
    if (length == 0 || length > kLongestOperator || !kAnyOperator.Has(FoldFirst(units)))
        return kUndefinedOperatorMessage;
    if (!unaryOperand) {
        if (const std::int32_t code = FindOperator(kBinaryTable, units, length); code >= 0) {
            info->kind = OperatorInfo::kBinary;
            info->code = code;
            info->unaryCode = code <= kQSBinarySubtract ? code : 4;
            return nullptr;
        }
        const bool plain = IsSymbolText(units, length, u":=");
        if (plain || IsSymbolText(units, length, u"=")) {
            if (!plain) {
                TZKError stop =
                    ReportWarning("代入演算子に = が使用されています。:= を用いてください。（推奨）",
                                  sourceFileName_.GetText(), currentLine_);
                if (stop != nullptr) return stop;
            }
            info->kind = OperatorInfo::kAssign;
            info->code = -1;
            return nullptr;
        }
        if (const std::int32_t code = FindOperator(kCompoundTable, units, length); code >= 0) {
            info->kind = OperatorInfo::kAssign;
            info->code = code;
            return nullptr;
        }
    }
    if (const std::int32_t code = FindOperator(kUnaryTable, units, length); code >= 0) {
        info->kind = OperatorInfo::kUnary;
        info->unaryCode = code;
        return nullptr;
    }
    if (const std::int32_t code = FindOperator(kComparisonTable, units, length); code >= 0) {
        info->kind = OperatorInfo::kCompare;
        info->compareCode = code;
        return nullptr;
    }
    if (IsSymbolText(units, length, u".")) {
        info->kind = OperatorInfo::kMember;
        return nullptr;
    }
    if (IsSymbolText(units, length, u"[")) {
        info->kind = OperatorInfo::kIndex;
        return nullptr;
    }
    return kUndefinedOperatorMessage;
}

TZKError VQSCompiler::RefuseOperatorOperand(const VWideString& token, std::int32_t kind) {
    // Word operators (mod, and, ...) may still be names; symbols and operator runs may not.
    if (kind == kTokenWord) return nullptr;
    const bool isOperator = FindOperator(kBinaryTable, token) >= 0 ||
                            FindOperator(kCompoundTable, token) >= 0 ||
                            FindOperator(kComparisonTable, token) >= 0 || token.Compare(u":=") == 0 ||
                            token.Compare(u"=") == 0 || token.Compare(u".") == 0 || token.Compare(u"[") == 0;
    if (!isOperator) return nullptr;
    return ComposeMessage(ComposeNameText("'", token, "' は単項演算子として使用できません。"));
}
