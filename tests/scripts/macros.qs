; Macros: macro functions computed while compiling, pattern macros that rewrite statements, a
; macro that expands to several functions, and the epilogue that runs when compiling ends.

; A macro function: only directives in its body; its value is what @ExitMacro gives.
@Macro Factorial(n)
@Local result := 1
@For as i := 2 while i <= n
@Let result := result * i
@Next
@ExitMacro result
@EndMacro

; A pattern macro: "accessors Name, Type" expands to a global and two functions.
@Let @macromode := 1
@Macro accessors "accessors (%t) , (%t)"
Variable @<@arg[1]> @<"stored" + @arg[0]>
Function @<"Get" + @arg[0]>()
  Return @<"stored" + @arg[0]>
EndFunc
Function @<"Set" + @arg[0]>(@<@arg[1]> value)
  @<"stored" + @arg[0]> := value
  Return value
EndFunc
@EndMacro

accessors Width, Integer
accessors Title, String

; A pattern macro that lets the statement go on: it counts the assertions it sees. Pattern
; macros are tried in the order of their names, so this one comes before "assert"; the leading
; blank of the pattern passes the indentation.
Constant kAssertions := 0
@Macro CountAssertions " assert (%x)"
@Let kAssertions := kAssertions + 1
@ExitMacro 1
@EndMacro

; Every "assert condition, message" becomes a check that returns the message.
@Macro assert " assert (%x) , (%x)"
If not (@<@arg[0]>)
  Return @<@arg[1]>
EndIf
@EndMacro

; A macro can be removed and defined anew.
@Macro Version()
@ExitMacro 1
@EndMacro
@UndefMacro Version
@Macro Version()
@ExitMacro 2
@EndMacro

; The epilogue is expanded when the compilation finishes, after every other line.
Variable Integer epilogueRan := 0
@Macro @epilogue
epilogueRan := 1
@EndMacro

Function main(Array args)
  assert Factorial(5) == 120, "a macro function"
  assert SetWidth(640) == 640, "a setter made by a macro"
  assert GetWidth() == 640, "a getter made by a macro"
  SetTitle("macros")
  assert GetTitle() == "macros", "accessors of a second type"
  assert kAssertions == 5, "a pattern macro that lets the statement go on"
  assert Version() == 2, "a macro defined again after @UndefMacro"
  assert epilogueRan == 1, "the epilogue"
  Return 0
EndFunc
