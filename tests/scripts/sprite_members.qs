; The Sprite from a script: an own image made and described, the Resource's members on a Sprite,
; placing and parameters, children and their parent, drawing into the own image, the timed
; activation, blend degree and animation flags, and the texts a Sprite answers to wrong arguments.

DeclareType Sprite
DeclareType Resource
DeclareType ToneFilter

Structure Point
  Integer x
  Integer y
EndStruct

Structure FloatPoint
  Real x
  Real y
EndStruct

Structure Rect
  Integer left
  Integer top
  Integer right
  Integer bottom
EndStruct

Structure SpriteParam
  Integer nFlags
  Point ptDstPos
  Point ptRevCenter
  Real rHorzUnit := 1.0
  Real rVertUnit := 1.0
  Real rRevAngle
  Real rCrossingAngle := 90.0
  Integer rgbDimColor
  Integer rgbLightColor
  Integer nTransparency
  Real rZOrder
  Integer rgbColorParam1
EndStruct

Structure DrawTextParam
  Rect rcArea
  Point ptCurPos
  Integer nFlags
  Integer rgbColor
  Integer nTransparency
  Integer nLineHeight
  Integer nIndentWidth
  Integer nFontSize
  String pwszFontFace
EndStruct

Function NewPoint(Real x, Real y)
  FloatPoint p
  p.x := x
  p.y := y
  Return p
EndFunc

Function main(Array args)
  Sprite s
  If s.CreateSprite(1, 16, 8) != 0
    Return "an own image is made"
  EndIf
  Reference info := s.GetInfo()
  If info.GetType() != "ImageInfo" lor info["nImageWidth"] != 16 lor info["nImageHeight"] != 8 lor info["nBitsPerPixel"] != 32 lor info["nFrameCount"] != 0 lor info["nResourceBytes"] != 576
    Return "GetInfo describes the own image"
  EndIf
  If s.CreateSprite(2, 4, 4) != 0 lor s.GetInfo()["nBitsPerPixel"] != 8
    Return "format 2 makes an 8-bit image"
  EndIf
  If s.CreateSprite(1, 40000, 4) != 1 lor s.GetInfo()["nImageWidth"] != 0
    Return "a size no image may have makes nothing"
  EndIf
  ; Release is the Resource's member, reached on a Sprite with the Resource's number.
  s.CreateSprite(1, 16, 8)
  If s.Release() != 0 lor s.GetInfo()["nImageWidth"] != 0
    Return "the Resource's Release lets go of the Sprite's image"
  EndIf
  s.CreateSprite(1, 16, 8)

  If s.EnableDynamicMode(1) != 0 lor s.EnableDynamicMode(0) != -1
    Return "EnableDynamicMode answers the previous setting"
  EndIf
  s.SetScreenPosition(1.5, 2.5, 3.5)
  Reference screen := s.GetScreenPosition()
  If screen.GetType() != "Vector" lor screen["x"] != 1.5 lor screen["z"] != 3.5
    Return "the screen position as a Vector"
  EndIf
  s.SetDrawFunctionFlags(5)
  s.SetRenderFunctionFlags(6)
  If s.GetDrawFunctionFlags() != 5 lor s.GetRenderFunctionFlags() != 6
    Return "the function flags"
  EndIf

  s.MovePosition(3, 4)
  Reference at := s.GetPosition()
  If at.GetType() != "Point" lor at["x"] != 3 lor at["y"] != 4
    Return "GetPosition gives ptDstPos"
  EndIf
  SpriteParam param
  Reference filled := s.GetParameter(param)
  If param.ptDstPos.x != 3 lor param.rHorzUnit != 1.0 lor param.rgbLightColor != 16777215
    Return "GetParameter fills the structure"
  EndIf
  param.nTransparency := 64
  param.ptDstPos.y := 9
  s.SetParameter(param)
  If s.GetTransparency() != 64 lor s.GetPosition()["y"] != 9
    Return "SetParameter replaces the members"
  EndIf
  s.SetTransparency(0)
  Reference whole := s.GetRectangle()
  If whole.GetType() != "Rect" lor whole["left"] != 3 lor whole["right"] != 19 lor whole["bottom"] != 17
    Return "GetRectangle of the sprite itself"
  EndIf
  Reference none := s.GetRectangle("nowhere\\at all")
  If none["left"] != 0 lor none["top"] != 0 lor none["right"] != -1 lor none["bottom"] != -1
    Return "an unknown path gives the empty rectangle"
  EndIf

  ; Children, their IDs and their parent.
  Sprite child
  child.CreateSprite(1, 4, 4)
  child.SetSpriteID("panel")
  s.AddSprite(5, child)
  Reference parent := child.GetParent()
  If parent.IsIdentity(s) == 0 lor child.GetSpriteID() != "panel"
    Return "the child knows its parent"
  EndIf
  If s.GetPriority("panel") != 5
    Return "a child's priority by its path"
  EndIf
  s.ChangePriority(2, "panel")
  If child.GetPriority() != 2
    Return "ChangePriority on a child"
  EndIf
  child.MovePosition(1, 1)
  Reference inner := s.GetRectangle("panel")
  If inner["left"] != 4 lor inner["top"] != 10
    Return "a child's rectangle in the sprite's owner coordinates"
  EndIf
  s.SetTransparency(32, "panel")
  If s.GetTransparency("panel") != 32 lor child.GetTransparency() != 32
    Return "a child's transparency by its path"
  EndIf
  Try
    child.AddSprite(0, s)
    Return "a parent cannot go into its child"
  Catch(Integer failure, String message)
    If message != "Sprite::AddSprite の呼び出し\nスプライトを自分自身または親のスプライトに追加することはできません。"
      Return "the cycle's text"
    EndIf
  EndTry
  ; An ID given after the sprite was added is found by its path as well.
  child.SetSpriteID("renamed")
  If s.GetPriority("renamed") != 2 lor s.GetTransparency("panel") != 0
    Return "a renamed child is found under its new ID"
  EndIf
  s.DetachSprite(child)
  Reference orphan := child.GetParent()
  If orphan.GetType() != ""
    Return "a detached sprite has no parent"
  EndIf
  Try
    s.AddSprite(0, 5)
    Return "AddSprite needs a Sprite"
  Catch(Integer failure, String message)
    If message != "Sprite::AddSprite の呼び出し\n引数の型が不正です。"
      Return "AddSprite's text"
    EndIf
  EndTry

  ; Drawing into the own image.
  Rect box
  box.right := 3
  box.bottom := 3
  If s.FillRect(box, 255) != 0
    Return "FillRect draws into the own image"
  EndIf
  Sprite plain
  If plain.FillRect(box, 255) != 1
    Return "FillRect without an own image"
  EndIf
  Try
    s.FillRect(param, 255)
    Return "FillRect needs a Rect"
  Catch(Integer failure, String message)
    If message != "Sprite::FillRect の呼び出し\n引数に Rect 構造体が指定されていません。"
      Return "FillRect's text"
    EndIf
  EndTry
  DrawTextParam text
  text.rcArea.right := 15
  text.rcArea.bottom := 7
  text.nFontSize := 8
  text.nLineHeight := 8
  If plain.DrawText(text, "A") != -1
    Return "DrawText without an own image gives -1"
  EndIf
  If s.DrawText(text, "AB") != 2
    Return "DrawText counts the characters laid out"
  EndIf
  Try
    s.DrawText(box, "A")
    Return "DrawText needs a DrawTextParam"
  Catch(Integer failure, String message)
    If message != "Sprite::DrawText の呼び出し\n引数に DrawTextParam 構造体が指定されていません。"
      Return "DrawText's text"
    EndIf
  EndTry
  SpriteParam stamp
  If s.DrawImage(child, stamp) != 0
    Return "DrawImage from another Sprite's own image"
  EndIf
  If s.DrawImage(child, stamp, 1) != 1
    Return "frame 1 of a Sprite is looked for in its animation"
  EndIf
  Try
    s.DrawImage(5, stamp)
    Return "DrawImage needs a Resource"
  Catch(Integer failure, String message)
    If message != "Sprite::DrawImage の呼び出し\n引数に画像リソースが指定されていません"
      Return "DrawImage's Resource text"
    EndIf
  EndTry
  Try
    s.DrawImage(child, box)
    Return "DrawImage needs a SpriteParam"
  Catch(Integer failure, String message)
    If message != "Sprite::DrawImage の呼び出し\n引数に SpriteParam 構造体が指定されていません"
      Return "DrawImage's SpriteParam text"
    EndIf
  EndTry

  ; The timed activation.
  Sprite mover
  mover.SetBezierCurve({NewPoint(0.0, 0.0), NewPoint(10.0, 0.0), NewPoint(20.0, 0.0), NewPoint(30.0, 6.0)})
  mover.BeginActivation(0)
  If mover.IsActivation() != 0 lor mover.GetPosition()["x"] != 30 lor mover.GetPosition()["y"] != 6
    Return "a duration of 0 applies the end points at once"
  EndIf
  mover.SetBezierCurve({NewPoint(1.0, 2.0), NewPoint(10.0, 0.0), NewPoint(20.0, 0.0), NewPoint(7.0, 8.0)})
  mover.BeginActivation({1000, "later"})
  If mover.IsActivation() != -1 lor mover.GetPosition()["x"] != 1
    Return "BeginActivation applies the first points and stays pending"
  EndIf
  mover.FlushActivation()
  If mover.IsActivation() != 0 lor mover.GetPosition()["x"] != 7 lor mover.GetPosition()["y"] != 8
    Return "FlushActivation applies the last points"
  EndIf
  mover.SetBlendingEnvelope(128)
  mover.BeginActivation(500)
  mover.CancelActivation()
  If mover.IsActivation() != 0 lor mover.GetBlendDegree() != 0
    Return "a cancelled ramp stays where it was"
  EndIf
  mover.SetBlendDegree(77)
  If mover.GetBlendDegree() != 77 lor mover.GetTransparency() != 77
    Return "without an alpha image the blend degree is the transparency"
  EndIf
  If s.ModifyAnimationFlags(0, 2) != 5 lor s.ModifyAnimationFlags(2, 0) != 7 lor s.ModifyAnimationFlags() != 7
    Return "ModifyAnimationFlags sets and masks the global flags"
  EndIf
  If s.IsDuringAnimation() != 0 lor s.BeginAnimation() != 0
    Return "no animation is running on an own image"
  EndIf

  Try
    s.SetAlphaImage(5, 128)
    Return "SetAlphaImage needs a Resource"
  Catch(Integer failure, String message)
    If message != "Sprite::SetAlphaImage の呼び出し\n引数に Resource オブジェクトが指定されていません。"
      Return "SetAlphaImage's text"
    EndIf
  EndTry
  Try
    s.AttachImage("picture")
    Return "AttachImage needs a Resource"
  Catch(Integer failure, String message)
    If message != "Sprite::AttachImage の呼び出し\n引数に Resource オブジェクトが指定されていません。"
      Return "AttachImage's text"
    EndIf
  EndTry
  Try
    s.CreateSprite(1, 2)
    Return "CreateSprite needs exactly three arguments"
  Catch(Integer failure, String message)
    If message != "Sprite::CreateSprite の呼び出し\n関数の引数の数が一致しません。"
      Return "the argument count's text"
    EndIf
  EndTry
  ToneFilter tone
  If s.AttachToneFilter(tone) != 0 lor s.AttachToneFilter() != 0
    Return "a tone filter attaches and goes"
  EndIf
  If s.IsVisible() != 0
    Return "a new sprite is hidden"
  EndIf
  s.SetVisible(1)
  If s.IsVisible() != -1
    Return "SetVisible shows it"
  EndIf
  Return 0
EndFunc
