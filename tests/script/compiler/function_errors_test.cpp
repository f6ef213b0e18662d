// Broken function and structure definitions: each source stops at its first error, reported with
// its line and the compiler's own message.
#include <gtest/gtest.h>

#include "script/runtime/image/image_tables.h"
#include "tests/script/compiler/directive_test_support.h"

namespace {

using directive_test::ExpectErrors;
using directive_test::Failure;

// Each row gives a label, a source and the full error text, in which lines count from 1. Many
// sources stop right after the faulty line without an EndFunc, because the compile must end there
// before the open block matters.
TEST(FunctionErrors, Functions) {
    // Most member function rows declare their type first, which moves the error down a line.
    // Structure names must match in case, so point::move fails beside Point. A name is taken
    // whatever its parameters are: f() and f(Integer a) clash, and a finished Structure P has
    // already taken P::P. EndFunc may leave the name out, but a name it gives must be the whole
    // one, type included.
    const Failure failures[] = {
        {"function name that is no word", u"Function (a)\n",
         "test.qs(1):\n関数名に不正な文字が使用されています。"},
        {"member function of an undeclared type", u"Function Point::move()\n",
         "test.qs(1):\n宣言されていない構造体のメンバ関数を定義しようとしています。"},
        {"member function of a type in the wrong case", u"DeclareType Point\nFunction point::move()\n",
         "test.qs(2):\n宣言されていない構造体のメンバ関数を定義しようとしています。"},
        {"member name that is no word", u"DeclareType Point\nFunction Point:: (a)\n",
         "test.qs(2):\n関数名に不正な文字が使用されています。"},
        {"no parameter list", u"Function f\n", "test.qs(1):\n関数の引数が指定されていません。"},
        {"no parameter list after a member name", u"DeclareType Point\nFunction Point::move Integer\n",
         "test.qs(2):\n関数の引数が指定されていません。"},
        {"parameter of an unknown type", u"Function f(Size s)\n", "test.qs(1):\n'Size' は不正な型名です。"},
        {"parameter name that is no word", u"Function f(Integer +)\n",
         "test.qs(1):\n引数名に不正な文字が使用されています。"},
        {"parameters without comma", u"Function f(Integer a Integer b)\n",
         "test.qs(1):\n関数の引数が , 記号で区切られていません。"},
        {"function twice", u"Function f()\nEndFunc\nFunction f(Integer a)\n",
         "test.qs(3):\n関数 'f' は既に定義されています。"},
        {"a constructor by hand after its structure", u"Structure P\nEndStruct\nFunction P::P()\n",
         "test.qs(3):\n関数 'P::P' は既に定義されています。"},
        {"function inside a function", u"Function f()\n  Function g()\n",
         "test.qs(2):\nFunction 構文が他の制御ブロックの中に記述されています。"},
        {"function inside a structure", u"Structure P\n  Function g()\n",
         "test.qs(2):\nFunction 構文が他の制御ブロックの中に記述されています。"},
        {"EndFunc without Function", u"EndFunc\n",
         "test.qs(1):\nEndFunc 文が Function 文と対応していません。"},
        {"EndFunc closing a structure", u"Structure P\nEndFunc\n",
         "test.qs(2):\nEndFunc 文が Function 文と対応していません。"},
        {"EndFunc naming another function", u"Function f()\nEndFunc g\n",
         "test.qs(2):\nEndFunc 文の関数名が Function 文と一致していません。"},
        {"EndFunc naming only the member", u"DeclareType P\nFunction P::m()\nEndFunc m\n",
         "test.qs(3):\nEndFunc 文の関数名が Function 文と一致していません。"},
        {"EndFunc naming another type's member", u"DeclareType P, Q\nFunction P::m()\nEndFunc Q::m\n",
         "test.qs(3):\nEndFunc 文の関数名が Function 文と一致していません。"},
        {"a label that is never defined", u"Function f()\n  Goto missing\nEndFunc\n",
         "test.qs(3):\nラベル 'missing' は定義されていないラベルです。"},
    };
    ExpectErrors(failures);
}

// A nested Structure is reported at its own line, whether the open block is a function or a data
// table.
TEST(FunctionErrors, Structures) {
    // A parent has to be declared but needs no body yet: function_code_test.cpp derives Size from
    // a Point that has only its DeclareType.
    const Failure failures[] = {
        {"structure name that is no word", u"Structure 'P'\n",
         "test.qs(1):\n構造体名に不正な文字が使用されています。"},
        {"structure twice", u"Structure P\nEndStruct\nStructure P\n",
         "test.qs(3):\n構造体 'P' は既に定義されています。"},
        {"a word instead of the colon", u"Structure P Base\n",
         "test.qs(1):\n構造体の派生構文に誤りがあります。"},
        {"an undeclared parent", u"Structure P : Base\n",
         "test.qs(1):\n'Base' は宣言されていない構造体です。"},
        {"structure inside a function", u"Function f()\n  Structure P\n",
         "test.qs(2):\nStructure 構文が他の制御ブロックの中に記述されています。"},
        {"structure inside a data table", u"Data t\nStructure P\n",
         "test.qs(2):\nStructure 構文が他の制御ブロックの中に記述されています。"},
        {"EndStruct without Structure", u"EndStruct\n",
         "test.qs(1):\nEndStruct 文が Structure 文と対応していません。"},
        {"EndStruct closing a function", u"Function f()\nEndStruct\n",
         "test.qs(2):\nEndStruct 文が Structure 文と対応していません。"},
        {"EndStruct naming another structure", u"Structure P\nEndStruct Q\n",
         "test.qs(2):\nEndStruct 文の構造体名が Structure 文と一致していません。"},
    };
    ExpectErrors(failures);
}

// With a compiler that goes on after errors, a refused nested definition still compiles, and the
// definition it sat in keeps receiving its own code once the inner one is closed.
TEST(FunctionErrors, CodeAfterARefusedNestedDefinitionStaysInTheOuterOne) {
    VQSExecutionImage image;
    // Errors come back here as "line: message", without the file name that the tables above
    // expect.
    const std::vector<std::string> errors = directive_test::CompileCollecting(
        u"Function outer()\n"
        u"  Function inner()\n"
        u"  EndFunc\n"
        u"  Return 5\n"
        u"EndFunc\n",
        &image);
    // Exactly one error may appear: the inner EndFunc closes inner, so the last EndFunc still
    // matches outer.
    EXPECT_EQ(errors,
              (std::vector<std::string>{"2: Function 構文が他の制御ブロックの中に記述されています。"}));
    // The refused function is in the table all the same. The size below is 33 bytes: 5 for the
    // opcode and the four bytes ahead of the name, 4 for the parameter count, 22 for the eleven
    // two-byte characters of @Initialize and 2 for the return. A "Return 5" that had slipped out
    // of outer would make it larger.
    ASSERT_NE(image.FindFunction(u"inner"), nullptr);
    // The initialiser holds only its Enter and Return: "Return 5" went into outer.
    EXPECT_EQ(image.GetCodeSize() - static_cast<std::uint32_t>(GetListNumber(image.GetInitializers(), 0)),
              5u + 4u + 2u * 11u + 2u);
}

}  // namespace
