; The short tour of the language in README.md: every piece of code shown there is here, and main
; checks what the tour says about it.

; A comment runs from ";" to the end of the line.
Constant kShop := "Qurello tea shop"          ; a value fixed when the program is compiled
Variable Integer visits := 0                  ; a global, here with its first value

Function Welcome(String guest)
  String text := "Welcome to the " + kShop    ; declare and assign with :=
  text += ", " + guest + "; enjoy!"           ; a ";" inside quotes is text
  visits += 1
  Return text
EndFunc

; The block form takes any statements, Return among them.
Function Size(Integer grams)
  If grams < 100
    Return "small"
  ElseIf grams < 500
    Return "medium"
  Else
    Return "large"
  EndIf
EndFunc

; The one-line form: Then and Else each take an expression, such as an assignment or a call.
Function Sign(Integer n)
  Integer sign := 0
  If n > 0 Then sign := 1 Else sign := -1
  If n == 0 Then sign := 0
  Return sign
EndFunc

Function Total(Array prices)
  Integer total := 0
  For price | prices[i]                       ; price stands for prices[i]; i counts from 0
    total += price
  Next
  Return total
EndFunc

Function Digits(Integer n)
  Integer count := 1
  While n >= 10
    n := n / 10
    count += 1
  EndWhile
  Return count
EndFunc

DeclareType Basket                            ; a type of our own, known before its Structure

Function Basket::Add(String item, Integer price)
  this.items.Insert(this.items.GetLength(), item)
  this.total += price
  Return this.total
EndFunc

Structure Basket
  Array items
  Integer total
EndStruct

Function PriceOf(String item)
  If item == "tea"
    Return 400
  EndIf
  Throw("no price for " + item)               ; sends its values to the nearest Catch
EndFunc

Function Share(Integer total, Integer people)
  Return total / people                       ; fails when people is 0
EndFunc

Function SafeShare(Integer total, Integer people)
  Try
    Return Share(total, people)
  Catch(Integer code, String message)         ; a run-time error: 2147483648 and its message
    Return -1
  EndTry
EndFunc

Function main(Array args)
  If Welcome("Ann") != "Welcome to the Qurello tea shop, Ann; enjoy!" lor visits != 1
    Return "comments, a constant, a global and assignments"
  EndIf
  If Size(50) != "small" lor Size(100) != "medium" lor Size(500) != "large"
    Return "the block form of If"
  EndIf
  If Sign(7) != 1 lor Sign(-7) != -1 lor Sign(0) != 0
    Return "the one-line form of If"
  EndIf

  ; Keywords and the built-in type names are read without regard to case.
  integer quiet := 3
  if quiet == 3 then quiet := 4
  If quiet != 4
    Return "lower-case keywords"
  EndIf

  ; Truth and the two families of operators.
  Integer yes := 2 > 1                        ; a comparison gives -1 (true) or 0 (false)
  Integer both := 6 and 3                     ; and, or, xor, not: bitwise, 2 here
  Integer truth := 6 > 3 land 3 > 6           ; land, lor, lnot: true or false, 0 here
  If yes != -1 lor both != 2 lor truth != 0
    Return "truth and operators"
  EndIf

  Array prices := {120, 250, 400}
  If Total(prices) != 770 lor Total({}) != 0
    Return "a For over an array"
  EndIf
  If Digits(7) != 1 lor Digits(12345) != 5
    Return "a While loop"
  EndIf

  Basket basket
  basket.Add("green tea", 400)
  basket.Add("cups", 250)
  If basket.total != 650 lor basket.items.GetLength() != 2 lor basket.items[1] != "cups"
    Return "a structure declared before its member functions"
  EndIf

  String refused
  Try
    PriceOf("tea")
    PriceOf("cake")
    refused := "nothing"
  Catch(String why)
    refused := why
  EndTry
  If refused != "no price for cake"
    Return "a value thrown to the caller's Catch"
  EndIf
  If SafeShare(12, 4) != 3 lor SafeShare(12, 0) != -1
    Return "a run-time error caught in the caller"
  EndIf

  ; The values that a Catch receives for a failing member function.
  Integer code
  String message
  Try
    prices.Merge(5)
  Catch(Integer failure, String text)
    code := failure
    message := text
  EndTry
  If code != 2147483648 lor message != "Array::Merge の呼び出し\n引数が指定されていません。"
    Return "the values of a run-time error"
  EndIf
  Return 0
EndFunc
