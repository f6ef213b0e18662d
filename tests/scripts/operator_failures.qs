; Failures inside a structure's operator reach a Try around the operation as run-time errors: a
; value thrown that the operator does not catch, and an operator that recurses until the machine
; stack runs low. The handler runs and the program goes on after it.

Structure Thrower
  Integer n
EndStruct

Function Thrower::@Operate(Integer code, Reference other)
  Throw("from the operator")
  Return 0
EndFunc

Structure Deep
  Integer n
EndStruct

Function Deep::@Operate(Integer code, Reference other)
  Deep inner
  inner.n := this.n + 1
  inner += other
  Return 0
EndFunc

; An operator's own Try takes what is thrown inside it.
Structure Careful
  Integer n
EndStruct

Function Careful::@Operate(Integer code, Reference other)
  Try
    Throw("kept inside")
  Catch(String message)
    this.n := 7
  EndTry
  Return 0
EndFunc

Function main(Array args)
  Thrower a
  Thrower b
  Integer code := 0
  String text
  Try
    a += b
  Catch(Integer caught, String message)
    code := caught
    text := message
  EndTry
  If code != 2147483648 lor text != "処理されない例外が投げられました。"
    Return "a value thrown in an operator: " + String(code) + " " + text
  EndIf

  Deep c
  Deep d
  text := ""
  Try
    c += d
  Catch(Integer caught, String message)
    text := message
  EndTry
  If text != "関数呼び出しの入れ子が深すぎて、実行スタックが足りません。"
    Return "an operator recursing without end: " + text
  EndIf

  Careful e
  Careful f
  e += f
  If e.n != 7
    Return "an operator's own handler"
  EndIf
  Return 0
EndFunc
