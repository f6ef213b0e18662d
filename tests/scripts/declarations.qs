; Declarations: globals with initial values, constants, data tables and data objects, types
; declared before their structure, names resolved at run time or at link time, and an include.

Include "include/counting.qs"

DeclareType Node
ExternDef lateGlobal
DeclareDef linkedGlobal

Variable Integer first := 1, second, third := 3
variable string greeting := "hi"
Real ratio := 0.25
Constant kLimit := 10, kName := "limit"
Constant kDoubleLimit := kLimit * 2

Data table
  first := 10, := 20
  third := 30
EndData

Data counter : Integer

; Uses the type Node before its structure is compiled.
Function Link(Reference previous, Reference next)
  previous.next := next
  Return 0
EndFunc

Structure Node
  Integer value
  Reference next
EndStruct

; Defined after the functions that name them: ExternDef looks the global up by name at run time,
; DeclareDef leaves a reference that the link binds.
Function ReadLate()
  Return lateGlobal
EndFunc

Function ReadLinked()
  Return linkedGlobal
EndFunc

Variable Integer lateGlobal := 41
Variable Integer linkedGlobal := 43

Function main(Array args)
  If first != 1 lor second != 0 lor third != 3
    Return "globals with and without initial values"
  EndIf
  If greeting != "hi" lor ratio != 0.25
    Return "lower-case declarations and a Real global"
  EndIf
  If kLimit != 10 lor kName != "limit" lor kDoubleLimit != 20
    Return "constants"
  EndIf
  If table.first != 10 lor table[1] != 20 lor table.third != 30
    Return "a data table's named and unnamed elements"
  EndIf
  counter := counter + 5
  If counter != 5
    Return "a data object"
  EndIf

  Node a
  Node b
  b.value := 7
  Link(a, b)
  If a.next.value != 7
    Return "a type declared before its structure"
  EndIf
  If ReadLate() != 41
    Return "an ExternDef name"
  EndIf
  If ReadLinked() != 43
    Return "a DeclareDef name"
  EndIf

  If AddToIncluded(5) != 105 lor includedTotal != 105 lor kStartValue != 100
    Return "the included file's declarations"
  EndIf

  ; Locals of the same name in nested blocks.
  Integer shade := 1
  Begin
    Integer shade := 2
    If shade != 2
      Return "a nested local of the same name"
    EndIf
  End
  If shade != 1
    Return "the outer local after the block"
  EndIf
  Return 0
EndFunc
