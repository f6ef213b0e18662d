// Broken declarations: each source stops at its first error, reported with its line and the
// compiler's own message.
#include <gtest/gtest.h>

#include "tests/script/compiler/directive_test_support.h"

namespace {

using directive_test::ExpectErrors;
using directive_test::Failure;

TEST(DeclarationErrors, NameListsAndIncludes) {
    // The name lists are probed in two ways: a token that cannot be a name, and two names with no
    // comma between them. "Point, +" puts the bad token second, so the check has to run again
    // after a comma. In "DeclareDef Data 'x'" the word Data is passed over and the String after it
    // is what fails as a name.
    const Failure failures[] = {
        {"include without a name", u"Include\n",
         "test.qs(1):\nインクルードするファイル名が指定されていません。"},
        {"include of a bare word", u"\nInclude other.qs\n",
         "test.qs(2):\nインクルードするファイル名が指定されていません。"},
        {"include of a missing file", u"Include <no-such-file.qs>\n",
         "test.qs(1):\n'no-such-file.qs' ファイルを開けませんでした。"},
        {"type name that is no word", u"DeclareType Point, +\n",
         "test.qs(1):\n型名に不正な文字が使われています。"},
        {"type names without comma", u"DeclareType Point Size\n",
         "test.qs(1):\n型名が , 記号で区切られていません。"},
        {"external name that is no word", u"ExternDef (\n",
         "test.qs(1):\n変数名に不正な文字が使われています。"},
        {"external names without comma", u"ExternDef a b\n",
         "test.qs(1):\n変数名が , 記号で区切られていません。"},
        {"link-time data name that is no word", u"DeclareDef Data 'x'\n",
         "test.qs(1):\n変数名に不正な文字が使われています。"},
        {"link-time names without comma", u"DeclareDef a b\n",
         "test.qs(1):\n変数名が , 記号で区切られていません。"},
    };
    // Nothing has been compiled up to this call; a new case needs only a row with its label,
    // source and full expected text.
    ExpectErrors(failures);
}

// Rows with several lines put the fault after valid declarations, so the expected number shows
// which line is blamed: the second declaration of a name rather than the first, and the local
// after a Goto rather than the Goto or its label.
TEST(DeclarationErrors, Variables) {
    // Two rows look alike but differ in wording. The initial value "y + 1" uses an undeclared
    // name, yet the message is the general one that a global needs a constant expression; it
    // doesn't name y. A member Array is refused with the member version of that message even for
    // {1}, which holds only a literal. In a data table, "Integer x" gives the same message as
    // "Variable Integer x", so both spellings must reach the same check.
    const Failure failures[] = {
        {"unknown type", u"Variable Size s\n", "test.qs(1):\n'Size' は型名ではありません。"},
        {"declared type names match exactly", u"DeclareType Point\nVariable point p\n",
         "test.qs(2):\n'point' は型名ではありません。"},
        {"variable name that is no word", u"Variable Integer +\n",
         "test.qs(1):\n変数名に不正な文字が使われています。"},
        {"missing variable name after a comma", u"Variable Integer a,\n",
         "test.qs(1):\n変数名に不正な文字が使われています。"},
        {"declarators without comma", u"Variable Integer a b\n",
         "test.qs(1):\n変数が , 記号で区切られていません。"},
        {"global of another type's constant", u"Integer a := 1.5\n",
         "test.qs(1):\n初期値が変数の型と一致しません。"},
        {"global Array from a String", u"Array a := 'x'\n", "test.qs(1):\n初期値が変数の型と一致しません。"},
        {"local of another type's constant", u"Function f()\n  String s := 1\nEndFunc\n",
         "test.qs(2):\n初期値が変数の型と一致しません。"},
        {"global twice", u"Integer a\nInteger b, a\n", "test.qs(2):\n大域変数 'a' は既に定義されています。"},
        {"global initialised by a non-constant", u"Integer x := y + 1\n",
         "test.qs(1):\n大域変数の初期値には定数式を指定してください。"},
        {"member initialised by a non-constant", u"Structure P\n  Integer a := this.b\nEndStruct\n",
         "test.qs(2):\nメンバ変数の初期値には定数式を指定してください。"},
        {"member Array with an initial value", u"Structure P\n  Array a := {1}\nEndStruct\n",
         "test.qs(2):\nメンバ変数の初期値には定数式を指定してください。"},
        {"variable in a data table", u"Data t\n  Variable Integer x\nEndData\n",
         "test.qs(2):\nVariable 文が不正な制御ブロックの中で指定されました。"},
        {"declaration by type name in a data table", u"Data t\n  Integer x\nEndData\n",
         "test.qs(2):\nVariable 文が不正な制御ブロックの中で指定されました。"},
        {"local twice in one block", u"Function f()\n  Integer a\n  Real b, a\nEndFunc\n",
         "test.qs(3):\n局所変数 'a' は既に定義されています。"},
        {"a local may not repeat a parameter", u"Function f(Integer a)\n  Integer a\nEndFunc\n",
         "test.qs(2):\n局所変数 'a' は既に定義されています。"},
        {"local after a goto of the same block",
         u"Function f()\n  Goto done\n  Integer x\nLabel done\nEndFunc\n",
         "test.qs(3):\n局所名前空間の中で Goto 文の後に局所変数が定義されています。"},
        {"local text that does not compile", u"Function f()\n  Integer x := (1\nEndFunc\n",
         "test.qs(2):\n'(' に対応する ')' が見つかりません。"},
    };
    // Since only the first error is compared, a source here should have no earlier fault than the
    // one its label names. In "Integer b, a" the new name b comes first and must be accepted
    // before a is refused.
    ExpectErrors(failures);
}

TEST(DeclarationErrors, ConstantsAndData) {
    // The form with a colon declares one object and opens no block, which is why an EndData on the
    // next line has nothing to match. An unnamed Constant is refused here because it stands
    // outside a Data block. Unlike the initial value of a global, a Constant that uses an unknown
    // name reports that name, here 'b'.
    const Failure failures[] = {
        {"constant name that is no word", u"Constant + := 1\n",
         "test.qs(1):\n定数名に不正な文字が使用されています。"},
        {"constant without :=", u"Constant a 1\n", "test.qs(1):\n定数値を := で結び付けてください。"},
        {"unnamed constant outside a table", u"Constant := 1\n",
         "test.qs(1):\nData ブロックの外の Constant 文では、定数名を省略できません。"},
        {"constant twice", u"Constant a := 1\nConstant b := 2, a := 3\n",
         "test.qs(2):\n大域定数 'a' は既に定義されています。"},
        {"constant that does not evaluate", u"Constant a := b\n",
         "test.qs(1):\n定数式の中で使用できないシンボル 'b' があります。"},
        {"table name that is no word", u"Data +\n",
         "test.qs(1):\n定数テーブル名に不正な文字が使用されています。"},
        {"table name twice", u"Data t\nEndData\nData t : Integer\n",
         "test.qs(3):\n定数テーブル名 't' は既に定義されています。"},
        {"token other than a colon", u"Data t Integer\n",
         "test.qs(1):\nData 文に不正なトークン 'Integer' が記述されています。"},
        {"data of an unknown type", u"Data t : Size\n", "test.qs(1):\nSize は有効な型名ではありません。"},
        {"table inside a function", u"Function f()\n  Data t\n",
         "test.qs(2):\nData 構文が他の制御ブロックの中に記述されています。"},
        {"EndData without Data", u"EndData\n", "test.qs(1):\nEndData 文が Data 文と対応していません。"},
        {"EndData after a single data object", u"Data t : Integer\nEndData\n",
         "test.qs(2):\nEndData 文が Data 文と対応していません。"},
        {"EndData naming another table", u"Data t\nEndData T\n",
         "test.qs(2):\nEndData 文の定数テーブル名が Data 文と一致していません。"},
        {"table entry that does not evaluate", u"Data t\n  a := (1\nEndData\n",
         "test.qs(2):\n'(' に対応する ')' が見つかりません。"},
    };
    // The table inside a function is left without EndData and EndFunc. That is harmless only while
    // compilation ends at the first error; if it went on, the unclosed blocks could add messages
    // to the expected text.
    ExpectErrors(failures);
}

}  // namespace
