; A member call meets objects of different structure types, or built-in values of different
; types, at the same place in the code and calls each one's own member function, whether the
; object is reached directly or through a Reference parameter, and unqualified calls in a member
; function find the members of this.

Structure Apple
  Integer weight
EndStruct

Structure Pear
  Integer weight
EndStruct

Function Apple::Kind()
  Return 1
EndFunc

Function Pear::Kind()
  Return 2
EndFunc

Function Apple::Code()
  Return Kind() * 10 + Kind()
EndFunc

Function Pear::Code()
  Return Kind() * 10 + Kind()
EndFunc

Function KindOf(Reference fruit)
  Return fruit.Kind()
EndFunc

Function AbsOf(Reference value)
  Return value.Abs()
EndFunc

Function main(Array args)
  Apple apple
  Pear pear
  Integer negative := -5
  Real fraction := -2.5
  For i := 1 To 3
    If KindOf(apple) != 1 || KindOf(pear) != 2 || KindOf(apple) != 1
      Return "one call site, two structure types"
    EndIf
    If apple.Kind() != 1 || pear.Kind() != 2
      Return "objects reached directly"
    EndIf
    If apple.Code() != 11 || pear.Code() != 22
      Return "unqualified calls on this"
    EndIf
    If AbsOf(negative) != 5 || AbsOf(fraction) != 2.5 || AbsOf(negative) != 5
      Return "one call site, an Integer and a Real"
    EndIf
  Next
  Return 0
EndFunc
