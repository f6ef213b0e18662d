// The code and the function table entries of functions, member functions and structures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/script/compiler/expression_test_support.h"
#include "tests/script/compiler/function_test_support.h"
#include "tests/support/script_harness.h"

namespace {

using expression_test::Code;
using function_test::FunctionCode;

// Each row is compiled into an image of its own. FunctionCode cuts out the bytes from the
// function's entry up to the next entry or initialiser, and these must equal the bytes the row
// writes by hand. An Enter is written as the byte 4, the name, the parameter count, then a type
// and a name for each parameter.
TEST(FunctionCode, EntriesAndEnterInstructions) {
    struct Case {
        const char* what;
        const char16_t* source;  // after "DeclareType Point"
        // The full name as the function table spells it: Type::member for a member function,
        // Type::Type for a constructor.
        const char16_t* function;
        // Runs only after the compile, on a Code made over the image that the compile filled.
        std::function<void(Code&)> expected;
    };
    const Case cases[] = {
        {"no parameters; running off the end returns the Integer 0", u"Function f()\nEndFunc\n", u"f",
         [](Code& c) { c.Byte(4).String(u"f").Int32(0).LoadInteger(0).Byte(9).Byte(0); }},
        {"value and structure parameters", u"Function f(Integer a, Point p)\nEndFunc f\n", u"f",
         [](Code& c) {
             // An Integer parameter is the type byte 4 and its name. A structure has the type byte
             // 0, and the structure's name follows as a constant string before the parameter's own
             // name.
             c.Byte(4).String(u"f").Int32(2).Byte(4).String(u"a").Byte(0).ConstString(u"Point").String(u"p");
             c.LoadInteger(0).Byte(9).Byte(0);
         }},
        {"a member function takes this first",
         u"Function Point::move(Real dx, String s)\nEndFunc Point::move\n", u"Point::move",
         [](Code& c) {
             // Two declared parameters give a count of 3, because this is added in front. It has
             // type 1, the same as the Reference parameter in the overload row.
             c.Byte(4).String(u"Point::move").Int32(3).Byte(1).String(u"this").Byte(5).String(u"dx");
             c.Byte(6).String(u"s").LoadInteger(0).Byte(9).Byte(0);
         }},
        {"a member function of a value type in any case", u"Function integer::twice()\nEndFunc\n",
         u"integer::twice",
         [](Code& c) {
             // The type is matched in any case, but the name stays as it was written:
             // integer::twice, not Integer::twice.
             c.Byte(4)
                 .String(u"integer::twice")
                 .Int32(1)
                 .Byte(1)
                 .String(u"this")
                 .LoadInteger(0)
                 .Byte(9)
                 .Byte(0);
         }},
        {"an operator overload", u"Function Point::@Move(Reference source)\n  Return 0\nEndFunc\n",
         u"Point::@Move",
         [](Code& c) {
             c.Byte(4).String(u"Point::@Move").Int32(2).Byte(1).String(u"this").Byte(1).String(u"source");
             // The first return comes from the source's Return 0, the second from EndFunc, which
             // appends its own even directly after a Return.
             c.LoadInteger(0).Byte(9).Byte(0).LoadInteger(0).Byte(9).Byte(0);
         }},
        {"a structure's constructor returns no value", u"Structure Size\nEndStruct Size\n", u"Size::Size",
         [](Code& c) {
             // The count is 1 for this alone. The last byte, the return mode, is 1 here where an
             // ordinary function has 0.
             c.Byte(4).String(u"Size::Size").Int32(1).Byte(1).String(u"this").LoadInteger(0).Byte(9).Byte(1);
         }},
        {"a declared type gets its constructor", u"Structure Point\nEndStruct\n", u"Point::Point",
         [](Code& c) {
             // The DeclareType in front of each source only announces Point, so defining the
             // structure afterwards is no duplicate.
             c.Byte(4)
                 .String(u"Point::Point")
                 .Int32(1)
                 .Byte(1)
                 .String(u"this")
                 .LoadInteger(0)
                 .Byte(9)
                 .Byte(1);
         }},
        {"derived from a structure: a parent object named inline", u"Structure Size : Point\nEndStruct\n",
         u"Size::Size",
         [](Code& c) {
             c.Byte(4).String(u"Size::Size").Int32(1).Byte(1).String(u"this");
             // The parent is created as a member called parent of the object under construction.
             // Its type name is written with String here, where the structure parameter above uses
             // ConstString.
             c.Byte(0).Byte(2).Byte(0).String(u"Point").String(u"parent");
             c.LoadInteger(0).Byte(9).Byte(1);
         }},
        {"derived from a value type", u"Structure Counter : integer\nEndStruct\n", u"Counter::Counter",
         [](Code& c) {
             c.Byte(4).String(u"Counter::Counter").Int32(1).Byte(1).String(u"this");
             // A value type needs no type name: the byte 4 for Integer is followed directly by the
             // member's name.
             c.Byte(0).Byte(2).Byte(4).String(u"parent").LoadInteger(0).Byte(9).Byte(1);
         }},
        {"constructor code compiles into the constructor",
         u"Structure Size\n  Integer w\n  this.w := 4\nEndStruct\n", u"Size::Size",
         [](Code& c) {
             c.Byte(4).String(u"Size::Size").Int32(1).Byte(1).String(u"this");
             c.Byte(0).Byte(2).Byte(4).String(u"w");
             // The member must exist before the constructor's own statement stores 4 in it. The 2
             // given to LoadName matches the second byte of the member's creation: both refer to
             // the object behind this.
             c.LoadName(2, u"w").LoadInteger(4).Store().Byte(1);
             c.LoadInteger(0).Byte(9).Byte(1);
         }},
    };
    for (const Case& test : cases) {
        VQSExecutionImage image;
        const script_harness::Compilation compiled =
            script_harness::Compile(&image, std::u16string(u"DeclareType Point\n") + test.source);
        // A failed compile ends the whole test, while a mismatch in the bytes below lets the
        // remaining rows run.
        ASSERT_EQ(compiled.error, "") << test.what;
        Code expected(&image);
        test.expected(expected);
        EXPECT_EQ(FunctionCode(image, test.function), expected.GetBytes()) << test.what;
    }
}

// Every entry of the function table points at the Enter that names it; code outside any
// definition goes to the initialiser, which comes last.
TEST(FunctionCode, TheFunctionTableMatchesTheCode) {
    // The two assignments to total stand on either side of the Box definitions, so the initialiser
    // has to gather them in source order while the functions' code stays apart.
    VQSExecutionImage image;
    const script_harness::Compilation compiled = script_harness::Compile(&image,
                                                                         u"Variable Integer total\n"
                                                                         u"total := 5\n"
                                                                         u"Structure Box\n"
                                                                         u"  Integer size := 2\n"
                                                                         u"EndStruct\n"
                                                                         u"Function Box::grow(Integer by)\n"
                                                                         u"  this.size := this.size + by\n"
                                                                         u"EndFunc\n"
                                                                         u"total := total + 1\n"
                                                                         u"Function main(Array args)\n"
                                                                         u"  Return total\n"
                                                                         u"EndFunc\n");
    ASSERT_EQ(compiled.error, "");
    std::vector<std::string> names;
    // Starts below zero so that a first entry at address 0 still counts as greater.
    std::int32_t previous = -1;
    for (std::int32_t i = 0; i < image.GetFunctions().GetCount(); ++i) {
        const VQSTagEntry* entry = image.GetFunctions().GetAt(i);
        const std::int32_t address = *static_cast<VQSAddressCell*>(entry->GetValue())->GetAddress();
        names.push_back(script_harness::Narrow(entry->GetTag().GetText()));
        Code enter(&image);
        // Only the opcode and the name are rebuilt, without the parameter count, so the same check
        // fits every entry.
        enter.Byte(4).String(entry->GetTag().GetText());
        // Must hold before the slice below is taken, which would otherwise read past the end of
        // the code.
        ASSERT_LE(address + enter.GetBytes().size(), image.GetCodeSize());
        EXPECT_EQ(std::vector<std::uint8_t>(image.GetCode() + address,
                                            image.GetCode() + address + enter.GetBytes().size()),
                  enter.GetBytes())
            << names.back();
        EXPECT_GT(address, previous) << names.back();
        previous = address;
    }
    // Box::Box is listed although the source has no Function for it: the Structure block produces
    // it. The initialiser is absent, as it has a list of its own.
    EXPECT_EQ(names, (std::vector<std::string>{"Box::Box", "Box::grow", "main"}));
    ASSERT_EQ(image.GetInitializers().GetCount(), 1);
    const std::int32_t initializer = GetListNumber(image.GetInitializers(), 0);
    // After the loop previous holds the highest function address, so this puts the initialiser
    // behind all functions.
    EXPECT_GT(initializer, previous);
    Code code(&image);
    code.Byte(4).String(u"@Initialize").Int32(0);
    code.LoadSlot(3, 0).LoadInteger(5).Store().Byte(1);
    // The global total is loaded twice, first as the target of the store and then as the left
    // operand of the addition.
    code.LoadSlot(3, 0).LoadSlot(3, 0).LoadInteger(1).Binary(0).Store().Byte(1);
    // Unlike a function, the initialiser loads no Integer 0 before its return.
    code.Byte(9).Byte(1);
    // The range runs to the end of the code, so anything emitted after the return would fail the
    // comparison.
    EXPECT_EQ(std::vector<std::uint8_t>(image.GetCode() + initializer, image.GetCode() + image.GetCodeSize()),
              code.GetBytes());
}

}  // namespace
