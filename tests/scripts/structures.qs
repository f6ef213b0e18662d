; Structures: members with initial values, constructor code, member functions that reach their
; object through this, a derived structure with its parent, operator overloads, and structures
; as members and as arguments.

Structure Point
  Integer x := 1
  Integer y := 2
  ; Lines other than declarations run in the constructor of every new Point.
  this.x := this.x * 10
EndStruct Point

Function Point::Sum()
  Return this.x + this.y
EndFunc Point::Sum

Function Point::Move(Integer dx, Integer dy)
  this.x += dx
  this.y += dy
  Return this.Sum()
EndFunc

Structure Point3 : Point
  Integer z := 3
EndStruct

Function Point3::Sum()
  Return this.parent.Sum() + this.z
EndFunc

Structure Segment
  Point from
  Point to
  String label := "segment"
EndStruct

; A structure goes to a function by reference: a parameter of the structure's own type would
; receive a new, empty object.
Function Span(Reference s)
  Return s.to.x - s.from.x
EndFunc

; Money adds and compares by its cents: the structure's operators call these functions.
Structure Money
  Integer cents
EndStruct

Function Money::@Operate(Integer code, Reference other)
  If code == 0
    this.cents += other.cents
    Return 0
  EndIf
  Return "Money only adds"
EndFunc

; The comparison codes 0 and 1 ask for != and ==.
Function Money::@Compare(Reference answer, Integer code, Reference other)
  If code == 0
    answer := this.cents != other.cents
  ElseIf code == 1
    answer := this.cents == other.cents
  Else
    Return "Money only compares for equality"
  EndIf
  Return 0
EndFunc

Function main(Array args)
  Point p
  If p.x != 10 lor p.y != 2
    Return "the constructor's initial values and code"
  EndIf
  If p.Sum() != 12
    Return "a member function"
  EndIf
  If p.Move(5, 1) != 18 lor p.x != 15
    Return "a member function that changes its object"
  EndIf
  Point other
  If other.x != 10
    Return "every object is constructed anew"
  EndIf

  Point3 q
  If q.parent.x != 10 lor q.z != 3
    Return "the parent of a derived structure"
  EndIf
  If q.Sum() != 15
    Return "a derived structure's own member function"
  EndIf

  Segment s
  s.to.x := 35
  If Span(s) != 25 lor s.label != "segment"
    Return "structures as members and as parameters"
  EndIf

  Money a
  Money b
  a.cents := 150
  b.cents := 275
  a += b
  If a.cents != 425
    Return "an operator overload"
  EndIf
  b.cents := 425
  If a != b lor not (a == b)
    Return "a comparison overload"
  EndIf
  String refused
  Try
    a -= b
  Catch(Integer code, String message)
    refused := message
  EndTry
  If refused != "Money only adds"
    Return "an overload's refusal"
  EndIf
  Return 0
EndFunc
