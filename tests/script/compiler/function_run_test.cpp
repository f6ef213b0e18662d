// Whole programs that use what declarations and definitions build: structures with constructors,
// members and parents, member functions and overloads, globals and data, constants, and functions
// calling functions.
#include <gtest/gtest.h>

#include "tests/script/compiler/directive_test_support.h"

namespace {

using directive_test::ExpectResults;
using directive_test::Main;
using directive_test::Program;

// Each program gives the body of main, the definitions it uses and the Integer that main must
// return. The sums give each part its own decimal place where they can, so a wrong result tells
// which part failed.
TEST(FunctionRun, StructuresAndMemberFunctions) {
    // The first row gives 3 * 100 + 6, since y is set from x after x has its 3. The derived one
    // gives 3 * 100 + 5 * 10 + 2: get runs on the parent, while x.b finds the parent's member
    // directly through the derived object. In the overload row b := a calls @Move, so b.x becomes
    // 30 and the sum is 33; a plain copy would give 6.
    const Program programs[] = {
        {"members with constant values and constructor code",
         Main(u"  Point p\n  Return p.x * 100 + p.y\n",
              u"Structure Point\n  Integer x := 3\n  Integer y\n  this.y := this.x * 2\nEndStruct\n"),
         306},
        {"a member function reaches its object through this",
         Main(u"  Counter c\n  c.add(4)\n  c.add(5)\n  Return c.total()\n",
              u"Structure Counter\n  Integer sum := 1\nEndStruct\n"
              u"Function Counter::add(Integer n)\n  this.sum := this.sum + n\nEndFunc\n"
              u"Function Counter::total()\n  Return this.sum * 10\nEndFunc\n"),
         100},
        {"a member function declared before its structure",
         Main(u"  Box b\n  Integer v := b.get()\n  Return v\n",
              u"DeclareType Box\nFunction Box::get()\n  Return this.v\nEndFunc\n"
              u"Structure Box\n  Integer v := 8\nEndStruct\n"),
         8},
        {"a derived structure holds its parent's members",
         Main(u"  Derived x\n  Return x.parent.get() * 100 + x.d * 10 + x.b\n",
              u"Structure Base\n  Integer b := 2\nEndStruct\n"
              u"Function Base::get()\n  Return this.b + 1\nEndFunc\n"
              u"Structure Derived : Base\n  Integer d := 5\nEndStruct\n"),
         352},
        {"a structure derived from Integer",
         Main(u"  Counted c\n  c.parent := 41\n  Return c.parent + 1\n",
              u"Structure Counted : Integer\nEndStruct\n"),
         42},
        {"an assignment overload",
         Main(u"  Vec a\n  Vec b\n  a.x := 3\n  b := a\n  Return b.x + a.x\n",
              u"Structure Vec\n  Integer x\nEndStruct\n"
              u"Function Vec::@Move(Reference source)\n  this.x := source.x * 10\n  Return 0\nEndFunc\n"),
         33},
        {"a structure as a member, passed by reference",
         Main(u"  Pair p\n  Return area(p.size)\n",
              u"Structure Size\n  Integer w := 6\n  Integer h := 7\nEndStruct\n"
              u"Structure Pair\n  Size size\nEndStruct\n"
              u"Function area(Reference s)\n  Return s.w * s.h\nEndFunc\n"),
         42},
    };
    ExpectResults(programs);
}

// These rows depend on the initialiser having run before main, as the values of the globals and
// data are set outside any function.
TEST(FunctionRun, GlobalsDataAndConstants) {
    // The first row gives 10 * 100 + 2 * 10 + 3, with counter at 5 + 2 + 3 after both calls. The
    // table adds 10 + 20 + 30 and its length 3; its unnamed third entry can be reached only by
    // number, and numbers start at 0. In the last row 200 is 0xC8 and 72 is 0x48, its low seven
    // bits, not the -56 of a wrapped signed byte.
    const Program programs[] = {
        {"globals keep their values across functions",
         Main(u"  bump(2)\n  bump(3)\n  Return counter * 100 + name.GetLength() * 10 + list.GetLength()\n",
              u"Variable Integer counter := 5\nVariable String name := \"ab\"\nArray list := {1, 2, 3}\n"
              u"Function bump(Integer n)\n  counter := counter + n\nEndFunc\n"),
         1023},
        {"statements outside functions initialise globals before main",
         Main(u"  Return base\n", u"Variable Integer base := 20\nbase := base * 2\nbase := base + 1\n"), 41},
        {"a data object is set by the initialiser",
         Main(u"  Return limit\n", u"Data limit : Integer\nlimit := 7\n"), 7},
        {"a data table by name and by number",
         Main(u"  Return table.first + table.second + table[2] + table.GetLength()\n",
              u"Data table\n  first := 10\n  second := 20, := 30\nEndData table\n"),
         63},
        {"constants fold into the code",
         Main(u"  Return SCALE * 10 + OFFSET\n", u"Constant SCALE := 3, OFFSET := 4\n"), 34},
        {"a declared width", Main(u"  Int8 small := 200\n  Return small\n", u"DeclareType Int8\n"), 72},
    };
    ExpectResults(programs);
}

// Besides the results, these rows check that every call has parameters of its own: fact still
// needs its n after the inner call has returned.
TEST(FunctionRun, FunctionsCallingFunctions) {
    // twice(5) is 10 and add(7) is 7, because the missing b counts as 0, so the first row gives
    // 1007. mix adds 2000, 100 from the Real, 30 for three characters and 2 for the array's
    // length. In the jump row a result of 50 would mean that the assignment after the Goto was not
    // skipped.
    const Program programs[] = {
        {"arguments and a missing argument's default",
         Main(u"  Return twice(5) * 100 + add(7)\n",
              u"Function add(Integer a, Integer b)\n  Return a + b\nEndFunc\n"
              u"Function twice(Integer x)\n  Return add(x, x)\nEndFunc\n"),
         1007},
        {"recursion",
         Main(u"  Return fact(5)\n",
              u"Function fact(Integer n)\n  If n <= 1\n    Return 1\n  EndIf\n"
              u"  Return n * fact(n - 1)\nEndFunc\n"),
         120},
        {"a function that runs off its end returns 0",
         Main(u"  Return nothing() + 1\n", u"Function nothing()\nEndFunc\n"), 1},
        {"parameters of every value type",
         Main(u"  Return mix(2, 0.5, \"abc\", {1, 2})\n",
              u"Function mix(Integer i, Real r, String s, Array a)\n"
              u"  Return i * 1000 + Integer(r * 200) + s.GetLength() * 10 + a.GetLength()\nEndFunc\n"),
         2132},
        {"a forward jump to a label is bound at the function's end",
         Main(u"  Integer n := 1\n  Goto skip\n  n := 50\nLabel skip\n  Return n\n"), 1},
    };
    ExpectResults(programs);
}

}  // namespace
