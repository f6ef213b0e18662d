// The code of expressions, byte for byte: precedence and associativity, literals, calls and
// their arguments, arrays, members and elements, names in every storage class, compile-time
// values folded into immediates, and the messages of malformed expressions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/script/compiler/expression_test_support.h"

namespace {

using expression_test::Code;
using expression_test::Workbench;

// Three Integer parameters: slots 0, 1 and 2.
constexpr const char16_t* kFunction = u"Function f(Integer a, Integer b, Integer c)";
// A member function: "this" is slot 0, a is slot 1.
constexpr const char16_t* kMember = u"Function Integer::m(Integer a)";

// One expression with the statements that make its names known and the code it must become.
struct CodeCase {
    const char* what;
    // A function header without its EndFunc leaves the function open, so the expression is
    // compiled inside it and sees its parameters. Open blocks in a setup work the same way.
    const char16_t* setup;
    const char16_t* expression;
    // The row holds a function and not finished bytes because the expected code is written against
    // the image of the case's own workbench, which exists only while the case runs.
    std::function<void(Code&)> expected;
};

// The prelude's statements come before every case's own.
void ExpectCode(const CodeCase* cases, std::size_t count, const char16_t* prelude = u"") {
    // A new workbench per case keeps names, constants and macros of one row out of the next. A
    // failed ASSERT returns from this helper, so the rows after a broken setup are not tried.
    for (std::size_t i = 0; i < count; ++i) {
        const CodeCase& test = cases[i];
        Workbench bench;
        ASSERT_EQ(bench.Statements(prelude), "");
        ASSERT_EQ(bench.Statements(test.setup), "") << test.what;
        std::vector<std::uint8_t> code;
        EXPECT_EQ(bench.Expression(test.expression, &code), "") << test.what;
        // The expected code is written into a builder over the image the expression was compiled
        // into, and only after that compilation.
        Code expected(bench.GetCompiler().GetCurrentImage());
        test.expected(expected);
        EXPECT_EQ(code, expected.GetBytes()) << test.what;
    }
}

// An expression that must be refused, with the whole message; the message carries no file name or
// line because the workbench returns the bare text.
struct FailureCase {
    const char* what;
    const char16_t* setup;
    const char16_t* expression;
    const char* message;
};

void ExpectFailures(const FailureCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        Workbench bench;
        // The setup has to compile without error, so that the message compared below can come only
        // from the expression.
        ASSERT_EQ(bench.Statements(cases[i].setup), "") << cases[i].what;
        std::vector<std::uint8_t> code;
        EXPECT_EQ(bench.Expression(cases[i].expression, &code), cases[i].message) << cases[i].what;
    }
}

// Operands are loaded before their operator, so grouping shows as the place of the operator: a - b
// - c subtracts before c is loaded, while a := b := 3 loads everything first and then stores
// twice. The two spellings of negation differ in the code and in reach: "not" takes the whole sum
// after it, "!" only its operand.
TEST(ExpressionCode, OperatorsFollowTheirPrecedenceAndAssociativity) {
    // The operator numbers can be read off the rows: Binary 0 adds, 1 subtracts, 2 multiplies, 4
    // is MOD, 5 to 7 are and, or and xor, 8 and 9 are land and lor. A compound assignment passes
    // the same number to Store, so ^= ends in Store(7).
    const CodeCase cases[] = {
        {"assignments chain to the right", kFunction, u"a := b := 3",
         [](Code& c) { c.LoadSlot(1, 0).LoadSlot(1, 1).LoadInteger(3).Store().Store(); }},
        {"subtraction groups to the left", kFunction, u"a - b - c",
         [](Code& c) { c.LoadSlot(1, 0).LoadSlot(1, 1).Binary(1).LoadSlot(1, 2).Binary(1); }},
        {"or binds tighter than xor", kFunction, u"a ^ b | c",
         [](Code& c) { c.LoadSlot(1, 0).LoadSlot(1, 1).LoadSlot(1, 2).Binary(6).Binary(7); }},
        {"and binds tighter than or", kFunction, u"a or b and c",
         [](Code& c) { c.LoadSlot(1, 0).LoadSlot(1, 1).LoadSlot(1, 2).Binary(5).Binary(6); }},
        {"not takes the whole sum", kFunction, u"not a + 1",
         [](Code& c) { c.LoadSlot(1, 0).LoadInteger(1).Binary(0).Unary(2); }},
        {"not stops before and", kFunction, u"! a & b",
         [](Code& c) { c.LoadSlot(1, 0).Unary(3).LoadSlot(1, 1).Binary(5); }},
        {"unary minus takes only its primary", kFunction, u"-a * b",
         [](Code& c) { c.LoadSlot(1, 0).Unary(1).LoadSlot(1, 1).Binary(2); }},
        {"unary minus takes a member", kFunction, u"-a.Abs()",
         [](Code& c) { c.LoadSlot(1, 0).Call(2, 1, u"Abs").Unary(1); }},
        {"products before sums", kFunction, u"a + b * c MOD 2",
         [](Code& c) {
             // The product and MOD have equal rank and group to the left, so this is a + ((b * c)
             // MOD 2), and the addition comes last although its left operand was loaded first.
             c.LoadSlot(1, 0).LoadSlot(1, 1).LoadSlot(1, 2).Binary(2).LoadInteger(2).Binary(4).Binary(0);
         }},
        {"comparisons group to the left", kFunction, u"a < b == c",
         [](Code& c) { c.LoadSlot(1, 0).LoadSlot(1, 1).Compare(2).LoadSlot(1, 2).Compare(1); }},
        {"land before lor, comparisons before both", kFunction, u"a >= 1 lor b != 2 && c <= 3",
         [](Code& c) {
             // The left side of lor is complete here, but its operator has to wait for the right
             // side.
             c.LoadSlot(1, 0).LoadInteger(1).Compare(5);
             // Both comparisons are finished before land joins them, with no jump in between, so
             // the right side is evaluated whatever the left one gave.
             c.LoadSlot(1, 1).LoadInteger(2).Compare(0).LoadSlot(1, 2).LoadInteger(3).Compare(3).Binary(8);
             // The lor comes last because it binds loosest of the operators in this row.
             c.Binary(9);
         }},
        {"compound assignment", kFunction, u"a ^= b + 1",
         [](Code& c) { c.LoadSlot(1, 0).LoadSlot(1, 1).LoadInteger(1).Binary(0).Store(7); }},
        {"parentheses", kFunction, u"(a + b) * c",
         [](Code& c) { c.LoadSlot(1, 0).LoadSlot(1, 1).Binary(0).LoadSlot(1, 2).Binary(2); }},
        {"indexing binds tightest", kFunction, u"a + b[c]",
         [](Code& c) { c.LoadSlot(1, 0).LoadSlot(1, 1).LoadSlot(1, 2).ElementIndirect().Binary(0); }},
    };
    ExpectCode(cases, std::size(cases));
}

// The load is chosen by the size of the value, with 2147483647 as the last one for the short form.
// A minus before a literal belongs to the literal, even with a space between, so no unary operator
// appears in the code.
TEST(ExpressionCode, LiteralsChooseTheirLoad) {
    // The value -2147483648 would fit 32 bits but takes the long load, while -2147483647 takes the
    // short one. Sixteen hexadecimal F digits fill all 64 bits and mean -1, which fits the short
    // load again. Sums of literals are not folded: 17o + 101B still loads 15 and 5 and adds them
    // at run time.
    const CodeCase cases[] = {
        {"the largest 32-bit literal", u"", u"2147483647", [](Code& c) { c.LoadInteger(2147483647); }},
        {"one more takes 64 bits", u"", u"2147483648", [](Code& c) { c.LoadInteger64(2147483648LL); }},
        {"the smallest 32-bit value takes 64 bits", u"", u"-2147483648",
         [](Code& c) { c.LoadInteger64(-2147483648LL); }},
        {"a signed literal", u"", u"- 2147483647", [](Code& c) { c.LoadInteger(-2147483647); }},
        {"the largest 64-bit literal", u"", u"9223372036854775807",
         [](Code& c) { c.LoadInteger64(9223372036854775807LL); }},
        {"the smallest 64-bit literal", u"", u"-9223372036854775808",
         [](Code& c) { c.LoadInteger64(INT64_MIN); }},
        {"a full stop makes a Real", u"", u"1.0", [](Code& c) { c.LoadReal(1.0); }},
        {"a leading full stop", u"", u".25", [](Code& c) { c.LoadReal(0.25); }},
        {"hexadecimal", u"", u"10H", [](Code& c) { c.LoadInteger(16); }},
        {"all 64 bits in hexadecimal", u"", u"0FFFFFFFFFFFFFFFFh", [](Code& c) { c.LoadInteger(-1); }},
        {"octal and binary", u"", u"17o + 101B", [](Code& c) { c.LoadInteger(15).LoadInteger(5).Binary(0); }},
        {"quoted text with escapes", u"", u"'a\\tb\\'c'", [](Code& c) { c.LoadString(u"a\tb'c"); }},
        {"double quotes", u"", u"\"x;y\"", [](Code& c) { c.LoadString(u"x;y"); }},
        {"an empty text", u"", u"''", [](Code& c) { c.LoadString(u""); }},
        {"an empty array", u"", u"{ }", [](Code& c) { c.LoadEmpty(2); }},
        {"an array of elements", u"", u"{1, 'x', {}}",
         [](Code& c) {
             // An array literal starts as an empty array, and each element is added to it with the
             // operator number of "+" as soon as it is loaded; the nested empty array is one such
             // element.
             c.LoadEmpty(2).LoadInteger(1).Binary(0).LoadString(u"x").Binary(0).LoadEmpty(2).Binary(0);
         }},
    };
    ExpectCode(cases, std::size(cases));
}

// The first number of Call tells the kind of call: 5 for a plain name, 3 for GLOBAL and 2 for a
// member. The second is the argument count, which for a member includes the object, so a.Format(b,
// 'x') passes 3.
TEST(ExpressionCode, CallsPassTheirArgumentsInOrder) {
    // A gap before a comma is filled with an empty value, the same load that the type name
    // Reference makes, and it is counted. Nothing is added after the last comma, so g(a, ) passes
    // one argument, and g(,) passes one empty value.
    const CodeCase cases[] = {
        {"no arguments", kFunction, u"g()", [](Code& c) { c.Call(5, 0, u"g"); }},
        {"an omitted first argument", kFunction, u"g(, a)",
         [](Code& c) { c.LoadEmpty(1).LoadSlot(1, 0).Call(5, 2, u"g"); }},
        {"omitted arguments between", kFunction, u"g(a,,b)",
         [](Code& c) { c.LoadSlot(1, 0).LoadEmpty(1).LoadSlot(1, 1).Call(5, 3, u"g"); }},
        {"a trailing comma adds nothing", kFunction, u"g(a, )",
         [](Code& c) { c.LoadSlot(1, 0).Call(5, 1, u"g"); }},
        {"a lone comma", kFunction, u"g(,)", [](Code& c) { c.LoadEmpty(1).Call(5, 1, u"g"); }},
        {"nested calls", kFunction, u"g(h(a), b + 1)",
         [](Code& c) {
             // The inner call is complete before the second argument is loaded, so its result
             // takes the place of the first argument of g.
             c.LoadSlot(1, 0).Call(5, 1, u"h").LoadSlot(1, 1).LoadInteger(1).Binary(0).Call(5, 2, u"g");
         }},
        {"a global function", kFunction, u"GLOBAL.g(1)", [](Code& c) { c.LoadInteger(1).Call(3, 1, u"g"); }},
        {"a member call counts its object", kFunction, u"a.Format(b, 'x')",
         [](Code& c) { c.LoadSlot(1, 0).LoadSlot(1, 1).LoadString(u"x").Call(2, 3, u"Format"); }},
        {"member calls chain", kFunction, u"a.Abs().Format()",
         [](Code& c) { c.LoadSlot(1, 0).Call(2, 1, u"Abs").Call(2, 1, u"Format"); }},
        {"a member element", kFunction, u"a.count", [](Code& c) { c.LoadSlot(1, 0).Element(u"count"); }},
        {"one constant string serves every use of a name", kFunction, u"a.n + b.n",
         [](Code& c) { c.LoadSlot(1, 0).Element(u"n").LoadSlot(1, 1).Element(u"n").Binary(0); }},
        {"a call through THIS passes the object", kMember, u"THIS.other(a)",
         [](Code& c) { c.LoadSpace(2).LoadSlot(1, 1).Call(2, 2, u"other"); }},
    };
    ExpectCode(cases, std::size(cases));
}

// The first number of a load is the storage class: 1 for the stack, 2 for this, 3 for globals and
// 4 for data objects. A name whose slot is known becomes a number; names of an ExternDef, of
// members and of locals inside a handler are looked up by name at run time.
TEST(ExpressionCode, NamesResolveByStorageClass) {
    // Slots run on through the open blocks of a function: with a and b in 0 and 1, d in the first
    // If gets 2 and e further in gets 3, and blocks without locals take none. Within a handler
    // even the parameter a is loaded by name, also from blocks nested in it, and after EndTry it
    // has its slot again. At top level g2 is loaded with slot 0 for now, whereas inside a function
    // it has its real slot, 1.
    const CodeCase cases[] = {
        {"a parameter", kFunction, u"c", [](Code& c) { c.LoadSlot(1, 2); }},
        {"STACK by name", kFunction, u"stack.b", [](Code& c) { c.LoadSlot(1, 1); }},
        {"AUTO by name", kFunction, u"AUTO.b", [](Code& c) { c.LoadSlot(1, 1); }},
        {"the stack itself", kFunction, u"STACK", [](Code& c) { c.LoadSpace(1); }},
        {"an element of a space by value", kFunction, u"GLOBAL['x']",
         [](Code& c) { c.LoadSpace(3).LoadString(u"x").ElementIndirect(); }},
        {"a local of an inner block counts the function's locals",
         u"Function f(Integer a, Integer b)\nIf a\nInteger d\nInteger e", u"e",
         [](Code& c) { c.LoadSlot(1, 3); }},
        {"a global at top level is bound later", u"Integer g1\nInteger g2", u"g2",
         [](Code& c) { c.LoadSlot(3, 0); }},
        {"a global inside a function", u"Integer g1\nInteger g2\nFunction f()", u"g2 + GLOBAL.g1",
         [](Code& c) { c.LoadSlot(3, 1).LoadSlot(3, 0).Binary(0); }},
        {"a data object", u"Data t1 : Integer\nData t2 : String\nFunction f()", u"STATIC.t2 + t1",
         [](Code& c) { c.LoadSlot(4, 1).LoadSlot(4, 0).Binary(0); }},
        {"an external name by name", u"ExternDef outside\nFunction f()", u"outside",
         [](Code& c) { c.LoadName(3, u"outside"); }},
        {"a local inside a handler by name", u"Function f(Integer a)\nTry\nCatch(Integer e)", u"e + a",
         [](Code& c) { c.LoadName(1, u"e").LoadName(1, u"a").Binary(0); }},
        {"a local in blocks inside a handler by name",
         u"Function f(Integer a)\nTry\nCatch(Integer e)\nIf a\nWhile a", u"e + a",
         [](Code& c) { c.LoadName(1, u"e").LoadName(1, u"a").Binary(0); }},
        {"a local after the handler by its slot",
         u"Function f(Integer a)\nTry\nCatch(Integer e)\nEndTry\nIf a", u"a",
         [](Code& c) { c.LoadSlot(1, 0); }},
        {"locals past blocks without locals count every block's",
         u"Function f(Integer a, Integer b)\nIf a\nInteger d\nWhile b\nIf a\nBegin\nInteger e\nRepeat",
         u"e + d + b", [](Code& c) { c.LoadSlot(1, 3).LoadSlot(1, 2).Binary(0).LoadSlot(1, 1).Binary(0); }},
        {"a local hides one of an outer block", u"Function f(Integer a)\nIf a\nInteger a\nWhile a", u"a",
         [](Code& c) { c.LoadSlot(1, 1); }},
        {"a structure's locals end at its constructor", u"Integer g\nStructure S\nIf 1\nInteger x", u"x",
         [](Code& c) { c.LoadSlot(1, 1); }},
        {"THIS itself", kMember, u"THIS", [](Code& c) { c.LoadSpace(2); }},
        {"a member of this", kMember, u"THIS.x", [](Code& c) { c.LoadName(2, u"x"); }},
        {"parent", kMember, u"parent", [](Code& c) { c.LoadName(2, u"parent"); }},
        {"this in any case is the storage class", kMember, u"this", [](Code& c) { c.LoadSpace(2); }},
    };
    ExpectCode(cases, std::size(cases));
}

// A type name used as a value makes a new value of that type, and an argument is then stored into
// it, so integer(5) is a 0 followed by 5 and a Store. Built-in names are accepted in any case. A
// structure has to be declared first and is referred to by its name in the code.
TEST(ExpressionCode, TypeNamesMakeNewValues) {
    const CodeCase cases[] = {
        {"Integer", u"", u"Integer", [](Code& c) { c.LoadInteger(0); }},
        {"a value assigned to a new Integer", u"", u"integer(5)",
         [](Code& c) { c.LoadInteger(0).LoadInteger(5).Store(); }},
        {"Real", u"", u"REAL", [](Code& c) { c.LoadReal(0.0); }},
        {"String", u"", u"String('a')", [](Code& c) { c.LoadString(u"").LoadString(u"a").Store(); }},
        {"Reference, Array and Hash", u"", u"Reference + Array + Hash",
         [](Code& c) { c.LoadEmpty(1).LoadEmpty(2).Binary(0).LoadEmpty(3).Binary(0); }},
        {"a structure", u"DeclareType Point", u"Point",
         [](Code& c) { c.Byte(2).Byte(0).Byte(0).ConstString(u"Point"); }},
    };
    ExpectCode(cases, std::size(cases));
}

// A constant is replaced by its value, but the expression around it is not folded: K + 1 still
// adds at run time. Inside a Constant statement the whole sum is worked out while compiling, so 1
// + 2147483647 arrives as one wide literal.
TEST(ExpressionCode, CompileTimeValuesBecomeImmediates) {
    // Indexes on an Array constant are used up while compiling: with K0 at 0, L[1][K0 + 1] picks
    // element 1 of {2, 3}, which is 3. The argument of @compile is joined first and then compiled
    // as an expression, so '1 + ' + '2' leaves an addition for run time, whereas twice(20 + 1) is
    // already 42.
    const CodeCase cases[] = {
        {"an Integer constant", u"Constant K := 5", u"K + 1",
         [](Code& c) { c.LoadInteger(5).LoadInteger(1).Binary(0); }},
        {"a wide Integer constant", u"Constant K := 1 + 2147483647", u"K",
         [](Code& c) { c.LoadInteger64(2147483648LL); }},
        {"a Real constant", u"Constant R := 7.0 / 2", u"R", [](Code& c) { c.LoadReal(3.5); }},
        {"a String constant", u"Constant S := 'a' + 'b'", u"S", [](Code& c) { c.LoadString(u"ab"); }},
        {"an element of an Array constant", u"Constant L := {1, {2, 3}}", u"L[1][K0 + 1]",
         [](Code& c) { c.LoadInteger(3); }},
        {"an element of an Array constant, then an index at run time",
         u"Constant L := {{5}}\nFunction f(Integer a)", u"L[0][0] + a",
         [](Code& c) { c.LoadInteger(5).LoadSlot(1, 0).Binary(0); }},
        {"compile-time code", u"", u"@compile('1 + ' + '2')",
         [](Code& c) { c.LoadInteger(1).LoadInteger(2).Binary(0); }},
        {"blank compile-time code", u"", u"@( '  ' )", [](Code& c) { c.LoadInteger(0); }},
        {"the file name", u"", u"@filename", [](Code& c) { c.LoadString(u"test.qs"); }},
        {"a macro function's result", u"@Macro twice(x)\n@ExitMacro x * 2\n@EndMacro", u"twice(20 + 1)",
         [](Code& c) { c.LoadInteger(42); }},
    };
    // K0 is defined for the Array case: names inside the index are compile-time names too.
    ExpectCode(cases, std::size(cases), u"Constant K0 := 0");
}

// The unknown name size is accepted only because the setup is a member function; in a plain
// function an undefined name is an error. A single equals sign yields the same code as := and
// differs only by the warning.
TEST(ExpressionCode, SomeFormsCompileWithAWarning) {
    const struct {
        CodeCase code;
        const char* warning;
    } cases[] = {
        {{"an undefined name in a member function is a member of this", kMember, u"size + a",
          [](Code& c) { c.LoadName(2, u"size").LoadSlot(1, 1).Binary(0); }},
         "test.qs(1):\n定義されていない変数名 'size' が指定されていますが、動的に名前を解決します。"
         "this オブジェクトのメンバであれば明示してください。"},
        {{"an equals sign assigns", kFunction, u"a = 2",
          [](Code& c) { c.LoadSlot(1, 0).LoadInteger(2).Store(); }},
         "test.qs(1):\n代入演算子に = が使用されています。:= を用いてください。（推奨）"},
    };
    // The case is compiled twice: the workbench inside ExpectCode is gone when it returns, and the
    // warnings are gone with it, so a second one is needed to read them.
    for (const auto& test : cases) {
        ExpectCode(&test.code, 1);
        Workbench bench;
        ASSERT_EQ(bench.Statements(test.code.setup), "");
        std::vector<std::uint8_t> code;
        ASSERT_EQ(bench.Expression(test.code.expression, &code), "");
        // Exactly one warning is required, and the ASSERT also guards the access to element 0
        // below.
        ASSERT_EQ(bench.GetCompiler().GetWarnings().size(), 1u) << test.code.what;
        EXPECT_EQ(bench.GetCompiler().GetWarnings()[0], test.warning) << test.code.what;
    }
}

// Symbols are read as a whole, so "a -- b" is refused for the unknown operator "--" and not taken
// as a minus before a negative b. An escaped quote does not close a text, and constant Arrays
// count from 0, so index 1 is already past the end of {1}.
TEST(ExpressionCode, MalformedExpressionsAreRefused) {
    const FailureCase cases[] = {
        {"nothing", kFunction, u"  ", "式の解析中に行末に到達しました。"},
        {"a missing right operand", kFunction, u"a +", "式の解析中に行末に到達しました。"},
        {"two operands", kFunction, u"a b", "bは有効な演算子ではありません。"},
        {"an unknown operator", kFunction, u"a -- b", "--は有効な演算子ではありません。"},
        {"a unary operator between operands", kFunction, u"a ! b", "不正な演算子です。"},
        {"an open parenthesis", kFunction, u"(a + b", "'(' に対応する ')' が見つかりません。"},
        {"an open bracket", kFunction, u"a[b", "'[' に対応する ']' が見つかりません。"},
        {"an open brace", kFunction, u"{a, b", "'{' に対応する '}' が見つかりません。"},
        {"an open quote", kFunction, u"'abc", "文字列がクォーテーションで閉じられていません。"},
        {"a quote closed only by an escaped one", kFunction, u"\"abc\\\"",
         "文字列がクォーテーションで閉じられていません。"},
        {"a member that is no name", kFunction, u"a.(b)", "不正なメンバ名が指定されています。"},
        {"arguments without a comma", kFunction, u"g(a", "関数の引数が、, 記号で区切られていません。"},
        {"an undefined name", kFunction, u"a + z", "定義されていない変数名 'z' が指定されています。"},
        {"an undefined global", kFunction, u"GLOBAL.z", "定義されていない変数名 'z' が指定されています。"},
        {"THIS without this", kFunction, u"THIS.x", "この関数には this オブジェクトは存在しません。"},
        {"a call of a stack name", kFunction, u"STACK.a()",
         "関数の呼び出しが不正な記憶クラスを伴っています。"},
        {"a call of a data name", kFunction, u"static.t()",
         "関数の呼び出しが不正な記憶クラスを伴っています。"},
        {"compile without an argument", kFunction, u"@compile 1", "@compile マクロ関数に引数がありません。"},
        {"compile of a number", kFunction, u"@(1)", "@compile マクロ関数の引数が文字列型でありません。"},
        {"compile not closed", kFunction, u"@COMPILE('1'",
         "@compile マクロ関数の引数が ')' 括弧で閉じられていません。"},
        {"an Array constant as a value", u"Constant L := {1}", u"L", "不正な定数型です。"},
        {"an index past a constant Array", u"Constant L := {1}", u"L[1]",
         "定数式の参照している配列要素がありません。"},
        {"an index not closed", u"Constant L := {1}", u"L[0", "']' 閉じ括弧がありません。"},
        {"a macro function without a result", u"@Macro none()\n@EndMacro", u"none()",
         "マクロ関数に返り値がありません。"},
    };
    ExpectFailures(cases, std::size(cases));
}

// Forms that would always fail when run, or overflow, are compile errors.
TEST(ExpressionCode, OperandsThatCannotWorkAreCompileErrors) {
    // The limits are tried one step beyond the values that LiteralsChooseTheirLoad accepts:
    // 9223372036854775807 passes and one more fails, and likewise on the negative side. The
    // hexadecimal literal has 17 digits, a 1 and sixteen zeros, and needs 65 bits.
    const FailureCase cases[] = {
        {"a decimal literal past 64 bits", u"", u"9223372036854775808",
         "整数の定数が 64 ビットで表せる範囲を超えています。"},
        {"a negative literal past 64 bits", u"", u"-9223372036854775809",
         "整数の定数が 64 ビットで表せる範囲を超えています。"},
        {"a hexadecimal literal past 64 bits", u"", u"10000000000000000H",
         "整数の定数が 64 ビットで表せる範囲を超えています。"},
        {"a bracket without a storage class", kFunction, u"['a']",
         "記憶クラスを伴わない '[' による要素参照はできません。記憶クラスを明示してください。"},
        {"the AUTO space", kFunction, u"AUTO", "AUTO 記憶クラスそのものを値として参照することはできません。"},
        {"an element of the AUTO space", kFunction, u"auto['a']",
         "AUTO 記憶クラスそのものを値として参照することはできません。"},
        {"a comparison before an operand", kFunction, u"== a", "'==' は単項演算子として使用できません。"},
        {"a binary operator before an operand", kFunction, u"a + * b",
         "'*' は単項演算子として使用できません。"},
        {"an assignment before an operand", kFunction, u":= a", "':=' は単項演算子として使用できません。"},
        {"a member operator before an operand", kFunction, u". a", "'.' は単項演算子として使用できません。"},
    };
    ExpectFailures(cases, std::size(cases));

    // The value of a Constant is read while the statement is compiled and not as run-time code, so
    // the range check is tried on that path as well.
    Workbench bench;
    EXPECT_EQ(bench.Statements(u"Constant K := 99999999999999999999"),
              "整数の定数が 64 ビットで表せる範囲を超えています。");
}

// Input of any depth has to end in an error message. The bound itself is not pinned down: depth
// 1000 must pass and 5000 must fail, so it can be moved between the two without touching this
// test.
TEST(ExpressionCode, NestingIsBounded) {
    // For depth 2 with parentheses this makes "((1))". Prefix forms such as "- " pass an empty
    // close, and the text then ends with the 1.
    const auto nested = [](int depth, std::u16string open, std::u16string close) {
        std::u16string text;
        for (int i = 0; i < depth; ++i) text += open;
        text += u"1";
        for (int i = 0; i < depth; ++i) text += close;
        return text;
    };
    // Each form that can contain itself has a row of its own, because a bound missing from one of
    // them would not show in the others. The last row goes through the compile-time evaluator, as
    // the argument of @compile is computed while compiling.
    const struct {
        const char* what;
        std::u16string text;
        bool accepted;
    } cases[] = {
        {"parentheses within the bound", nested(1000, u"(", u")"), true},
        {"parentheses past the bound", nested(5000, u"(", u")"), false},
        {"unary operators past the bound", nested(5000, u"- ", u""), false},
        {"not past the bound", nested(5000, u"not ", u""), false},
        {"assignments past the bound", nested(5000, u"a := ", u""), false},
        {"arrays past the bound", nested(5000, u"{", u"}"), false},
        {"calls past the bound", nested(5000, u"g(", u")"), false},
        {"compile-time arrays past the bound", u"@compile(" + nested(5000, u"{", u"}") + u")", false},
    };
    for (const auto& test : cases) {
        Workbench bench;
        // The function header supplies the name a, which the row of chained assignments needs.
        ASSERT_EQ(bench.Statements(kFunction), "");
        std::vector<std::uint8_t> code;
        EXPECT_EQ(bench.Expression(test.text.c_str(), &code), test.accepted ? "" : "式の入れ子が深すぎます。")
            << test.what;
    }
}

// The test follows a parameter list through both steps: ParseParameterList turns the text into
// types and names, and DeclareParameters turns those into description bytes and into locals of a
// block.
TEST(ExpressionCode, ParametersAreDescribedAndBecomeLocals) {
    Workbench bench;
    ASSERT_EQ(bench.Statements(u"DeclareType Point"), "");
    script_harness::TestCompiler& compiler = bench.GetCompiler();
    // The list starts after the opening parenthesis. Names of structures are matched with their
    // case, so "point" is not the declared Point, although the built-in "integer" is accepted
    // below.
    VQSSourceStream list(u"Integer a, point p)");
    VPtrArray types;
    VWideStringArray names;
    EXPECT_EQ(std::string(compiler.ParseParameterList(&list, &types, &names)), "'point' は不正な型名です。");

    VQSSourceStream good(u" integer a , Point p , String s ) rest");
    // The failed call has already added the parameter a to the arrays, and parsing appends to what
    // is there, so both are emptied before the next list.
    types.RemoveAll();
    names.DeleteAll();
    ASSERT_EQ(compiler.ParseParameterList(&good, &types, &names), nullptr);
    ASSERT_EQ(names.GetCount(), 3);
    // A parsed list ends just behind its closing parenthesis, so the next token of the stream is
    // the word after it.
    EXPECT_EQ(good.GetToken(nullptr).Compare(u"rest"), 0);

    VQSExecutionImage* image = compiler.GetCurrentImage();
    // The view of the code is refreshed before its size is taken, so that start marks where the
    // description of the parameters begins.
    image->UpdateCodeView();
    const std::uint32_t start = image->GetCodeSize();
    CompilerBlock block(kStatementFunction);
    ASSERT_EQ(compiler.DeclareParameters(&block, types, names), nullptr);
    // The links are resolved between two refreshes, so the size and the bytes read next are those
    // of the resolved image.
    image->UpdateCodeView();
    image->ResolveLinks();
    image->UpdateCodeView();
    // Only what was written after start is compared; earlier code, such as that of DeclareType,
    // stays out.
    const std::vector<std::uint8_t> code(image->GetCode() + start, image->GetCode() + image->GetCodeSize());
    Code expected(image);
    // A parameter is written as its type and then its name. Integer is 4 and String is 6; a
    // structure is 0 followed by the name of its type, so p takes one entry more than the others.
    expected.Byte(4).String(u"a").Byte(0).ConstString(u"Point").String(u"p").Byte(6).String(u"s");
    EXPECT_EQ(code, expected.GetBytes());

    // The parameters become the first locals of the block in the order of the list, so p has index
    // 1.
    ASSERT_EQ(block.localPrototypes.GetCount(), 3);
    EXPECT_EQ(block.localNames.FindTag(u"p"), 1);
    EXPECT_EQ(block.localPrototypes.GetAt(0)->GetTypeTag(), kQSTypeInteger);
    // A structure is told apart by its type name, since a tag alone would not say which structure
    // it is.
    EXPECT_EQ(std::u16string(block.localPrototypes.GetAt(1)->GetTypeName()), u"Point");
    EXPECT_EQ(block.localPrototypes.GetAt(2)->GetTypeTag(), kQSTypeString);
}

// The text starts after the opening parenthesis, so a lone ")" is a valid empty list, while an
// empty text fails as a type name of no characters.
TEST(ExpressionCode, ParameterListsReportTheirFaults) {
    const struct {
        const char16_t* text;
        const char* message;
        // The number of names collected when parsing stops. A name is added before the comma or
        // parenthesis after it is checked, so "Integer a" without an end reports a fault and still
        // leaves one name.
        std::int32_t count;
    } cases[] = {
        {u")", nullptr, 0},
        {u"Array list)", nullptr, 1},
        {u"Integer +)", "引数名に不正な文字が使用されています。", 0},
        {u"Integer a String b)", "関数の引数が , 記号で区切られていません。", 1},
        {u"Integer a", "関数の引数が , 記号で区切られていません。", 1},
        {u"", "'' は不正な型名です。", 0},
        {u"Thing t)", "'Thing' は不正な型名です。", 0},
    };
    for (const auto& test : cases) {
        Workbench bench;
        VQSSourceStream stream(test.text);
        VPtrArray types;
        VWideStringArray names;
        const TZKError error = bench.GetCompiler().ParseParameterList(&stream, &types, &names);
        // A successful call returns null, which must not be turned into a std::string, so both
        // sides use the word "none" for it.
        EXPECT_EQ(error != nullptr ? std::string(error) : std::string("none"),
                  test.message != nullptr ? std::string(test.message) : std::string("none"))
            << script_harness::Narrow(test.text);
        EXPECT_EQ(names.GetCount(), test.count) << script_harness::Narrow(test.text);
    }
}

}  // namespace
