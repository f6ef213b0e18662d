; Directives: conditional lines, compile-time variables and loops, literals, compiled text and
; text macros. They run while the program compiles and leave only the code they select or make.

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

@If 0
  ; Skipped lines are not compiled, even when they are not statements at all.
  !!! @#$%
  @If 1
  Function Level()
  @Else
  Function Level()
  @EndIf
@EndIf

; A compile-time loop makes one function per pass; @< ... > puts a value's text into a line.
@For as n := 1 to 3
Function @<"Times" + String(n)>(Integer x)
  Return x * @<String(n)>
EndFunc
@Next

@Literal "kSquareText" := "value * value"

Function Square(Integer value)
  Return kSquareText
EndFunc

Function main(Array args)
  If Level() != "high"
    Return "@If and @ElseIf choose the first true branch"
  EndIf
  If Times1(7) != 7 lor Times2(7) != 14 lor Times3(7) != 21
    Return "functions made by @For"
  EndIf
  If Square(9) != 81
    Return "a literal"
  EndIf

  ; Compile-time variables: @Let assigns them, @If reads them.
  Integer chosen := 0
@Let kLevel := kLevel + 1
@If kLevel == 3 then kLevel := 30
  chosen := kLevel
  If chosen != 30
    Return "@Let and the one-line @If"
  EndIf

  ; A compile-time loop over an array, with @ExitMacro ending it early.
  Integer sum := 0
@For item | {5, 6, 7, 8}
@If item == 8
@ExitMacro
@EndIf
  sum += @<String(item)>
@Next
  If sum != 18
    Return "@For over an array with @ExitMacro"
  EndIf

  ; @Compile compiles a text made at compile time as a statement.
@Compile "sum := sum * " + String(2)
  If sum != 36
    Return "@Compile"
  EndIf

  ; Predefined names.
  If @linenum != 80 lor @filename != "directives.qs"
    Return "@linenum and @filename"
  EndIf
  Return 0
EndFunc
