; The MessageSprite from a script: a message surface, text with tags counted and completed, the
; cursor, a clipped page that stops where it is full, styles from a skin held in a memory File,
; and what the members answer to wrong arguments.

DeclareType File
DeclareType ResourceManager
DeclareType MessageSprite

Structure Rect
  Integer left := 0
  Integer top := 0
  Integer right := 0
  Integer bottom := 0
EndStruct

Constant DESCRIPTION := "<skin><declare_style><style id=\"talk\"><font size=\"24\"/><arrange line_height=\"30\"/><shadow x=\"2\" y=\"2\"/></style></declare_style></skin>"

; Appends the integers, each in the given number of bytes, little-endian.
Function Put(Reference f, Array values, Integer size)
  For i := 0 To values.GetLength() - 1
    f.Write(values[i], size)
  Next
EndFunc

; The eight letters of a record's name, then its 64-bit length.
Function PutRecordHead(Reference f, Array name, Integer length)
  Put(f, name, 1)
  Put(f, {length, 0}, 4)
EndFunc

; A skin archive of one entry, system.inf, holding the description.
Function PutSkinArchive(Reference f)
  File text
  text.CreateMemoryFile()
  text.WriteText(DESCRIPTION)
  Integer textBytes := text.GetLength()
  Array infName := {115, 121, 115, 116, 101, 109, 46, 105, 110, 102}
  Integer directoryBytes := 4 + 40 + 11
  Integer infOffset := 16 + directoryBytes
  Put(f, {86, 111, 115, 107, 117, 26, 0, 0, 0, 4, 0, 2, 0, 0, 0, 0}, 1)
  Put(f, {74, 86, 75, 79, 80, 45, 65, 114, 99, 104, 105, 118, 101, 32, 102, 105, 108, 101}, 1)
  For i := 1 To 22
    f.Write(0, 1)
  Next
  Put(f, {infOffset + 16 + textBytes, 0}, 4)
  PutRecordHead(f, {68, 105, 114, 69, 110, 116, 114, 121}, directoryBytes)   ; "DirEntry"
  f.Write(1, 4)
  Put(f, {textBytes, 0, 0, 0, infOffset, 0, 0, 0, 0, 11}, 4)
  Put(f, infName, 1)
  f.Write(0, 1)
  PutRecordHead(f, {102, 105, 108, 101, 100, 97, 116, 97}, textBytes)       ; "filedata"
  f.WriteText(DESCRIPTION)
EndFunc

Function main(Array args)
  MessageSprite m
  If m.CreateMessage(640, 480) != 0
    Return "the surface is made"
  EndIf
  ; Two backslashes show one: five characters read, four shown.
  If m.OutputMessage("ab\\\\c") != 5 lor m.GetCharacterCount() != 4
    Return "a text with an escaped backslash"
  EndIf
  If m.IsMessagePending() != -1
    Return "new characters wait for the window's tick"
  EndIf
  If m.FlushMessage() != 0 lor m.IsMessagePending() != 0
    Return "flushing completes the characters"
  EndIf
  Reference cursor := m.GetCursorPos()
  If cursor.GetType() != "Point" lor cursor["x"] <= 0 lor cursor["y"] != 0
    Return "the cursor follows the text"
  EndIf
  If m.MoveCursorPos(5, 40) != 0 lor m.GetCursorPos()["y"] != 40
    Return "the cursor moves"
  EndIf
  ; "\nX" is no line break: one line of three characters.
  m.OutputMessage("\\nX\\qY")
  If m.GetCharacterCount() != 6
    Return "unknown tags drop their backslash"
  EndIf
  If m.ClearMessage() != 0 lor m.GetCharacterCount() != 0 lor m.GetCursorPos()["x"] != 0
    Return "clearing removes the characters and rewinds the cursor"
  EndIf
  If m.SetDefaultMsgSpeed(40, 200, 128) != 0 lor m.SetMessageEffect(10.0, -5.0) != 0
    Return "speeds and effect are set"
  EndIf
  If m.SetShadowTransparency() != 0 lor m.SetFontBordering(1) != 0
    Return "shadow and border are set"
  EndIf

  ; A clipped page of one line stops where it is full, and the rest goes on the next page.
  Rect area
  area.right := 63
  area.bottom := 19
  If m.CreateMessage(64, 20, area, 1) != 0
    Return "a clipped surface is made"
  EndIf
  String page := "あいうえおかきくけこ"
  Integer shown := m.OutputMessage(page)
  If shown <= 0 lor shown >= 10 lor m.GetCharacterCount() != shown
    Return "a full page returns where it stopped"
  EndIf
  m.ClearMessage()
  If m.OutputMessage(page.Middle(shown)) <= 0
    Return "the rest starts the next page"
  EndIf

  ; Styles come from a skin.
  File archive
  archive.CreateMemoryFile()
  PutSkinArchive(archive)
  archive.Seek(0)
  ResourceManager skin
  If skin.LoadResource(archive) != 0
    Return "the skin loads"
  EndIf
  If m.AttachMessageStyle(skin, "talk") != 0
    Return "a declared style is attached"
  EndIf
  If m.SetFontStyle() != 0 lor m.SetFontStyle("none") != 1
    Return "styles are found by name"
  EndIf
  If m.AttachMessageStyle(skin, "none") != 1
    Return "an unknown style is reported"
  EndIf
  Try
    m.AttachMessageStyle(42, "talk")
    Return "a number is no ResourceManager"
  Catch(Integer failure, String message)
    If message != "MessageSprite::AttachMessageStyle の呼び出し\n引数に ResourceManager オブジェクトが指定されていません。"
      Return "the ResourceManager argument's text"
    EndIf
  EndTry
  ; The members of the bases stay reachable: releasing the Resource takes the message too.
  m.OutputMessage("xy")
  m.Release()
  If m.GetCharacterCount() != 0
    Return "releasing removes the message"
  EndIf

  Return 0
EndFunc
