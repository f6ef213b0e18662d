; Exceptions: values thrown by Throw, failures of members and instructions caught with the
; Integer 2147483648 and their message, handlers in callers, nesting and rethrowing.

; The callee's frames are gone when the handler runs: it throws copies of its variables
; (String(why)), not the variables themselves.
Function Fail(String why)
  Integer depth := 1
  Begin
    Integer deeper := 2
    Throw(String(why), depth + deeper)
  End
  Return "not reached"
EndFunc

Function Divide(Integer a, Integer b)
  If b == 0
    Throw("division by zero", Integer(a))
  EndIf
  Return a / b
EndFunc

Function SafeDivide(Integer a, Integer b)
  Try
    Return Divide(a, b)
  Catch(String message, Integer dividend)
    Return -dividend
  EndTry
EndFunc

Function main(Array args)
  ; Thrown values arrive as the handler's parameters, in order.
  Integer code
  String text
  Try
    Integer unused := 1
    Throw(42, "answer")
    code := -1
  Catch(Integer value, String message)
    code := value
    text := message
  EndTry
  If code != 42 lor text != "answer"
    Return "values of Throw"
  EndIf

  ; Parameters without a thrown value keep their defaults; extra values are dropped.
  Try
    Throw()
  Catch(Integer missing, String absent)
    If missing != 0 lor absent != ""
      Return "a Throw without values"
    EndIf
  EndTry
  Try
    Throw(1, 2, 3)
  Catch(Integer first)
    If first != 1
      Return "a Throw with more values than parameters"
    EndIf
  EndTry

  ; A handler in the caller takes an exception thrown in a callee, whose frames are gone.
  Integer size := 0
  Try
    Fail("inner")
  Catch(String why, Integer sum)
    size := sum
    text := why
  EndTry
  If size != 3 lor text != "inner"
    Return "exception from a callee"
  EndIf
  If SafeDivide(12, 4) != 3 lor SafeDivide(5, 0) != -5
    Return "a function with its own handler"
  EndIf

  ; A failing member raises the Integer 2147483648 and the message.
  Array numbers := {1, 2}
  Try
    numbers.Merge(5)
  Catch(Integer failure, String message)
    code := failure
    text := message
  EndTry
  If code != 2147483648
    Return "the code of a failing member"
  EndIf
  If text != "Array::Merge の呼び出し\n引数が指定されていません。"
    Return "the message of a failing member"
  EndIf
  Try
    String word := "abc"
    word.Shout()
  Catch(Integer failure, String message)
    text := message
  EndTry
  If text != "String::Shout 関数が見つかりません。"
    Return "the message of a missing member"
  EndIf

  ; Nested handlers: the innermost takes the exception; a handler may throw on.
  String trail
  Try
    Try
      Throw("first")
    Catch(String message)
      trail := trail + "inner:" + message + " "
      Throw("second")
    EndTry
    trail := trail + "not here"
  Catch(String message)
    trail := trail + "outer:" + message
  EndTry
  If trail != "inner:first outer:second"
    Return "nested and rethrown exceptions"
  EndIf

  ; A protected block that throws nothing passes over its handler.
  trail := ""
  Try
    trail := "quiet"
  Catch(String message)
    trail := "handled"
  EndTry
  If trail != "quiet"
    Return "a Try without exception"
  EndIf

  ; Exceptions inside loops leave the loop's frames but the loop goes on.
  Integer failures := 0
  For i := 1 To 5
    Integer local := i
    Try
      If local mod 2 == 0
        Throw(local)
      EndIf
    Catch(Integer even)
      failures += even
    EndTry
  Next
  If failures != 6
    Return "exceptions inside a loop"
  EndIf
  Return 0
EndFunc
