; Break and Continue leave the frames of every block they jump out of, so that the variables
; declared before and after the loop are still the ones their names denote.

Function FirstSquareAbove(Integer limit)
  Integer found := -1
  For i := 1 To 100
    Integer square := i * i
    If square > limit
      Integer answer := i
      found := answer
      Break
    EndIf
  Next
  Integer after := 7
  Return found * after
EndFunc

Function SumOfOdd(Integer last)
  Integer sum := 0
  Integer i := 0
  While i < last
    i += 1
    Integer copy := i
    If copy mod 2 == 0
      String note := "even"
      Continue
    EndIf
    sum += copy
  EndWhile
  Return sum
EndFunc

Function main(Array args)
  Integer before := 11
  If FirstSquareAbove(50) != 56
    Return "Break out of an If branch with locals inside a For"
  EndIf
  If SumOfOdd(9) != 25
    Return "Continue out of an If branch with locals inside a While"
  EndIf

  ; Break out of nested loops and blocks ends only the innermost loop.
  Integer pairs := 0
  For a := 1 To 4
    Integer outer := a
    For b := 1 To 4
      Integer inner := b
      Begin
        Integer deep := outer + inner
        If deep > 5
          Integer spare := deep
          Break
        EndIf
      End
      pairs += 1
    Next
    If outer != a
      Return "the outer loop's local after the inner Break"
    EndIf
  Next
  If pairs != 10
    Return "Break from a Begin block in an inner For"
  EndIf

  ; Conditional forms.
  Integer kept := 0
  For n := 1 To 10
    Integer value := n * 3
    Continue If value mod 2 == 1
    Break If value > 20
    kept += value
  Next
  If kept != 36
    Return "Break If and Continue If"
  EndIf

  ; Continue in Repeat goes on with the body, not with the Until test.
  Integer tries := 0
  Integer skipped := 0
  Repeat
    tries += 1
    If tries < 3
      skipped += 1
      Continue
    EndIf
  Until 1
  If tries != 3 lor skipped != 2
    Return "Continue in Repeat"
  EndIf

  ; Break out of a Try block inside a loop leaves its try frame too.
  Integer rounds := 0
  While 1
    rounds += 1
    Try
      Integer guarded := rounds
      Break If guarded == 3
    Catch(String message)
      Return "no exception was thrown"
    EndTry
  EndWhile
  Integer afterLoop := 5
  If rounds != 3 lor afterLoop != 5 lor before != 11
    Return "Break out of a Try block"
  EndIf

  ; An exception after such a loop still finds its own handler, not a stale try frame.
  String caught
  Try
    Throw("after the loops")
  Catch(String message)
    caught := message
  EndTry
  If caught != "after the loops"
    Return "try frames after Break"
  EndIf
  Return 0
EndFunc
