; SuperSprite from a script: installing effects from an EffectParam structure (a Sprite lending
; its image as the smash mask, kept by the effect), the degree, MeshWarp meshes checked against their arrays, the wrong
; arguments' messages, and an effect kept in a save file.

DeclareType File
DeclareType Sprite
DeclareType SuperSprite

Structure EffectParam
  String strType
  Integer nInterval
  Integer nDegreeStep
  Integer nMeshSize
  Integer nMeshDivision
  Real rSmashPower
EndStruct

; Installs a smash effect whose mask is a Sprite that only this function holds.
Function InstallSmash(SuperSprite sprite)
  Sprite mask
  mask.CreateSprite(1, 16, 16)
  EffectParam param
  param.strType := "smashparticle2d"
  param.rSmashPower := 120.0
  Return sprite.SetEffectParameter(param, mask)
EndFunc

Function main(Array args)
  SuperSprite sprite
  If sprite.CreateSprite(1, 64, 32) != 0
    Return "CreateSprite"
  EndIf
  EffectParam param
  param.strType := "FILTERWHITE"
  param.nInterval := 100
  param.nDegreeStep := 16
  If sprite.SetEffectParameter(param) != 0
    Return "SetEffectParameter"
  EndIf
  ; The effect's degree is the Sprite's blend degree.
  sprite.SetBlendDegree(100)
  If sprite.GetBlendDegree() != 100
    Return "the effect keeps its degree"
  EndIf
  param.strType := "no such effect"
  If sprite.SetEffectParameter(param) != 0
    Return "an unknown effect is Nothing"
  EndIf
  If InstallSmash(sprite) != 0
    Return "a Sprite lends its image"
  EndIf
  Try
    sprite.SetEffectParameter(5)
    Return "a number is no EffectParam"
  Catch(Integer failure, String message)
    If message != "SuperSprite::SetEffectParameter の呼び出し\n引数に EffectParam が指定されていません。"
      Return "the EffectParam argument's text"
    EndIf
  EndTry
  Try
    sprite.SetMeshWarpEffect(5, 1, 1, 1)
    Return "a number is no mesh"
  Catch(Integer failure, String message)
    If message != "SuperSprite::SetMeshWarpEffect の呼び出し\nメッシュリストが指定されていません。"
      Return "the mesh argument's text"
    EndIf
  EndTry

  ; A 1 x 1 mesh has four points: two frames need 16 numbers, a source grid 8.
  Array frame := {0, 0, 64, 0, 0, 32, 64, 32}
  Array frames := {0, 0, 64, 0, 0, 32, 64, 32, 8, 0, 72, 0, 8, 32, 72, 32}
  If sprite.SetMeshWarpEffect(frame, 2, 1, 1) != 1
    Return "two frames need 16 numbers"
  EndIf
  If sprite.SetMeshWarpEffect(frames, 2, 1, 1, {1, 2, 3}) != 1
    Return "a source grid needs 8 numbers"
  EndIf
  If sprite.SetMeshWarpEffect(frames, 2, 2000000000, 2000000000) != 1
    Return "a mesh past every array"
  EndIf
  If sprite.SetMeshWarpEffect(frames, 2, 1, 1, frame) != 0
    Return "SetMeshWarpEffect"
  EndIf

  ; The mesh comes back from a save file.
  File save
  save.CreateMemoryFile()
  If save.SaveObject(sprite, "warp") != 0
    Return "SaveObject"
  EndIf
  save.Seek(0)
  String heading
  SuperSprite loaded
  If save.LoadContextTitle(heading) != 0 lor save.LoadObject(loaded) != 0
    Return "LoadObject"
  EndIf
  Return 0
EndFunc
