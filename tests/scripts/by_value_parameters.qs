; By-value parameters are copies: what a callee does to its parameter never reaches the caller,
; whether the caller passed its variable or a value made for the call, and a narrow Integer
; parameter keeps its width whatever it is given.
DeclareType Int8

Function ChangeInteger(Integer n)
  n += 100
  Return n
EndFunc

Function ChangeReal(Real x)
  x *= 2
  Return x
EndFunc

Function ChangeString(String s)
  s += "!"
  Return s
EndFunc

Function ChangeArray(Array a)
  a[0] := 9
  Return a[0]
EndFunc

Function ChangeHash(Hash h)
  h["k"] := 9
  Return h["k"]
EndFunc

Function Narrow(Int8 n)
  Return n
EndFunc

Function main(Array args)
  Integer n := 1
  If ChangeInteger(n) != 101 || n != 1
    Return "an Integer variable"
  EndIf
  If ChangeInteger(n + 1) != 102 || n != 1
    Return "an Integer value"
  EndIf
  Real x := 1.5
  If ChangeReal(x) != 3.0 || x != 1.5
    Return "a Real variable"
  EndIf
  If ChangeReal(x + 1) != 5.0 || x != 1.5
    Return "a Real value"
  EndIf
  String s := "ab"
  If ChangeString(s) != "ab!" || s != "ab"
    Return "a String variable"
  EndIf
  If ChangeString(s + "c") != "abc!" || s != "ab"
    Return "a String value"
  EndIf
  Array a := {1, 2}
  If ChangeArray(a) != 9 || a[0] != 1
    Return "an Array variable"
  EndIf
  Hash h
  h["k"] := 1
  If ChangeHash(h) != 9 || h["k"] != 1
    Return "a Hash variable"
  EndIf
  Int8 expected := 300
  If Narrow(300) != expected || Narrow(n + 299) != expected || Narrow(n) != 1
    Return "an Int8 parameter keeps its width"
  EndIf
  Return 0
EndFunc
