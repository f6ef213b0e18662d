; The Qurello demo: a window of 800 x 600 with a background, seven tiles that fly in along Bezier
; curves while they fade in, a caption with ruby that appears character by character, a skin
; button whose press plays a chime and makes the tiles hop, and a counter of the presses.
; Everything it shows and plays is drawn or written by this script.
;
;   dravel examples/demo.qs
;
; It runs its steps, presses its own button once (the press comes through the window's command
; queue like a click, so a desktop and a headless run do the same), then waits at most 10 s for
; the window to be closed and ends by itself. It prints nothing.

Include "demo_assets.qs"

DeclareType Window
DeclareType Sprite
DeclareType Resource
DeclareType ResourceManager
DeclareType MessageSprite

Structure Point
  Integer x
  Integer y
EndStruct

; A control point of a curve.
Structure CurvePoint
  Real x
  Real y
EndStruct

Structure Rect
  Integer left
  Integer top
  Integer right
  Integer bottom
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

Structure WndSpriteCmd
  String strID
  String strFullID
  Integer nNotification
  Integer nParameter
EndStruct

Constant SCREEN_WIDTH := 800
Constant SCREEN_HEIGHT := 600
Constant HORIZON := 420
Constant TILE := 56
Constant TILE_STEP := 64
Constant TILE_TOP := 250
Constant FLY_TIME := 1200                     ; each of the two segments of the flight, in ms
Constant HOP_TIME := 500
Constant CLOSING_WAIT := 10000                ; the longest wait for the window to be closed
Constant CENTRE_TEXT := 16                    ; DrawText's nFlags: centred on the line
Constant CLOSE_BOX := 2                       ; the window's optional function: a close box
Constant FACE := "MS Gothic"

; The window that the program closes when main returns.
Variable Window screen
Variable Sprite background
Variable Sprite counter
Variable Sprite panel
Variable MessageSprite caption
Variable Array tiles                          ; of Sprites, one per letter
Variable Resource chime
Variable ResourceManager skin
Variable Integer presses := 0

; Puts the sprite into the window at the priority (a smaller one is drawn in front) and shows it.
Function Show(Reference sprite, Integer priority)
  screen.AddSprite(priority, sprite)
  sprite.SetVisible(-1)
EndFunc

; Gives the sprite an opaque image of the size to draw on. The sprite's tree would fill the image
; with its background colour whenever it redraws it, as it does for a sprite that only holds
; others; this one keeps what is drawn on it.
Function MakeCanvas(Reference sprite, Integer width, Integer height)
  sprite.CreateSprite(1, width, height)
  sprite.SetBackColor(0, 0)
EndFunc

Function MakeRect(Integer left, Integer top, Integer right, Integer bottom)
  Rect r
  r.left := left
  r.top := top
  r.right := right
  r.bottom := bottom
  Return r
EndFunc

Function MakeCurvePoint(Real x, Real y)
  CurvePoint p
  p.x := x
  p.y := y
  Return p
EndFunc

; Writes the text on one line of the area of the sprite, centred when asked.
Function WriteText(Reference sprite, String text, Integer left, Integer top, Integer right, Integer size,
                   Integer colour, Integer flags)
  DrawTextParam param
  param.rcArea := MakeRect(left, top, right, top + size * 2)
  param.ptCurPos.x := left
  param.ptCurPos.y := top
  param.nFlags := flags
  param.rgbColor := colour
  param.nLineHeight := size + size / 4
  param.nFontSize := size
  param.pwszFontFace := FACE
  Return sprite.DrawText(param, text)
EndFunc

; One channel of a ramp from a to b as i runs from 0 to n.
Function Mix(Integer a, Integer b, Integer i, Integer n)
  Return a + (b - a) * i / n
EndFunc

; An opaque colour 0xFFRRGGBB.
Function Colour(Integer red, Integer green, Integer blue)
  Return red * 65536 + green * 256 + blue - 16777216
EndFunc

; The background: an evening sky in bands above a darkening field, a sun, and the title.
Function DrawBackground()
  MakeCanvas(background, SCREEN_WIDTH, SCREEN_HEIGHT)
  For band := 0 To 20
    background.FillRect(MakeRect(0, band * 20, SCREEN_WIDTH - 1, band * 20 + 19),
                        Colour(Mix(40, 240, band, 20), Mix(50, 160, band, 20), Mix(120, 130, band, 20)))
  Next
  For band := 0 To 8
    background.FillRect(MakeRect(0, HORIZON + band * 20, SCREEN_WIDTH - 1, HORIZON + band * 20 + 19),
                        Colour(Mix(70, 20, band, 8), Mix(130, 60, band, 8), Mix(60, 30, band, 8)))
  Next
  ; The sun: rows two pixels high whose half-widths follow a circle of radius 50.
  For dy := -50 To 48 Step 2
    Real square := 2500 - dy * dy
    Integer half := Integer(square.Sqrt())
    background.FillRect(MakeRect(640 - half, 110 + dy, 640 + half, 111 + dy), Colour(255, 220, 120))
  Next
  WriteText(background, "Qurello", 40, 30, 500, 48, Colour(255, 255, 255), 0)
  WriteText(background, "Sprites, a skin button and a sound, all made by this script.", 42, 96, 760, 18,
            Colour(230, 230, 255), 0)
  WriteText(background, "Press the button; close the window to end (it ends by itself after 10 s).", 0, 560,
            SCREEN_WIDTH - 1, 16, Colour(220, 240, 220), CENTRE_TEXT)
  Show(background, 100)
EndFunc

; The counter of presses, drawn again after each press.
Function DrawCounter()
  counter.FillRect(MakeRect(0, 0, 299, 29), Colour(20, 30, 60))
  WriteText(counter, "Presses: " + String(presses), 0, 5, 299, 20, Colour(255, 240, 160), CENTRE_TEXT)
EndFunc

; The tile of one letter: a frame, a face of its own colour and the letter in the middle.
Function DrawTile(Reference tile, String letter, Integer colour)
  MakeCanvas(tile, TILE, TILE)
  tile.FillRect(MakeRect(0, 0, TILE - 1, TILE - 1), Colour(30, 30, 40))
  tile.FillRect(MakeRect(3, 3, TILE - 4, TILE - 4), colour)
  WriteText(tile, letter, 0, 8, TILE - 1, 36, Colour(255, 255, 255), CENTRE_TEXT)
EndFunc

; The caption: "Letters dance in the evening sky", its kanji with their readings above them.
Function ShowCaption()
  caption.CreateMessage(600, 100)
  If caption.AttachMessageStyle(skin, "caption") != 0
    Throw("the caption's style is missing")
  EndIf
  caption.SetDefaultMsgSpeed(60, 240)
  caption.OutputMessage("\\r;夕焼;ゆうや:けの\\r;空;そら:に\\r;文字;もじ:が\\r;舞;ま:う。")
  caption.MovePosition(100, 320)
  Show(caption, 15)
EndFunc

; Where the tile of letter i rests.
Function TileLeft(Integer i)
  Return (SCREEN_WIDTH - 7 * TILE_STEP) / 2 + i * TILE_STEP + (TILE_STEP - TILE) / 2
EndFunc

Function BuildScene()
  DrawBackground()

  MakeCanvas(counter, 300, 30)
  DrawCounter()
  counter.MovePosition(250, 180)
  Show(counter, 10)

  Sprite blank
  Array letters := {"Q", "U", "R", "E", "L", "L", "O"}
  Array colours := {Colour(200, 60, 60), Colour(220, 130, 40), Colour(200, 180, 40), Colour(70, 160, 70),
                    Colour(50, 140, 190), Colour(70, 80, 200), Colour(140, 70, 180)}
  For letter | letters[i]
    tiles.Insert(i, blank)
    Reference tile := tiles[i]
    DrawTile(tile, letter, colours[i])
    tile.SetTransparency(256)
    tile.MovePosition(-TILE, SCREEN_HEIGHT)
    Show(tile, 20 + i)
  Next

  File archive
  MakeSkinArchive(archive)
  If skin.LoadResource(archive) != 0
    Throw("the demo's skin does not open")
  EndIf
  If skin.CreateFormPage(panel, "panel") != 0
    Throw("the demo's button cannot be built")
  EndIf
  panel.MovePosition((SCREEN_WIDTH - BUTTON_WIDTH) / 2, 470)
  Show(panel, 10)

  File wave
  MakeChime(wave)
  If chime.LoadSound(wave) != 0
    Throw("the demo's chime does not load")
  EndIf
EndFunc

; The tiles fly in from the lower left, one after another along arcs, fading in on the first
; segment of their curve.
Function StartFlyIn()
  For tile | tiles[i]
    Real endX := TileLeft(i)
    Real startX := -TILE - i * 90
    Array path := {MakeCurvePoint(startX, SCREEN_HEIGHT), MakeCurvePoint(startX + 120.0, 300.0),
                   MakeCurvePoint(endX - 200.0, 40.0), MakeCurvePoint(endX - 60.0, 120.0),
                   MakeCurvePoint(endX + 40.0, 180.0), MakeCurvePoint(endX, TILE_TOP - 60.0),
                   MakeCurvePoint(endX, TILE_TOP)}
    tile.SetBezierCurve(path)
    tile.SetBlendingEnvelope({1.0, 0.7, 0.3, 0.0, 0.0, 0.0, 0.0})
    tile.BeginActivation({FLY_TIME, FLY_TIME})
  Next
EndFunc

; A press: the chime, one more on the counter, and every tile hops once.
Function Press()
  chime.Play()
  presses += 1
  DrawCounter()
  For tile | tiles[i]
    Real x := TileLeft(i)
    tile.SetBezierCurve({MakeCurvePoint(x, TILE_TOP), MakeCurvePoint(x, TILE_TOP - 80.0),
                         MakeCurvePoint(x, TILE_TOP - 80.0), MakeCurvePoint(x, TILE_TOP)})
    tile.BeginActivation(HOP_TIME)
  Next
EndFunc

; -1 while a tile moves or the caption's characters are still appearing.
Function SceneMoving()
  If caption.IsMessagePending()
    Return -1
  EndIf
  For tile | tiles[i]
    If tile.IsActivation()
      Return -1
    EndIf
  Next
  Return 0
EndFunc

; Takes the window's commands for the time given: a press of the button is answered at once.
; -1 as soon as the window is closed (its close box queues "ID_APP_EXIT"), else 0.
Function TakeCommands(Integer milliseconds)
  WndSpriteCmd command
  Integer until := GetCurrentTime() + milliseconds
  Integer left := milliseconds
  While left > 0
    If screen.GetCommand(command, left) == 0
      If command.strID == "ID_APP_EXIT"
        Return -1
      ElseIf command.strID == "play"
        Press()
      EndIf
    EndIf
    left := until - GetCurrentTime()
  EndWhile
  Return 0
EndFunc

; Takes commands until the scene rests; -1 when the window was closed meanwhile.
Function WaitForScene()
  While SceneMoving()
    If TakeCommands(40)
      Return -1
    EndIf
  EndWhile
  Return 0
EndFunc

Function main(Array args)
  If screen.CreateDisplay("Qurello demo", 0, SCREEN_WIDTH, SCREEN_HEIGHT) != 0
    Throw("the demo's window does not open")
  EndIf
  screen.SetOptionalFuncFlag(screen.GetOptionalFuncFlag() or CLOSE_BOX)
  screen.EnableCommandQueue()
  BuildScene()

  StartFlyIn()
  ShowCaption()
  If WaitForScene()
    Return 0
  EndIf
  ; The script presses its own button: the command arrives like the one a click sends.
  screen.QueueCommand("play")
  If TakeCommands(HOP_TIME) lor WaitForScene()
    Return 0
  EndIf
  TakeCommands(CLOSING_WAIT)
  Return 0
EndFunc
