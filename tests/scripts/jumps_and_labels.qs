; Return with and without a value and as a tail call, Begin ... End namespaces, Goto to labels
; before and after it, and public labels that are entries of their own.

Function Nothing()
  Return
EndFunc

Function FallsOffTheEnd()
  Integer unused := 5
EndFunc

; A tail call leaves the caller's frame before the callee runs, so the depth costs nothing.
Function CountDown(Integer n, Integer steps)
  If n == 0
    Return steps
  EndIf
  Return LEAVE CountDown(n - 1, steps + 1)
EndFunc

Function Collatz(Integer n)
  Integer steps := 0
Label again
  If n == 1
    Goto done
  EndIf
  For i := 1 To 1
    Integer half := n / 2
    If n mod 2 == 0
      Integer even := half
      n := even
      steps += 1
      Goto again
    EndIf
  Next
  n := 3 * n + 1
  steps += 1
  Goto again
Label done
  Return steps
EndFunc

; The labels after the first are entries of their own, named label@function: a caller who
; enters there gets the parameters and the function's own locals with their initial values.
Function Greeting(String name)
  String greeting := "Hello"
  String punctuation := "!"
  Goto plain
Label Public polite
  greeting := "Good evening"
Label Private plain
  Return greeting + ", " + name + punctuation
EndFunc

Function main(Array args)
  If Nothing() != 0
    Return "Return without a value gives 0"
  EndIf
  If FallsOffTheEnd() != 0
    Return "a function that ends without Return gives 0"
  EndIf
  If CountDown(100000, 0) != 100000
    Return "Return LEAVE"
  EndIf
  If Collatz(6) != 8 lor Collatz(1) != 0
    Return "Goto out of nested blocks and back"
  EndIf
  If Greeting("Ann") != "Hello, Ann!"
    Return "a Goto over a public label"
  EndIf
  If polite@Greeting("Bob") != "Good evening, Bob!"
    Return "entering at a public label"
  EndIf

  ; Begin opens a namespace of its own; its variables end with it.
  Integer outer := 1
  Begin
    Integer outer := 2
    Begin "named"
      Integer inner := outer + 1
      If inner != 3
        Return "nested Begin blocks"
      EndIf
    End
  End
  If outer != 1
    Return "the variable after End"
  EndIf
  Return 0
EndFunc
