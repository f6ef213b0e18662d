; The Resource object from a script: a picture and a sound written into memory Files, loaded,
; described by GetInfo, the sound played in a volume group on the null sound output, and what a
; Resource answers when it holds nothing or is given wrong arguments.

DeclareType File
DeclareType Resource

; Appends the integers, each in the given number of bytes, little-endian.
Function Put(Reference f, Array values, Integer size)
  For i := 0 To values.GetLength() - 1
    f.Write(values[i], size)
  Next
EndFunc

; A 2 x 2 Windows bitmap of 24 bits per pixel: rows of 6 bytes padded to 8.
Function WriteBitmap(Reference f)
  f.Write(19778, 2)                       ; "BM"
  Put(f, {70, 0, 54, 40, 2, 2}, 4)
  Put(f, {1, 24}, 2)
  Put(f, {0, 16, 0, 0, 0, 0}, 4)
  Put(f, {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0}, 1)
EndFunc

; A mono 16-bit WAVE sound of 100 samples at 8000 per second.
Function WriteWave(Reference f)
  Put(f, {1179011410, 236, 1163280727, 544501094, 16}, 4)   ; "RIFF", size, "WAVE", "fmt ", 16
  Put(f, {1, 1}, 2)
  Put(f, {8000, 16000}, 4)
  Put(f, {2, 16}, 2)
  Put(f, {1635017060, 200}, 4)                                 ; "data", size
  For i := 0 To 99
    f.Write(i * 50, 2)
  Next
EndFunc

Function main(Array args)
  Resource empty
  Reference nothing := empty.GetInfo()
  If nothing.GetType() != "ImageInfo"
    Return "an empty Resource describes an empty image"
  EndIf

  File picture
  picture.CreateMemoryFile()
  WriteBitmap(picture)
  picture.Seek(0)
  Resource image
  If image.LoadImage(picture) != 0
    Return "a bitmap loads from a File"
  EndIf
  Reference info := image.GetInfo()
  If info.GetType() != "ImageInfo" lor info["nImageWidth"] != 2 lor info["nImageHeight"] != 2 lor info["nFrameCount"] != 1
    Return "GetInfo gives the picture's size and frames"
  EndIf

  File wave
  wave.CreateMemoryFile()
  WriteWave(wave)
  wave.Seek(0)
  Resource sound
  If sound.LoadSound(wave) != 0
    Return "a WAVE sound loads from a File"
  EndIf
  Reference sinfo := sound.GetInfo()
  If sinfo.GetType() != "SoundInfo" lor sinfo["nSamplesPerSec"] != 8000 lor sinfo["nSampleCount"] != 100 lor sinfo["nResourceBytes"] != 200
    Return "GetInfo gives the sound's format and length"
  EndIf

  sound.SetVolume(0.5, 1.0)
  If sound.Play(0, 1) != 0 lor sound.IsPlaying() != -1
    Return "the sound plays, looping, in group 1"
  EndIf
  If sound.SetTotalVolume(1, 0.5) != 0 lor sound.GetTotalVolume(1) != 0.5
    Return "group 1 takes its volume"
  EndIf
  Real left
  Real right
  sound.GetVolume(left, right)
  If left != 0.5 lor right != 1.0
    Return "the object keeps its own volume"
  EndIf
  sound.SetTotalVolume(1, 1.0)
  If sound.Stop() != 0 lor sound.IsPlaying() != 0
    Return "Stop ends the play"
  EndIf
  If image.Play() != 1 lor empty.Stop() != 1
    Return "a picture and nothing do not play"
  EndIf

  Hash p1
  Hash p2
  If sound.SetVolumeEnvelope({p1, p2}, 100) != 1
    Return "an envelope of two points is refused"
  EndIf
  Hash q1
  q1["x"] := 0.25
  q1["y"] := 0.5
  If sound.SetVolumeEnvelope({q1, q1, q1, q1}, 0) != 0 lor sound.IsPendingEnvelope() != 0
    Return "an immediate envelope starts no thread"
  EndIf
  sound.GetVolume(left, right)
  If left != 0.25 lor right != 0.5
    Return "an immediate envelope sets its fourth point"
  EndIf
  If sound.SetVolumeEnvelope({q1, q1, q1, q1}, 60000) != 0 lor sound.IsPendingEnvelope() != -1
    Return "an envelope is pending as soon as the call returns"
  EndIf
  sound.CancelVolumeEnvelope()
  If sound.IsPendingEnvelope() != 0
    Return "a cancelled envelope is over"
  EndIf

  File junk
  junk.CreateMemoryFile()
  junk.WriteText("no media here")
  junk.Seek(0)
  If image.LoadImage(junk) != 1 lor image.GetInfo()["nImageWidth"] != 0
    Return "a file of no known kind leaves the Resource empty"
  EndIf
  Try
    sound.LoadSound(42)
    Return "a number is no path"
  Catch(Integer failure, String message)
    If message != "Resource::LoadSound の呼び出し\n文字列型引数に不正な型のオブジェクトが渡されました。"
      Return "the path argument's text"
    EndIf
  EndTry
  Try
    sound.SetVolumeEnvelope(3, 100)
    Return "the envelope needs an Array"
  Catch(Integer failure, String message)
    If message != "Resource::SetVolumeEnvelope の呼び出し\n引数が指定されていません。"
      Return "the envelope argument's text"
    EndIf
  EndTry
  Try
    sound.SetVolumeEnvelope({1, 2, 3, 4}, 100)
    Return "the envelope's points are structures"
  Catch(Integer failure, String message)
    If message != "Resource::SetVolumeEnvelope の呼び出し\nArray 型の引数の要素が不正です。"
      Return "the envelope element's text"
    EndIf
  EndTry
  Return 0
EndFunc
