; If, ElseIf, Else and EndIf, in the block form and on one line; each branch has locals of its own.

Function Classify(Integer n)
  String kind
  If n < 0
    kind := "negative"
  ElseIf n == 0
    kind := "zero"
  ElseIf n < 10
    String small := "small"
    kind := small
  Else
    Integer digits := 0
    Integer rest := n
    While rest > 0
      digits += 1
      rest := rest / 10
    EndWhile
    kind := String(digits) + " digits"
  EndIf
  Return kind
EndFunc

Function Sign(Integer n)
  Integer sign := 0
  If n > 0 Then sign := 1 Else sign := -1
  If n == 0 Then sign := 0
  Return sign
EndFunc

Function main(Array args)
  If Classify(-4) != "negative"
    Return "the first branch"
  EndIf
  If Classify(0) != "zero"
    Return "an ElseIf branch"
  EndIf
  If Classify(7) != "small"
    Return "a later ElseIf branch with a local"
  EndIf
  If Classify(12345) != "5 digits"
    Return "the Else branch with a loop"
  EndIf

  If Sign(5) != 1 lor Sign(-5) != -1 lor Sign(0) != 0
    Return "one-line If with Then and Else"
  EndIf

  ; A branch's locals hide outer names only inside the branch.
  Integer value := 1
  If value == 1
    Integer value := 2
    If value != 2
      Return "a branch's own variable"
    EndIf
  ElseIf value == 2
    Return "the ElseIf saw the branch's variable"
  EndIf
  If value != 1
    Return "the outer variable after the branch"
  EndIf

  ; Truth: a non-zero Integer and a non-empty String are true.
  Integer hits := 0
  If -1 Then hits += 1
  If 0 Then hits += 100
  If "text" Then hits += 1
  If "" Then hits += 100
  if hits == 2 then hits := 0 else hits := 99
  If hits != 0
    Return "truth of Integers and Strings"
  EndIf

  ; Conditions with calls and logical operators.
  Array list := {3, 1, 2}
  If list.GetLength() == 3 land list[0] > list[1]
    hits := 1
  EndIf
  If hits != 1
    Return "a condition with a member call"
  EndIf
  Return 0
EndFunc
