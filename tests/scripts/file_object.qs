; The File object from a script: a memory file written and read as text lines and binary data,
; the operators on a File, member results for closed files and missing arguments, and one value
; kept in a save file with its heading.

DeclareType File                 ; the system's class, known to the compiler by name

Function main(Array args)
  File f
  If f.IsEndOfFile() != -1 lor !f != -1
    Return "a closed File is at its end"
  EndIf
  If f.WriteText("lost") != 0 lor f.GetLength() != 0
    Return "a closed File writes nothing"
  EndIf

  f.CreateMemoryFile()
  If f.WriteText("first line") != 12
    Return "WriteText gives the bytes written"
  EndIf
  f.WriteText(42)
  f.WriteText(2.5)
  f.WriteText("added")
  If f.GetPosition() != 28
    Return "lines end with CR LF"
  EndIf

  f.Seek(0)
  String line
  Integer number
  Real fraction
  f.ReadText(line)
  f.ReadText(number)
  f.ReadText(fraction)
  If line != "first line" lor number != 42 lor fraction != 2.5
    Return "lines read back into String, Integer and Real"
  EndIf
  line := f
  If line != "added"
    Return "a String assigned from a File reads a line"
  EndIf
  If f.IsEndOfFile() != -1
    Return "after the last line the File is at its end"
  EndIf

  ; Binary data: an Integer in two bytes, then a seek by assignment and a comparison of the
  ; position.
  f.Seek(0, 2)
  f.Write(258, 2)
  f := 28
  If f != 28
    Return "assignment seeks, comparison reads the position"
  EndIf
  Integer back
  f.Read(back, 2)
  If back != 258
    Return "two bytes read back"
  EndIf

  f.SetCharacterEncoding("UTF-16")
  If f.GetCharacterEncoding() != ""
    Return "utf-16 has no name"
  EndIf
  f.SetCharacterEncoding("nothing known")
  If f.GetCharacterEncoding() != "shift_jis"
    Return "an unknown encoding is shift_jis"
  EndIf

  ; One value and its heading in a save file.
  File save
  save.CreateMemoryFile()
  Array progress
  progress[0] := "chapter 2"
  progress[1] := 1500
  If save.SaveObject(progress, "slot 1") != 0
    Return "SaveObject"
  EndIf
  save.Seek(0)
  String heading
  Array loaded
  If save.LoadContextTitle(heading) != 0 lor heading != "slot 1"
    Return "LoadContextTitle"
  EndIf
  If save.LoadObject(loaded) != 0 lor loaded[0] != "chapter 2" lor loaded[1] != 1500
    Return "LoadObject"
  EndIf
  If save.LoadContext() == 0
    Return "a value file holds no context"
  EndIf
  If save.GetLength() != 0
    Return "LoadContext closes the File"
  EndIf
  Return 0
EndFunc
