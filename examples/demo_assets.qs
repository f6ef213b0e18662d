; The demo's skin, spark and sound, made by the script itself: a description and two pictures of
; the button (as it rests and as it is pushed) written as a skin archive into a memory File that a
; ResourceManager opens, the particles' spark as a bitmap and a short chime as a WAVE file, each
; in another memory File that a Resource loads. Nothing here is read from disk.

DeclareType File

Constant BUTTON_WIDTH := 144
Constant BUTTON_HEIGHT := 44
Constant CHIME_RATE := 22050
Constant CHIME_SAMPLES := 4410                 ; 0.2 s
Constant SPARK := 9                            ; the spark's width and height

; The description of the skin: the pictures, the button's style and the page that holds it, and
; the style of the caption's message text.
Constant SKIN_TEXT := "<skin><resource>" +
  "<image id=\"up\" src=\"up.bmp\"/><image id=\"down\" src=\"down.bmp\"/></resource>" +
  "<declare_style><s id=\"push\"><arrange type=\"button\"/>" +
  "<normal image=\"up\"><arrange align=\"center\" top=\"12\" width=\"144\" height=\"24\"/>" +
  "<font size=\"18\" bold=\"true\"/><text color=\"0FFFFFFH\"/></normal>" +
  "<pushed image=\"down\"><arrange align=\"center\" top=\"14\" width=\"144\" height=\"24\"/>" +
  "<font size=\"18\" bold=\"true\"/><text color=\"0FFFFFFH\"/></pushed></s>" +
  "<style id=\"caption\"><font size=\"26\"/><arrange line_height=\"44\"/>" +
  "<text color=\"0FFFFFFH\"/><shadow x=\"2\" y=\"2\" color=\"0203040H\"/></style></declare_style>" +
  "<page id=\"panel\" width=\"144\" height=\"44\">" +
  "<button id=\"play\" style=\"push\" text=\"Play\"/></page></skin>"

; Appends the integers, each in the given number of bytes, little-endian.
Function PutValues(Reference f, Array values, Integer size)
  For i := 0 To values.GetLength() - 1
    f.Write(values[i], size)
  Next
EndFunc

; Appends the characters of an ASCII text, one byte each.
Function PutAscii(Reference f, String text)
  For i := 0 To text.GetLength() - 1
    f.Write(text.Char(i), 1)
  Next
EndFunc

Function BitmapBytes(Integer width, Integer height)
  Return 54 + 4 * width * height
EndFunc

Function WaveBytes()
  Return 44 + 2 * CHIME_SAMPLES
EndFunc

; One channel of a vertical ramp from top to bottom over the height.
Function Ramp(Integer top, Integer bottom, Integer y, Integer height)
  Return top + (bottom - top) * y / (height - 1)
EndFunc

; The colour 0xRRGGBB of the button's pixel (x, y): a blue ramp inside a dark frame of two pixels;
; pushed, the ramp runs the other way and is darker.
Function ButtonColour(Integer x, Integer y, Integer pushed)
  If x < 2 lor y < 2 lor x >= BUTTON_WIDTH - 2 lor y >= BUTTON_HEIGHT - 2
    Return 0142850H
  EndIf
  If pushed
    Return Ramp(20, 60, y, BUTTON_HEIGHT) * 65536 + Ramp(50, 110, y, BUTTON_HEIGHT) * 256 +
      Ramp(120, 200, y, BUTTON_HEIGHT)
  EndIf
  Return Ramp(90, 30, y, BUTTON_HEIGHT) * 65536 + Ramp(160, 80, y, BUTTON_HEIGHT) * 256 +
    Ramp(240, 170, y, BUTTON_HEIGHT)
EndFunc

; The header of a Windows bitmap of 32 bits per pixel; its rows follow, stored bottom-up.
Function PutBitmapHeader(Reference f, Integer width, Integer height)
  f.Write(19778, 2)                            ; "BM"
  PutValues(f, {BitmapBytes(width, height), 0, 54, 40, width, height}, 4)
  PutValues(f, {1, 32}, 2)
  PutValues(f, {0, 4 * width * height, 0, 0, 0, 0}, 4)
EndFunc

; A bitmap of the button, opaque.
Function PutButtonBitmap(Reference f, Integer pushed)
  PutBitmapHeader(f, BUTTON_WIDTH, BUTTON_HEIGHT)
  For y := BUTTON_HEIGHT - 1 To 0 Step -1
    For x := 0 To BUTTON_WIDTH - 1
      f.Write(ButtonColour(x, y, pushed) - 16777216, 4)   ; alpha 0xFF
    Next
  Next
EndFunc

; The pixel (x, y) of the spark as the bitmap stores it, 0xAARRGGBB: a warm glow whose colour and
; alpha fall off from the middle, so that it also looks round where the alpha is not used.
Function SparkPixel(Integer x, Integer y)
  Integer dx := 2 * x - SPARK + 1
  Integer dy := 2 * y - SPARK + 1
  Integer glow := 255 - 255 * (dx * dx + dy * dy) / (SPARK * SPARK)
  If glow <= 0
    Return 0
  EndIf
  Integer rgb := glow * 65536 + glow * 230 / 255 * 256 + glow * 150 / 255
  If glow >= 128
    Return rgb + (glow - 256) * 16777216
  EndIf
  Return rgb + glow * 16777216
EndFunc

; The spark of the particles, a bitmap with alpha.
Function PutSparkBitmap(Reference f)
  PutBitmapHeader(f, SPARK, SPARK)
  For y := SPARK - 1 To 0 Step -1
    For x := 0 To SPARK - 1
      f.Write(SparkPixel(x, y), 4)
    Next
  Next
EndFunc

; A mono 16-bit WAVE sound: a bell-like tone of 880 Hz and its octave, fading out.
Function PutChime(Reference f)
  PutValues(f, {1179011410, WaveBytes() - 8, 1163280727, 544501094, 16}, 4)   ; "RIFF", size, "WAVE", "fmt ", 16
  PutValues(f, {1, 1}, 2)
  PutValues(f, {CHIME_RATE, 2 * CHIME_RATE}, 4)
  PutValues(f, {2, 16}, 2)
  PutValues(f, {1635017060, 2 * CHIME_SAMPLES}, 4)                           ; "data", size
  Real step := 2.0 * 3.14159265358979 * 880.0 / CHIME_RATE
  For i := 0 To CHIME_SAMPLES - 1
    Real fade := 1.0 - i / (CHIME_SAMPLES * 1.0)
    Real low := step * i
    Real high := step * i * 2.0
    f.Write(Integer(9000.0 * fade * fade * (low.Sin() + 0.5 * high.Sin())), 2)
  Next
EndFunc

; The eight letters of a record's name, then its 64-bit length.
Function PutRecordHead(Reference f, String name, Integer length)
  PutAscii(f, name)
  PutValues(f, {length, 0}, 4)
EndFunc

; An entry of the archive's directory: 64-bit size, attributes, stored as it is, 64-bit offset
; from the directory's record, no time, no extra data, then the name with its NUL.
Function PutEntry(Reference f, String name, Integer size, Integer offset)
  PutValues(f, {size, 0, 0, 0, offset, 0, 0, 0, 0, name.GetLength() + 1}, 4)
  PutAscii(f, name)
  f.Write(0, 1)
EndFunc

; The skin archive: its header, the directory of the three entries (sorted by name), then their
; data records in the order system.inf, up.bmp, down.bmp.
Function PutSkinArchive(Reference f)
  File text
  text.CreateMemoryFile()
  text.WriteText(SKIN_TEXT)
  Integer textBytes := text.GetLength()
  Integer buttonBytes := BitmapBytes(BUTTON_WIDTH, BUTTON_HEIGHT)
  Integer directoryBytes := 4 + 3 * 40 + 9 + 11 + 7
  Integer textOffset := 16 + directoryBytes
  Integer upOffset := textOffset + 16 + textBytes
  Integer downOffset := upOffset + 16 + buttonBytes
  ; "Vosku", the container's version, and its kind's name padded to 40 bytes.
  PutValues(f, {86, 111, 115, 107, 117, 26, 0, 0, 0, 4, 0, 2, 0, 0, 0, 0}, 1)
  PutAscii(f, "JVKOP-Archive file")
  For i := 1 To 22
    f.Write(0, 1)
  Next
  PutValues(f, {downOffset + 16 + buttonBytes, 0}, 4)
  PutRecordHead(f, "DirEntry", directoryBytes)
  f.Write(3, 4)
  PutEntry(f, "down.bmp", buttonBytes, downOffset)
  PutEntry(f, "system.inf", textBytes, textOffset)
  PutEntry(f, "up.bmp", buttonBytes, upOffset)
  PutRecordHead(f, "filedata", textBytes)
  f.WriteText(SKIN_TEXT)
  PutRecordHead(f, "filedata", buttonBytes)
  PutButtonBitmap(f, 0)
  PutRecordHead(f, "filedata", buttonBytes)
  PutButtonBitmap(f, 1)
EndFunc

; The skin archive in a new memory File, ready to be read from its start.
Function MakeSkinArchive(Reference archive)
  archive.CreateMemoryFile()
  PutSkinArchive(archive)
  archive.Seek(0)
EndFunc

; The spark in a new memory File, ready to be read from its start.
Function MakeSpark(Reference picture)
  picture.CreateMemoryFile()
  PutSparkBitmap(picture)
  picture.Seek(0)
EndFunc

; The chime in a new memory File, ready to be read from its start.
Function MakeChime(Reference wave)
  wave.CreateMemoryFile()
  PutChime(wave)
  wave.Seek(0)
EndFunc
