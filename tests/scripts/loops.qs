; Loops that run zero, one and many times: While, Repeat ... Until and the forms of For.

; The numbers visited by a For with the given bounds and step, joined by blanks.
Function Visit(Integer first, Integer last, Integer stride)
  String seen
  For i := first To last Step stride
    seen := seen + String(i) + " "
  Next
  Return seen
EndFunc

Function CountWhile(Integer limit)
  Integer n := 0
  While n < limit
    n += 1
  EndWhile
  Return n
EndFunc

Function CountRepeat(Integer limit)
  Integer n := 0
  Repeat
    n += 1
  Until n >= limit
  Return n
EndFunc

Function main(Array args)
  ; While tests before each pass, Repeat after it.
  If CountWhile(0) != 0
    Return "While that never runs"
  EndIf
  If CountWhile(1) != 1
    Return "While that runs once"
  EndIf
  If CountWhile(50) != 50
    Return "While that runs many times"
  EndIf
  If CountRepeat(0) != 1
    Return "Repeat runs its body at least once"
  EndIf
  If CountRepeat(7) != 7
    Return "Repeat that runs many times"
  EndIf

  ; To with the default step: every value up to and including the limit.
  Integer total := 0
  For i := 1 To 3
    total += i
  Next
  If total != 6
    Return "For 1 To 3"
  EndIf
  Integer passes := 0
  For i := 4 To 3
    passes += 1
  Next
  If passes != 0
    Return "For 4 To 3 runs no pass"
  EndIf
  For i := 5 To 5
    passes += 1
  Next
  If passes != 1
    Return "For 5 To 5 runs one pass"
  EndIf

  ; With an explicit step the body runs first and the loop ends on reaching the limit exactly.
  If Visit(0, 4, 2) != "0 2 4 "
    Return "For with Step 2"
  EndIf
  If Visit(3, 3, 1) != "3 "
    Return "For with Step whose start is its limit"
  EndIf
  If Visit(10, 0, -5) != "10 5 0 "
    Return "For with a negative Step"
  EndIf

  ; While, Until and By clauses.
  String powers
  For p := 1 While p < 100 By p *= 3
    powers := powers + String(p) + " "
  Next
  If powers != "1 3 9 27 81 "
    Return "For with While and By"
  EndIf
  Integer last := 0
  For q := 0 Until q * q > 50
    last := q
  Next
  If last != 7
    Return "For with Until"
  EndIf
  passes := 0
  For r := 0 While r < 0
    passes += 1
  Next
  If passes != 0
    Return "For whose While is false at once"
  EndIf

  ; For alone loops until a Break.
  Integer spins := 0
  For
    spins += 1
    Break If spins == 4
  Next
  If spins != 4
    Return "For without clauses"
  EndIf

  ; The array form: the reference designates each element in turn, so assigning to it
  ; changes the array.
  Array list := {1, 2, 3, 4}
  Integer sum := 0
  For x | list[k]
    sum += x * k
  Next
  If sum != 20
    Return "For over an array"
  EndIf
  For x | list[k]
    x := x * 10
  Next
  If list[0] != 10 lor list[3] != 40
    Return "assigning through the array reference"
  EndIf
  sum := 0
  For x | list[k] From 1 To 2
    sum += x
  Next
  If sum != 50
    Return "For over an array From 1 To 2"
  EndIf
  Array empty
  passes := 0
  For item | empty[n]
    passes += 1
  Next
  If passes != 0
    Return "For over an empty array"
  EndIf

  ; Loops nest, each with a counter of its own.
  Integer cells := 0
  For row := 1 To 3
    For column := 1 To row
      cells += 1
    Next
  Next
  If cells != 6
    Return "nested For"
  EndIf
  Return 0
EndFunc
