; ToneFilter from a script: tables from the built-in curves and as the blend of two filters,
; compared through their save records; a filter kept in a save file; wrong arguments, operators
; and a missing file.

DeclareType File
DeclareType ToneFilter

; The save record of the filter in a memory File, positioned at its start.
Function Record(ToneFilter filter, Reference record)
  record.CreateMemoryFile()
  record.SaveObject(filter)
  record.Seek(0)
EndFunc

; Whether two filters hold the same tables and flags.
Function Same(ToneFilter a, ToneFilter b)
  File first
  File second
  Record(a, first)
  Record(b, second)
  If first.GetLength() != second.GetLength()
    Return 0
  EndIf
  Integer x
  Integer y
  While first.IsEndOfFile() == 0
    first.Read(x, 1)
    second.Read(y, 1)
    If x != y
      Return 0
    EndIf
  EndWhile
  Return 1
EndFunc

Function main(Array args)
  ToneFilter identity
  ToneFilter tone
  If tone.SetGeneralTone(0, 0, 0, 0, 0, 0, 0, 0) != 0 lor Same(tone, identity) == 0
    Return "parameter 0 gives the identity"
  EndIf
  tone.SetGeneralTone(-256, 1, -256, 1, -256, 1, -256, 1)
  If Same(tone, identity) == 0
    Return "contrast -256 is the identity"
  EndIf
  tone.SetGeneralTone(0, 0, 0, 0, 0, 0, 0, 0, 1)
  If Same(tone, identity) != 0
    Return "flag 1 changes entry 0"
  EndIf

  ; An unknown curve type keeps its table.
  ToneFilter inverted
  inverted.SetGeneralTone(256, 1, 256, 1, 256, 1, 256, 1)
  tone.SetGeneralTone(256, 1, 256, 1, 256, 1, 256, 1)
  tone.SetGeneralTone(5, 9, 5, 9, 5, 9, 5, 9)
  If Same(tone, inverted) == 0
    Return "an unknown curve type keeps the table"
  EndIf

  ; Blends: degree 0 gives the first filter, 256 and beyond (or below 0) the second.
  ToneFilter blend
  If blend.MorphingFilter(inverted, identity, 0) != 0 lor Same(blend, inverted) == 0
    Return "degree 0"
  EndIf
  blend.MorphingFilter(inverted, identity, 256)
  If Same(blend, identity) == 0
    Return "degree 256"
  EndIf
  blend.MorphingFilter(inverted, identity, 300)
  If Same(blend, identity) == 0
    Return "degree 300"
  EndIf
  blend.MorphingFilter(inverted, identity, -5)
  If Same(blend, identity) == 0
    Return "degree -5"
  EndIf
  blend.MorphingFilter(inverted, identity, 128)
  If Same(blend, identity) != 0 lor Same(blend, inverted) != 0
    Return "the halfway blend is neither"
  EndIf

  ; A copy, and a filter kept in a save file.
  ToneFilter copy := inverted
  If Same(copy, inverted) == 0
    Return "assignment copies tables and flags"
  EndIf
  File save
  save.CreateMemoryFile()
  save.SaveObject(blend, "tone")
  save.Seek(0)
  ToneFilter loaded
  String heading
  save.LoadContextTitle(heading)
  If save.LoadObject(loaded) != 0 lor Same(loaded, blend) == 0
    Return "a filter kept in a save file"
  EndIf

  String message
  Try
    tone.MorphingFilter(tone, 5, 10)
  Catch(Integer code, String text)
    message := text
  EndTry
  If message != "ToneFilter::MorphingFilter の呼び出し\n引数に ToneFilter オブジェクトが渡されていません。"
    Return "a blend needs two filters"
  EndIf
  Try
    tone.SetGeneralTone(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)
  Catch(Integer code, String text)
    message := text
  EndTry
  If message != "ToneFilter::SetGeneralTone の呼び出し\n関数の引数の数が一致しません。"
    Return "one argument too many"
  EndIf
  Try
    copy := 5
  Catch(Integer code, String text)
    message := text
  EndTry
  If message != "ToneFilter オブジェクトへ変換できません。"
    Return "only a ToneFilter is assigned"
  EndIf
  Try
    copy := copy + copy
  Catch(Integer code, String text)
    message := text
  EndTry
  If message != "ToneFilter に二項演算子は定義されていません。"
    Return "no binary operator"
  EndIf

  If blend.LoadFilterFile("no such tone filter.flt") != 1 lor Same(loaded, blend) == 0
    Return "a missing file gives 1 and keeps the tables"
  EndIf
  Return 0
EndFunc
