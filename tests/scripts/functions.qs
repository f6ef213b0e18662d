; Functions: parameters and their defaults, references to the caller's variables, recursion,
; and functions that call each other before they are defined.

Function Describe(String name, Integer count, String unit)
  If unit == ""
    unit := "item"
  EndIf
  Return name + ": " + String(count) + " " + unit
EndFunc

Function Swap(Reference a, Reference b)
  Integer kept := a
  a := b
  b := kept
EndFunc

Function Fibonacci(Integer n)
  If n < 2
    Return n
  EndIf
  Return Fibonacci(n - 1) + Fibonacci(n - 2)
EndFunc

Function IsEven(Integer n)
  If n == 0
    Return 1
  EndIf
  Return IsOdd(n - 1)
EndFunc

Function IsOdd(Integer n)
  If n == 0
    Return 0
  EndIf
  Return IsEven(n - 1)
EndFunc

Function Total(Array values)
  Integer sum := 0
  For v | values[i]
    sum += v
  Next
  Return sum
EndFunc

Function main(Array args)
  If Describe("apples", 3, "boxes") != "apples: 3 boxes"
    Return "all arguments given"
  EndIf
  If Describe("pears", 2) != "pears: 2 item"
    Return "a missing argument keeps its parameter's default"
  EndIf
  If Describe("plums") != "plums: 0 item"
    Return "two missing arguments"
  EndIf

  Integer left := 1
  Integer right := 2
  Swap(left, right)
  If left != 2 lor right != 1
    Return "Reference parameters reach the caller's variables"
  EndIf

  If Fibonacci(15) != 610
    Return "recursion"
  EndIf
  If IsEven(10) != 1 lor IsOdd(7) != 1 lor IsEven(3) != 0
    Return "functions calling each other"
  EndIf
  If Total({1, 2, 3, 4}) != 10 lor Total({}) != 0
    Return "an Array parameter"
  EndIf
  If args.GetLength() != 0
    Return "main's argument array"
  EndIf
  Return 0
EndFunc
