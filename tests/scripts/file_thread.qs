; Only the main script saves and loads the whole state: on a script Thread SaveContext and
; LoadContext are refused with 1, and LoadContext has closed the File all the same.

DeclareType File                 ; the system's classes, known to the compiler by name
DeclareType Thread

Function Worker()
  File f
  f.CreateMemoryFile()
  Integer saved := f.SaveContext()
  f.WriteText("not a save file")
  f.Seek(0)
  Integer loaded := f.LoadContext()
  Return String(saved) + " " + String(loaded) + " " + String(f.GetLength())
EndFunc

Function main(Array args)
  Thread worker
  worker.BeginThread("Worker")
  String result := worker.GetThreadResult()
  If result != "1 1 0"
    Return "a script thread is refused: " + result
  EndIf
  Return 0
EndFunc
