; The script Window: a display opened (headless in the tests) with its size, a size no display may
; have refused, a sprite showing a picture in the window, a command queued and taken, the lock taken
; twice and given back, and the display closed. Given the argument "wait", the script waits for the command
; ID_DONE from outside instead of queuing it itself, so that a test can look at the frame meanwhile.

DeclareType File
DeclareType Resource
DeclareType Sprite
DeclareType Window

Structure WndSpriteCmd
  String strID
  String strFullID
  Integer nNotification
  Integer nParameter
EndStruct

Structure Rect
  Integer left
  Integer top
  Integer right
  Integer bottom
EndStruct

Window screen

; Appends the integers, each in the given number of bytes, little-endian.
Function Put(Reference f, Array values, Integer size)
  For i := 0 To values.GetLength() - 1
    f.Write(values[i], size)
  Next
EndFunc

; A 2 x 2 Windows bitmap of 24 bits per pixel, its rows bottom-up and padded to 8 bytes: blue and
; green, then red and white.
Function WriteBitmap(Reference f)
  f.Write(19778, 2)                       ; "BM"
  Put(f, {70, 0, 54, 40, 2, 2}, 4)
  Put(f, {1, 24}, 2)
  Put(f, {0, 16, 0, 0, 0, 0}, 4)
  Put(f, {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0}, 1)
EndFunc

Function main(Array args)
  If screen.CreateDisplay("window scene", 0, 48, 32) != 0
    Return "the display opens"
  EndIf
  If screen.CreateDisplay("too wide", 0, 20000, 32) != 1
    Return "a side beyond 16384 is refused"
  EndIf
  Reference size := screen.GetDisplaySize()
  If size.GetType() != "Size" lor size["w"] != 48 lor size["h"] != 32
    Return "GetDisplaySize gives the display's size"
  EndIf

  ; A 2 x 2 picture at (10, 5) on the black window: red and white above, blue and green below.
  File file
  file.CreateMemoryFile()
  WriteBitmap(file)
  file.Seek(0)
  Resource picture
  Sprite block
  If picture.LoadImage(file) != 0 lor block.AttachImage(picture) != 0
    Return "the picture is shown by the sprite"
  EndIf
  block.MovePosition(10, 5)
  block.SetVisible(-1)
  screen.AddSprite(0, block)
  Reference place := block.GetRectangle()
  If place["left"] != 10 lor place["top"] != 5
    Return "the sprite lies at (10, 5)"
  EndIf
  screen.UpdateWindow()

  screen.EnableCommandQueue()
  If args.GetLength() == 0
    screen.QueueCommand("ID_DONE", 1, 2)
  EndIf
  WndSpriteCmd command
  If screen.GetCommand(command, -1) != 0 lor command.strID != "ID_DONE"
    Return "the command comes back"
  EndIf

  If screen.Lock(50) != 0 lor screen.Lock() != 0
    Return "the lock is taken, and again by the same thread"
  EndIf
  If screen.Unlock() != 0 lor screen.Unlock() != 0 lor screen.Unlock() != 1
    Return "each lock is given back once, and no more"
  EndIf

  screen.DetachSprite(block)
  screen.CloseDisplay()
  If screen.GetDisplaySize()["w"] != 0 lor screen.GetOptionalFuncFlag() != 0
    Return "a closed display has no size"
  EndIf
  Return 0
EndFunc
