// What declarations record and emit: globals with their values and no code, locals and members
// with New and the stores of their initial values, data objects and tables, and the link-time
// names of the initialiser image.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "script/runtime/values/qs_global.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_structure.h"
#include "tests/script/compiler/directive_test_support.h"
#include "tests/script/compiler/expression_test_support.h"
#include "tests/script/compiler/function_test_support.h"
#include "tests/support/script_harness.h"

namespace {

using expression_test::Code;
using function_test::FunctionCode;

// Lists the names in the order of the image's own table, which the test on link-time names relies
// on.
std::vector<std::string> UnresolvedNames(const VQSExecutionImage& image) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < image.GetUnresolvedCount(); ++i) {
        VWideString name;
        names.push_back(script_harness::Narrow(image.GetUnresolvedName(name, i).GetText()));
    }
    return names;
}

// name = type : value, for every variable of the space in order.
std::vector<std::string> Describe(VQSGlobal& space) {
    // An element without a name gets an empty left side, as in " = Array", so named and unnamed
    // elements can be compared in one list.
    std::vector<std::string> lines;
    for (std::int32_t i = 0; i < space.GetCount(); ++i) {
        const VWideString* name = space.GetNames().GetTag(i);
        lines.push_back(script_harness::Narrow(name != nullptr ? name->GetText() : u"") + " = " +
                        script_harness::DescribeValue(space.GetElementAt(i)));
    }
    return lines;
}

TEST(DeclarationCode, GlobalsKeepTheirConstantValuesAndEmitNoCode) {
    VQSExecutionImage image;
    const script_harness::Compilation compiled =
        script_harness::Compile(&image,
                                u"DeclareType Point\n"
                                u"Variable Integer a := 1, b, c := 2\n"
                                u"variable real r := 1.5\n"
                                u"String s := \"x\" + \"y\", t\n"
                                u"Array list := {1, 2}\n"
                                u"Hash h\n"
                                u"Reference ref\n"
                                u"Point p\n");
    ASSERT_EQ(compiled.error, "");
    // Variables without an initial value show the zero value of their type: 0 for an Integer and
    // an empty text for a String. "x" + "y" is joined at compile time. Point is only declared,
    // never defined, and p is still recorded under that type name.
    EXPECT_EQ(Describe(image.GetDeclaredGlobals()),
              (std::vector<std::string>{"a = Integer 1", "b = Integer 0", "c = Integer 2",
                                        "r = Real 1.500000", "s = String \"xy\"", "t = String \"\"",
                                        "list = Array", "h = Hash", "ref = Reference", "p = Point"}));
    // The whole code is the initialiser's Enter and Return: declarations emit nothing.
    EXPECT_EQ(image.GetCodeSize(), 5u + 4u + 2u * 11u + 2u);
    // Declaring a type without defining it leaves no name to be linked.
    EXPECT_EQ(image.GetUnresolvedCount(), 0);
}

// A failing declarator keeps what the statement declared before it, and a global whose initial
// value is no constant is declared with its type's zero value.
TEST(DeclarationCode, AFailureKeepsTheGlobalsDeclaredBeforeIt) {
    VQSExecutionImage image;
    // Compiling goes on after a fault, so both faulty lines are seen in one run.
    const std::vector<std::string> errors = directive_test::CompileCollecting(
        u"Integer a\n"
        u"Integer b := 4, a, c\n"
        u"Integer x := y + 1, z\n",
        &image);
    EXPECT_EQ(errors, (std::vector<std::string>{"2: 大域変数 'a' は既に定義されています。",
                                                "3: 大域変数の初期値には定数式を指定してください。"}));
    EXPECT_EQ(Describe(image.GetDeclaredGlobals()),
              (std::vector<std::string>{"a = Integer 0", "b = Integer 4", "x = Integer 0"}));
}

TEST(DeclarationCode, LocalsAreMadeWithNewAndStoreTheirInitialValues) {
    struct Case {
        // Names the case in a failure message; it has no part in the comparison.
        const char* what;
        const char16_t* lines;  // inside "Function f(Integer n)"
        // Appends the code expected for the lines alone. The test adds the function's Enter before
        // it and its Return after it.
        std::function<void(Code&)> expected;
    };
    // New is written as 0, then 1 for a local, then the type's tag: 2 Array, 4 Integer, 5 Real, 6
    // String. The tag 0 stands for a structure type and is followed by the type's name. A store
    // needs no load of its target first, since New has just made it.
    const Case cases[] = {
        {"no initial value", u"Array list\n", [](Code& c) { c.Byte(0).Byte(1).Byte(2).String(u"list"); }},
        {"constant Integer: the 64-bit immediate", u"Integer x := 5\n",
         [](Code& c) { c.Byte(0).Byte(1).Byte(4).String(u"x").LoadInteger64(5).Store(); }},
        {"constant Real", u"Real y := 2.5\n",
         [](Code& c) { c.Byte(0).Byte(1).Byte(5).String(u"y").LoadReal(2.5).Store(); }},
        {"constant String", u"String s := 'ab'\n",
         [](Code& c) { c.Byte(0).Byte(1).Byte(6).String(u"s").LoadString(u"ab").Store(); }},
        {"an expression is compiled after New", u"Integer z := n + 1\n",
         [](Code& c) {
             // The parameter n is local number 0, so n + 1 loads slot 0, then 1, and adds them.
             // The name z comes first because New runs before its initial value is worked out.
             c.Byte(0).Byte(1).Byte(4).String(u"z").LoadSlot(1, 0).LoadInteger(1).Binary(0).Store();
         }},
        {"an Array is never a constant inside a function", u"Array a := {7}\n",
         [](Code& c) {
             // The Array is built while the script runs: an empty one is loaded, 7 is added to it
             // with the same operation as "+", and the result is stored.
             c.Byte(0).Byte(1).Byte(2).String(u"a").LoadEmpty(2).LoadInteger(7).Binary(0).Store();
         }},
        {"a structure type names its type", u"Point p\n",
         [](Code& c) { c.Byte(0).Byte(1).Byte(0).ConstString(u"Point").String(u"p"); }},
        {"several declarators in order", u"Integer i := 1, j\n",
         [](Code& c) {
             // The first variable is made and filled before the second is made.
             c.Byte(0).Byte(1).Byte(4).String(u"i").LoadInteger64(1).Store();
             c.Byte(0).Byte(1).Byte(4).String(u"j");
         }},
        {"a later declarator sees an earlier one", u"Integer i := 1, k := i\n",
         [](Code& c) {
             // Numbering goes on after the parameter: n is 0 and i is 1, so k takes its value from
             // slot 1. The value of i is loaded, although it was set from a constant just before.
             c.Byte(0).Byte(1).Byte(4).String(u"i").LoadInteger64(1).Store();
             c.Byte(0).Byte(1).Byte(4).String(u"k").LoadSlot(1, 1).Store();
         }},
    };
    for (const Case& test : cases) {
        VQSExecutionImage image;
        // Point is declared in each source, though only one case uses it. The declaration emits no
        // code and so does not disturb the others.
        const std::u16string source =
            std::u16string(u"DeclareType Point\nFunction f(Integer n)\n") + test.lines + u"EndFunc\n";
        const script_harness::Compilation compiled = script_harness::Compile(&image, source);
        ASSERT_EQ(compiled.error, "") << test.what;
        Code expected(&image);
        // Enter carries the function's name, the number of parameters, and then the type tag and
        // name of each: here one Integer called n.
        expected.Byte(4).String(u"f").Int32(1).Byte(4).String(u"n");
        test.expected(expected);
        // A function that reaches its end without a Return gives back 0, so this code closes the
        // expected bytes of each case.
        expected.LoadInteger(0).Byte(9).Byte(0);
        EXPECT_EQ(FunctionCode(image, u"f"), expected.GetBytes()) << test.what;
    }
}

TEST(DeclarationCode, TheFirstLocalOfALazyBlockOpensItsFrame) {
    VQSExecutionImage image;
    const script_harness::Compilation compiled = script_harness::Compile(&image,
                                                                         u"Function f()\n"
                                                                         u"  If 1\n"
                                                                         u"    Integer a\n"
                                                                         u"    Integer b\n"
                                                                         u"  EndIf\n"
                                                                         u"EndFunc\n");
    ASSERT_EQ(compiled.error, "");
    Code expected(&image);
    expected.Byte(4).String(u"f").Int32(0);
    // The jump taken when the condition fails must pass over the whole frame: 9 bytes for an Enter
    // with an empty name (1 + 4 + 4), 9 for each New (3 + 4 + 2), and 1 for the closing byte, 28
    // in all.
    expected.LoadInteger(1).Byte(7).Byte(0).Int32(9 + 9 + 9 + 1);
    // The frame is opened once, in front of the first local; b is made in the same frame without
    // another Enter.
    expected.Byte(4).String(u"").Int32(0);
    expected.Byte(0).Byte(1).Byte(4).String(u"a");
    expected.Byte(0).Byte(1).Byte(4).String(u"b");
    // Closes the frame inside the part that the jump skips. Placed after the jump's target, it
    // would also run when the frame was never opened.
    expected.Byte(5);
    expected.LoadInteger(0).Byte(9).Byte(0);
    EXPECT_EQ(FunctionCode(image, u"f"), expected.GetBytes());
}

TEST(DeclarationCode, MembersAreMadeThroughThisWithTheirConstantValues) {
    VQSExecutionImage image;
    const script_harness::Compilation compiled = script_harness::Compile(&image,
                                                                         u"DeclareType Other\n"
                                                                         u"Structure Point\n"
                                                                         u"  Integer x := 3, y\n"
                                                                         u"  String name := \"pt\"\n"
                                                                         u"  Other o\n"
                                                                         u"EndStruct\n");
    ASSERT_EQ(compiled.error, "");
    Code expected(&image);
    // The members are made in a function named after the structure, which takes one parameter,
    // "this", of the type with tag 1, a Reference.
    expected.Byte(4).String(u"Point::Point").Int32(1).Byte(1).String(u"this");
    expected.Byte(0).Byte(2).Byte(4).String(u"x");
    // Unlike a local, a member is loaded again by its name before the store. A member without an
    // initial value, such as y, gets only its New.
    expected.LoadName(2, u"x").LoadInteger64(3).Store().Byte(1);
    expected.Byte(0).Byte(2).Byte(4).String(u"y");
    expected.Byte(0).Byte(2).Byte(6).String(u"name");
    expected.LoadName(2, u"name").LoadString(u"pt").Store().Byte(1);
    // Other is merely declared, so its name is written into the code for use when the member is
    // made.
    expected.Byte(0).Byte(2).Byte(0).ConstString(u"Other").String(u"o");
    // Ends with the form of Return that gives no value, 9 and 1, where the functions above end
    // with 9 and 0.
    expected.LoadInteger(0).Byte(9).Byte(1);
    EXPECT_EQ(FunctionCode(image, u"Point::Point"), expected.GetBytes());
}

TEST(DeclarationCode, DataObjectsAndTablesLiveInTheTargetImage) {
    VQSExecutionImage image;
    // Elements of a data block are separated by commas or line ends and may lack a name, with or
    // without the word Constant. The closing EndData may repeat the block's name or leave it out.
    const script_harness::Compilation compiled = script_harness::Compile(&image,
                                                                         u"Data limit : Integer\n"
                                                                         u"Data colors\n"
                                                                         u"  red := 1, green := 'g'\n"
                                                                         u"  := 2.5\n"
                                                                         u"  Constant := {1}\n"
                                                                         u"EndData colors\n"
                                                                         u"Data empty\n"
                                                                         u"EndData\n");
    ASSERT_EQ(compiled.error, "");
    VQSGlobal& data = image.GetDataObjects();
    // A data object declared with a type holds that type's zero value, while a block is kept as a
    // Global with elements of its own.
    EXPECT_EQ(Describe(data),
              (std::vector<std::string>{"limit = Integer 0", "colors = Global", "empty = Global"}));
    VQSGlobal* colors = VQSGlobalCast(data.GetElementAt(1));
    ASSERT_NE(colors, nullptr);
    // The two elements without names keep their places in the order of the source.
    EXPECT_EQ(Describe(*colors), (std::vector<std::string>{"red = Integer 1", "green = String \"g\"",
                                                           " = Real 2.500000", " = Array"}));
    EXPECT_EQ(VQSGlobalCast(data.GetElementAt(2))->GetCount(), 0);
}

TEST(DeclarationCode, ExternalAndLinkTimeNamesAreRecordedWhereTheyAreLookedUp) {
    VQSExecutionImage image;
    script_harness::TestCompiler compiler;
    compiler.Initialize(&image, "test.qs");
    // The source also covers the odd forms: a DeclareDef with no names at all, keywords written in
    // another case, and names declared after the function that uses the others.
    const std::u16string source =
        u"DeclareDef shared, other\n"
        u"declaredef DATA table\n"
        u"DeclareDef\n"
        u"ExternDef runtimeName\n"
        u"Function f()\n"
        u"  Return shared + table + runtimeName\n"
        u"EndFunc\n"
        u"DeclareDef late,";  // a comma may end the list at the end of the source
    VQSSourceStream stream(source.c_str());
    ASSERT_EQ(compiler.Compile(&stream, "test.qs"), nullptr);
    ASSERT_EQ(compiler.Finish(), nullptr);
    EXPECT_TRUE(compiler.GetWarnings().empty());
    // Nothing in this image defines the declared names, so all four are still listed after
    // linking. That is no error here: the call answers null.
    ASSERT_EQ(image.ResolveLinks(), nullptr);
    // Global names first, then data names, each in name order.
    EXPECT_EQ(UnresolvedNames(image), (std::vector<std::string>{"late", "other", "shared", "table"}));
    Code expected(&image);
    expected.Byte(4).String(u"f").Int32(0);
    // The names from DeclareDef are loaded by slot, from the globals for "shared" and from the
    // data objects for "table". The name from ExternDef is loaded by its text while the script
    // runs and is therefore missing from the list above.
    expected.LoadSlot(3, 0).LoadSlot(4, 0).Binary(0).LoadName(3, u"runtimeName").Binary(0).Byte(9).Byte(0);
    // The closing "return 0" is emitted even behind an explicit Return.
    expected.LoadInteger(0).Byte(9).Byte(0);
    EXPECT_EQ(FunctionCode(image, u"f"), expected.GetBytes());
}

TEST(DeclarationCode, TheSameNameInANestedBlockIsAnotherLocal) {
    const script_harness::RunResult run = script_harness::RunSource(
        u"Function main(Array args)\n"
        u"  Integer x := 1\n"
        u"  Begin\n"
        u"    Integer x := 10\n"
        u"    x := x + 5\n"
        u"  End\n"
        u"  Return x\n"
        u"EndFunc\n");
    // The inner x ends at 15. If the block had reused the outer variable, the function would give
    // 15 and not 1.
    EXPECT_TRUE(run.IsInteger(1)) << run.Describe();
}

TEST(DeclarationCode, AnEqualsSignWarnsAndStillAssigns) {
    const script_harness::RunResult run = script_harness::RunSource(
        u"Variable Integer g = 4\n"
        u"Constant c = 30\n"
        u"Function main(Array args)\n"
        u"  Integer x = 200\n"
        u"  Return g + c + x\n"
        u"EndFunc\n");
    // The values 4, 30 and 200 fill different decimal places, so a wrong sum shows which
    // assignment was lost.
    EXPECT_TRUE(run.IsInteger(234)) << run.Describe();
    // Each declaration warns once, in the order of the lines. The constant has a message of its
    // own, while global and local variables share one.
    EXPECT_EQ(run.warnings,
              (std::vector<std::string>{
                  "test.qs(1):\n変数の初期値の指定に = が用いられています。:= を使ってください（推奨）。",
                  "test.qs(2):\n定数値の定義に = が使われています。:= を使用してください（推奨）。",
                  "test.qs(4):\n変数の初期値の指定に = が用いられています。:= を使ってください（推奨）。"}));
}

}  // namespace
