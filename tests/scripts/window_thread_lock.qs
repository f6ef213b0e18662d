; The Window's lock and script Threads: a Thread takes the lock twice and ends without giving it
; back; as it ends it lets go, so the main script takes the lock at once afterwards.

DeclareType Thread
DeclareType Window

Window screen

Function Worker()
  If screen.Lock() != 0 lor screen.Lock() != 0
    Return "not locked"
  EndIf
  Return "held"
EndFunc

Function main(Array args)
  If screen.CreateDisplay("thread lock", 0, 32, 32) != 0
    Return "the display opens"
  EndIf
  Thread worker
  worker.BeginThread("Worker")
  If worker.GetThreadResult() != "held"
    Return "the worker takes the lock twice"
  EndIf
  If screen.Lock(50) != 0
    Return "the lock of a thread that ended is free"
  EndIf
  If screen.Unlock() != 0 lor screen.Unlock() != 1
    Return "the main script holds it once"
  EndIf
  screen.CloseDisplay()
  Return 0
EndFunc
