; Operations work on copies of their operands, whether an operand is loaded as a value or reached
; through a reference: the variables keep their values, and a copy of a String that was never
; assigned is still a null search text.

Function main(Array args)
  Integer n := 5
  Real x := 1.5
  String s := "ab"
  String never
  String text := "abc"

  If n + 1 != 6 || (n) + 1 != 6 || n != 5
    Return "an Integer operand"
  EndIf
  If -n != -5 || -(n) != -5 || n != 5
    Return "a negated Integer"
  EndIf
  If x * 2 != 3.0 || (x) * 2 != 3.0 || x != 1.5
    Return "a Real operand"
  EndIf
  If s + "c" != "abc" || (s) + "c" != "abc" || s != "ab"
    Return "a String operand"
  EndIf
  If text.Find(never) != 0
    Return "a String never assigned"
  EndIf
  If text.Find(never + "") != 0 || text.Find((never) + "") != 0
    Return "a copy of a String never assigned"
  EndIf
  Return 0
EndFunc
