; The whole state of the script kept in a save file and loaded again: the run goes on after
; SaveContext with the values it had when it saved, and the memory File that held the save,
; saved inside the state, comes back closed.

DeclareType File                 ; the system's class, known to the compiler by name

Function main(Array args)
  Array story
  story[0] := "opening"
  Integer step := 1
  File f
  f.CreateMemoryFile()
  Integer saved := f.SaveContext("chapter 1")
  step += 1
  If f.GetLength() == 0
    ; Here after the load below.
    If step != 2 lor story[0] != "opening" lor saved != 0
      Return "the loaded state is the saved one"
    EndIf
    Return 0
  EndIf
  If saved != 0
    Return "SaveContext"
  EndIf

  story[0] := "changed"
  f.Seek(0)
  String heading
  Array nothing
  If f.LoadContextTitle(heading) != 0 lor heading != "chapter 1"
    Return "the heading of a context file"
  EndIf
  If f.LoadObject(nothing) == 0
    Return "a context file holds no value"
  EndIf
  f.LoadContext()
  Return "LoadContext did not resume the saved run"
EndFunc
