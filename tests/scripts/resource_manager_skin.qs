; The ResourceManager from a script: a skin archive written into a memory File (its description,
; a picture and a sound stored as they are), opened through the File, its resources reached by id
; as Resources that GetInfo describes, released, and what the manager answers to wrong arguments.

DeclareType File
DeclareType ResourceManager

Constant DESCRIPTION := "<skin><resource><image id=\"pic\" src=\"p.bmp\"/><sound id=\"tone\" src=\"t.wav\" way=\"static\"/></resource><page id=\"main\" width=\"8\" height=\"8\"/></skin>"
Constant BITMAP_BYTES := 62
Constant WAVE_BYTES := 48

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

; An entry of the directory: 64-bit size, attributes, stored as it is, 64-bit offset from the
; directory's record, no time, no extra data, then the name with its NUL.
Function PutEntry(Reference f, Integer size, Integer offset, Array name)
  Put(f, {size, 0, 0, 0, offset, 0, 0, 0, 0, name.GetLength() + 1}, 4)
  Put(f, name, 1)
  f.Write(0, 1)
EndFunc

; A 2 x 1 Windows bitmap of 32 bits per pixel.
Function PutBitmap(Reference f)
  f.Write(19778, 2)                       ; "BM"
  Put(f, {BITMAP_BYTES, 0, 54, 40, 2, 1}, 4)
  Put(f, {1, 32}, 2)
  Put(f, {0, 8, 0, 0, 0, 0}, 4)
  Put(f, {51, 34, 17, 255, 51, 34, 17, 255}, 1)
EndFunc

; A mono 8-bit WAVE sound of four samples at 8000 per second.
Function PutWave(Reference f)
  Put(f, {1179011410, 40, 1163280727, 544501094, 16}, 4)   ; "RIFF", size, "WAVE", "fmt ", 16
  Put(f, {1, 1}, 2)
  Put(f, {8000, 8000}, 4)
  Put(f, {1, 8}, 2)
  Put(f, {1635017060, 4}, 4)                                 ; "data", size
  Put(f, {1, 2, 3, 4}, 1)
EndFunc

; The archive: its header, the directory of the three entries (sorted by name), then the entries'
; data records in the order system.inf, p.bmp, t.wav.
Function PutSkinArchive(Reference f)
  File text
  text.CreateMemoryFile()
  text.WriteText(DESCRIPTION)
  Integer textBytes := text.GetLength()
  Array bmpName := {112, 46, 98, 109, 112}
  Array infName := {115, 121, 115, 116, 101, 109, 46, 105, 110, 102}
  Array wavName := {116, 46, 119, 97, 118}
  Array filedata := {102, 105, 108, 101, 100, 97, 116, 97}
  Integer directoryBytes := 4 + 3 * 40 + 6 + 11 + 6
  Integer infOffset := 16 + directoryBytes
  Integer bmpOffset := infOffset + 16 + textBytes
  Integer wavOffset := bmpOffset + 16 + BITMAP_BYTES
  ; "Vosku", the container's version, and its kind's name padded to 40 bytes.
  Put(f, {86, 111, 115, 107, 117, 26, 0, 0, 0, 4, 0, 2, 0, 0, 0, 0}, 1)
  Put(f, {74, 86, 75, 79, 80, 45, 65, 114, 99, 104, 105, 118, 101, 32, 102, 105, 108, 101}, 1)
  For i := 1 To 22
    f.Write(0, 1)
  Next
  Put(f, {wavOffset + 16 + WAVE_BYTES, 0}, 4)
  PutRecordHead(f, {68, 105, 114, 69, 110, 116, 114, 121}, directoryBytes)   ; "DirEntry"
  f.Write(3, 4)
  PutEntry(f, BITMAP_BYTES, bmpOffset, bmpName)
  PutEntry(f, textBytes, infOffset, infName)
  PutEntry(f, WAVE_BYTES, wavOffset, wavName)
  PutRecordHead(f, filedata, textBytes)
  f.WriteText(DESCRIPTION)
  PutRecordHead(f, filedata, BITMAP_BYTES)
  PutBitmap(f)
  PutRecordHead(f, filedata, WAVE_BYTES)
  PutWave(f)
EndFunc

Function main(Array args)
  File archive
  archive.CreateMemoryFile()
  PutSkinArchive(archive)
  archive.Seek(0)
  ResourceManager skin
  If skin.LoadResource(archive) != 0
    Return "the skin loads through a File"
  EndIf
  Reference picture := skin["pic"].GetInfo()
  If picture.GetType() != "ImageInfo" lor picture["nImageWidth"] != 2 lor picture["nImageHeight"] != 1
    Return "the picture is reached by its id"
  EndIf
  Reference sound := skin["tone"].GetInfo()
  If sound.GetType() != "SoundInfo" lor sound["nSamplesPerSec"] != 8000 lor sound["nSampleCount"] != 4
    Return "the sound is reached by its id"
  EndIf
  Try
    skin.CreateFormPage(archive, "main")
    Return "a File is no Sprite"
  Catch(Integer failure, String message)
    If message != "ResourceManager::CreateFormPage の呼び出し\nSprite オブジェクトが指定されていません。"
      Return "the Sprite argument's text"
    EndIf
  EndTry

  If skin.DeleteContents() != 0
    Return "releasing gives 0"
  EndIf
  Try
    skin["pic"].GetInfo()
    Return "a released skin keeps no resource"
  Catch(Integer failure, String message)
  EndTry

  File junk
  junk.CreateMemoryFile()
  junk.WriteText("no archive here")
  junk.Seek(0)
  If skin.LoadResource(junk) == 0
    Return "a File that holds no archive is refused"
  EndIf
  Try
    skin.LoadResource(42)
    Return "a number is no skin"
  Catch(Integer failure, String message)
    If message != "ResourceManager::LoadResource の呼び出し\n文字列型引数に不正な型のオブジェクトが渡されました。"
      Return "the path argument's text"
    EndIf
  EndTry
  Return 0
EndFunc
