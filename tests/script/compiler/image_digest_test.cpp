// The image a fixed, varied program compiles to, byte for byte: the compiler's inner workings
// (scanning, name lookups, table inserts) may change for speed, but never what it writes. The
// digest was taken from the compiler before that work began.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/file/memory_file.h"
#include "script/compiler/compiler.h"
#include "tests/script/runtime/image_test_support.h"
#include "tests/support/fnv1a.h"

namespace {

// Every statement kind, directives, plain, function and pattern macros, text macros, literals
// and an include.
const char16_t kProgram[] =
    uR"qs(; the program whose image is checked
Include "shared.qs"
DeclareType Node
ExternDef lateGlobal
DeclareDef linkedGlobal
Variable Integer first := 1, second, third := 3
variable string greeting := "hi; there"
Real ratio := 0.25
Constant kLimit := 10, kName := "limit"
Constant kDouble := kLimit * 2
Data table
  first := 10, := 20
  third := 30
EndData
Data counter : Integer

@Macro Factorial(n)
@Local result := 1
@For as i := 2 while i <= n
@Let result := result * i
@Next
@ExitMacro result
@EndMacro

@Let @macromode := 1
@Macro accessors "accessors (%t) , (%t)"
Variable @<@arg[1]> @<"stored" + @arg[0]>
Function @<"Get" + @arg[0]>()
  Return @<"stored" + @arg[0]>
EndFunc
@EndMacro
accessors Width, Integer
accessors Title, String

@Macro Twice
  total += total
@EndMacro

@Literal "kSquareText" := "value * value"
Constant kLevel := 2
@If kLevel >= 2
Function Level()
  Return "high"
EndFunc
@ElseIf kLevel == 1
Function Level()
  Return "low"
EndFunc
@Else
@Error "no level"
@EndIf
@For as n := 1 to 3
Function @<"Times" + String(n)>(Integer x)
  Return x * @<String(n)>
EndFunc
@Next

Function Square(Integer value)
  Return kSquareText
EndFunc

Structure Node
  Integer value
  Reference next
  Array items
EndStruct

Function Node::Add(Integer amount)
  this.value += amount
  Return this.value
EndFunc

Function Collatz(Integer n)
  Integer steps := 0
Label again
  If n == 1
    Goto done
  EndIf
  If n mod 2 == 0 Then n := n / 2 Else n := 3 * n + 1
  steps += 1
  Goto again
Label done
  Return steps
EndFunc

Function Loops(Array prices, Integer limit)
  Integer total := 0
  For price | prices[i]
    Continue If price < 0
    total += price
  Next
  For k := 10 To 0 Step -2
    Break If k < limit
    total := total + k
  Next
  While total > 1000
    total := total / 2
  EndWhile
  Repeat
    total -= 1
    Begin
      Integer inner := total
      Break If inner == 3
    End
  Until total < 5
  Twice
  Return LEAVE Square(total)
EndFunc

Function Risky(String item)
  Try
    If item == "tea"
      Return 400
    ElseIf item == ""
      Return 0
    Else
      Throw("no price for " + item, 7)
    EndIf
  Catch(String why, Integer code)
    Return -code
  EndTry
EndFunc

Function ReadLate()
  Return lateGlobal + linkedGlobal
EndFunc

Variable Integer lateGlobal := 41
Variable Integer linkedGlobal := 43

Function main(Array args)
  Node node
  node.Add(Factorial(5))
  Array list := {1, 2.5, "three", {4}}
  String text := "Welcome to " + kName + \
      ", " + greeting
  Integer mixed := (first + second * third - 4) / 2 * 4 and 255 or 16 xor 3
  Integer truth := 6 > 3 land 3 > 6 lor lnot 0
  Return Loops(list, SetShared(Level() == "high")) + Collatz(27) + Risky("cake") + \
      Times3(GetWidth()) + table[1] + counter + mixed + truth
EndFunc
)qs";

// The include reaches the compiler as narrow bytes through a file object, while the main program
// is a UTF-16 stream. The CRLF line ends are written as escapes, so they stay the same whatever
// line ends this source file has. main calls SetShared, so the program depends on this text.
const char kIncluded[] =
    "Variable Integer shared := 100\r\n"
    "Function SetShared(Integer value)\r\n"
    "  shared := value\r\n"
    "  Return shared\r\n"
    "EndFunc\r\n";

// Opens every include on the fixed text above and keeps every error as "line: message".
class FixtureCompiler : public VQSCompiler {
public:
    // Returning nullptr tells the compiler to go on, so one run collects every error instead of
    // stopping at the first. It also means that a null result from Compile does not prove the
    // source had no errors.
    TZKError ReportError(const char* message, const char* fileName, std::int32_t line) override {
        // The base class still handles the error first; only its return value is dropped.
        VQSCompiler::ReportError(message, fileName, line);
        // The file name is left out, so an error in the include looks like one at the same line of
        // the main program.
        errors.push_back(std::to_string(line) + ": " + message);
        return nullptr;
    }
    // The name is ignored and each Include gets the same text. A second Include in the program
    // would therefore define SetShared twice.
    TZKFileObject* OpenIncludeFile(const char* /*name*/) override {
        // The new object passes to the caller as a raw pointer; nothing in this class keeps or
        // deletes it.
        auto* file = new VMemoryFile;
        // strlen leaves the closing zero out of the file's contents. The array is static, so the
        // bytes outlive the file object.
        file->Open(kIncluded, static_cast<std::uint32_t>(std::strlen(kIncluded)));
        return file;
    }

    // Filled through ReportError in the order of the reports.
    std::vector<std::string> errors;
};

// The order matters: Initialize ties the compiler to the image, Compile reads the source, and the
// image is written out only after Finish.
TEST(ImageDigest, AVariedProgramCompilesToTheSameBytes) {
    VQSExecutionImage image;
    FixtureCompiler compiler;
    compiler.Initialize(&image, "digest.qs");
    VQSSourceStream source(kProgram);
    ASSERT_EQ(compiler.Compile(&source, "digest.qs"), nullptr);
    ASSERT_EQ(compiler.Finish(), nullptr);
    // This is the real check for a clean compile, as ReportError above hides errors from the two
    // results before it. On failure it prints the messages.
    ASSERT_EQ(compiler.errors, std::vector<std::string>{});
    const std::string bytes = image_test::WriteImage(image);
    // Stops here if nothing was written, before the size and digest are compared.
    ASSERT_FALSE(bytes.empty());
    // Checked beside the digest because it tells more: a different size means code or data was
    // added or lost, while an equal size with a new digest means bytes changed in place.
    EXPECT_EQ(bytes.size(), 4048u);
    // The digest covers every byte in order but cannot say where a difference lies. A change to
    // the program text that alters its code needs both numbers taken again.
    EXPECT_EQ(Fnv1a(bytes), 13687676968454217253u);
}

}  // namespace
