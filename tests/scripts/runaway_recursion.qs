; Recursion without end: entering a function deeper than the nesting limit (100000 calls without
; a configuration) is a run-time error that a Try catches, in the caller that holds it, like any
; other; the stack is whole again afterwards.

Variable Integer deepest := 0

Function Down(Integer n)
  deepest := n
  Integer next := Down(n + 1)
  Return next
EndFunc

; Two functions that call each other count every call.
Function Ping(Integer n)
  deepest := n
  Return Pong(n + 1)
EndFunc

Function Pong(Integer n)
  deepest := n
  Return Ping(n + 1)
EndFunc

; Blocks inside a function do not count as calls.
Function InBlocks(Integer n)
  deepest := n
  If n > 0
    For i := 0 To 0
      Begin
        Integer next := InBlocks(n + 1)
      End
    Next
  EndIf
  Return 0
EndFunc

Function Count(Integer n)
  If n == 0
    Return 0
  EndIf
  Return Count(n - 1) + 1
EndFunc

; main itself is the first call: the deepest function entered is number 100000.
Function main(Array args)
  Integer code := 0
  String text
  Try
    Down(2)
  Catch(Integer caught, String message)
    code := caught
    text := message
  EndTry
  If code != 2147483648
    Return "the error was not caught as a run-time error"
  EndIf
  If text != "関数 'Down' の呼び出しで、関数呼び出しの深さが上限の 100000 を超えました。"
    Return "message: " + text
  EndIf
  If deepest != 100000
    Return "deepest call " + String(deepest)
  EndIf

  deepest := 0
  text := ""
  Try
    Ping(2)
  Catch(Integer caught, String message)
    text := message
  EndTry
  If text != "関数 'Pong' の呼び出しで、関数呼び出しの深さが上限の 100000 を超えました。" lor deepest != 100000
    Return "mutual recursion: " + text + " at " + String(deepest)
  EndIf

  deepest := 0
  text := ""
  Try
    InBlocks(2)
  Catch(Integer caught, String message)
    text := message
  EndTry
  If text == "" lor deepest != 100000
    Return "recursion inside blocks ended at " + String(deepest)
  EndIf

  ; The stack is whole again: a deep recursion that ends runs as before.
  If Count(50000) != 50000
    Return "a deep recursion after the error"
  EndIf
  Return 0
EndFunc
