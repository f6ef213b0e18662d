; The ParticleSprite from a script: layers from a picture Resource, the parameter record and the
; generator mask given as structures, particles made at once and at a rate, the Integer results of
; every member, what a wrong argument leaves alone, and the text of a call with a wrong count.

DeclareType File
DeclareType Resource
DeclareType ParticleSprite

Structure Point
  Integer x
  Integer y
EndStruct

Structure Size
  Integer w := 65536
  Integer h := 65536
EndStruct

Structure Vector2D
  Real x := 1.0
  Real y
EndStruct

Structure Rect
  Integer left
  Integer top
  Integer right := 640
  Integer bottom := 480
EndStruct

Structure Flickness
  Real rAmplitude := 2.0
  Real rAmplitudeRange
  Real rFrequency := 0.5
  Real rFrequencyRange
EndStruct

Structure ParticleParam
  Integer nFlags := 1
  Integer nDuration := 1500
  Integer nAnimationSpeed := 256
  Integer nFadein := 200
  Integer nFadeout := 300
  Integer nFadeTransparency := 256
  Real rFadeZoom := 0.5
  Real rGenWidth := 20.0
  Real rGenHeight := 4.0
  Real rGenAngle := 270.0
  Real rGenAngleRange := 30.0
  Real rGenVelocity := 60.0
  Real rZoom := 1.0
  Array pfFlickness
  Vector2D vGravity
EndStruct

; Appends the integers, each in the given number of bytes, little-endian.
Function Put(Reference f, Array values, Integer size)
  For i := 0 To values.GetLength() - 1
    f.Write(values[i], size)
  Next
EndFunc

; A 2 x 2 Windows bitmap of 24 bits per pixel: rows of 6 bytes padded to 8.
Function WriteBitmap(Reference f)
  f.Write(19778, 2)
  Put(f, {70, 0, 54, 40, 2, 2}, 4)
  Put(f, {1, 24}, 2)
  Put(f, {0, 16, 0, 0, 0, 0}, 4)
  Put(f, {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0}, 1)
EndFunc

Function main(Array args)
  File picture
  picture.CreateMemoryFile()
  WriteBitmap(picture)
  picture.Seek(0)
  Resource spark
  If spark.LoadImage(picture) != 0
    Return "the spark picture loads"
  EndIf

  ParticleSprite sparks
  If sparks.SetParticleImageLimit(2) != 0
    Return "two layers"
  EndIf
  Point hot
  hot.x := 1
  If sparks.SetParticleImage(spark) != 0 lor sparks.SetParticleImage(spark, hot, 1) != 0
    Return "both layers take the spark"
  EndIf
  If sparks.SetParticleImage(spark, hot, 2) != 1 lor sparks.SetParticleImage(spark, hot, -1) != 1
    Return "a layer past the count gives 1"
  EndIf
  If sparks.SetParticleImageLimit() != 0 lor sparks.SetParticleImage(spark, hot, 1) != 1
    Return "the default limit is one layer"
  EndIf

  ParticleParam param
  Flickness sway
  param.pfFlickness := {sway}
  param.vGravity.x := 0.0
  param.vGravity.y := 40.0
  If sparks.SetParticleParameter(param) != 0 lor sparks.SetParticleParameter(3) != 0
    Return "the parameters are taken, a number changes nothing"
  EndIf

  Point origin
  Size scale
  Size step
  Vector2D direction
  If sparks.SetParticleGeneratorMask(spark, origin, scale, step, 6, 32, direction) != 0
    Return "the spark is an edge mask with 32 points"
  EndIf
  If sparks.SetParticleGeneratorMask() != 0
    Return "no mask"
  EndIf

  Rect area
  If sparks.SetParticleRectangle(area) != 0 lor sparks.SetParticleRectangle("wide") != 0
    Return "the rectangle is stored, a text ignored"
  EndIf
  If sparks.CreateParticle(25) != 0 lor sparks.CreateParticle(0) != 0 lor sparks.SetParticleGenerator(6000) != 0
    Return "particles at once and at a rate"
  EndIf
  If sparks.SetParticleGenerator(0) != 0
    Return "the generator stops"
  EndIf

  Try
    sparks.CreateParticle()
    Return "CreateParticle needs its count"
  Catch(Integer failure, String message)
    If message != "ParticleSprite::CreateParticle の呼び出し\n関数の引数の数が一致しません。"
      Return "the count's text"
    EndIf
  EndTry
  Try
    sparks.SetParticleImageLimit(1, 2)
    Return "one argument at most"
  Catch(Integer failure, String message)
    If message != "ParticleSprite::SetParticleImageLimit の呼び出し\n関数の引数の数が一致しません。"
      Return "the limit's text"
    EndIf
  EndTry
  Return 0
EndFunc
