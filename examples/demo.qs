; The Qurello demo: a window of 800 x 600 with an evening landscape, seven tiles that fly in along
; Bezier curves while they fade in, a caption with ruby that appears character by character, a
; skin button whose press plays a chime, makes the tiles hop and sparks rise over the title, and a
; counter of the presses. Then the evening blurs and fades into a night with a moon and stars.
; Everything it shows and plays is drawn or written by this script.
;
;   dravel examples/demo.qs
;
; It runs its steps, presses its own button once (the press comes through the window's command
; queue like a click, so a desktop and a headless run do the same), lets the night fall, then
; waits at most 10 s for the window to be closed and ends by itself. It prints nothing.

Include "demo_assets.qs"

DeclareType Window
DeclareType Sprite
DeclareType SuperSprite
DeclareType ParticleSprite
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

; The members of an image effect that the night's arrival uses.
Structure EffectParam
  String strType
  Integer nFlags
  Integer nInterval
  Integer nDegreeStep
EndStruct

; The members of a particle's life that the sparks use; the others are 0.
Structure ParticleParam
  Integer nDuration
  Integer nFadein
  Integer nFadeout
  Integer nFadeTransparency
  Real rGenWidth
  Real rGenAngle
  Real rGenAngleRange
  Real rGenVelocity
  Real rZoom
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
Constant FADE_OUT := 1                        ; EffectParam's nFlags: the shading fades out too
Constant SPARK_RATE := 3000                   ; sparks per 100 s
Constant SPARKLE_TIME := 1000                 ; how long a press or the night's arrival sparkles
Constant FACE := "MS Gothic"

; The window that the program closes when main returns.
Variable Window screen
Variable SuperSprite evening                  ; the first scene's landscape, which fades away
Variable Sprite night                         ; the second one's, under it
Variable ParticleSprite sparks
; The sparks' picture: a ParticleSprite does not keep a Resource past the end of the variable that
; holds it, so this one lives as long as the sparks.
Variable Resource spark
Variable Integer sparklesUntil := 0           ; the time the sparks stop being made, 0 when they are not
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

; Bands 20 pixels high from the row top down, their colour running from one {red, green, blue} to
; the other over the count.
Function DrawBands(Reference sprite, Integer top, Integer count, Array from, Array to)
  For band := 0 To count
    sprite.FillRect(MakeRect(0, top + band * 20, SCREEN_WIDTH - 1, top + band * 20 + 19),
                    Colour(Mix(from[0], to[0], band, count), Mix(from[1], to[1], band, count),
                           Mix(from[2], to[2], band, count)))
  Next
EndFunc

; A disc of rows two pixels high whose half-widths follow the circle.
Function DrawDisc(Reference sprite, Integer x, Integer y, Integer radius, Integer colour)
  For dy := -radius To radius - 2 Step 2
    Real square := radius * radius - dy * dy
    Integer half := Integer(square.Sqrt())
    sprite.FillRect(MakeRect(x - half, y + dy, x + half, y + dy + 1), colour)
  Next
EndFunc

; The title and the hint line, the same in both landscapes.
Function DrawTitles(Reference sprite)
  WriteText(sprite, "Qurello", 40, 30, 500, 48, Colour(255, 255, 255), 0)
  WriteText(sprite, "Sprites, effects, sparks and a sound, made by this script.", 42, 96, 760, 18,
            Colour(230, 230, 255), 0)
  WriteText(sprite, "Press the button; close the window to end (it ends by itself after 10 s).", 0, 560,
            SCREEN_WIDTH - 1, 16, Colour(220, 240, 220), CENTRE_TEXT)
EndFunc

; The first landscape: an evening sky in bands above a darkening field, and a sun.
Function DrawEvening()
  MakeCanvas(evening, SCREEN_WIDTH, SCREEN_HEIGHT)
  DrawBands(evening, 0, 20, {40, 50, 120}, {240, 160, 130})
  DrawBands(evening, HORIZON, 8, {70, 130, 60}, {20, 60, 30})
  DrawDisc(evening, 640, 110, 50, Colour(255, 220, 120))
  DrawTitles(evening)
  Show(evening, 100)
EndFunc

; The second landscape, shown under the first when the night falls: a dark sky with stars, a full
; moon where the sun was, and a field gone dark.
Function DrawNight()
  MakeCanvas(night, SCREEN_WIDTH, SCREEN_HEIGHT)
  DrawBands(night, 0, 20, {5, 8, 30}, {30, 40, 90})
  DrawBands(night, HORIZON, 8, {20, 45, 30}, {5, 15, 10})
  Array stars := {{35, 150}, {90, 210}, {150, 170}, {210, 250}, {270, 140}, {300, 20}, {330, 300},
                  {390, 130}, {440, 60}, {470, 220}, {520, 150}, {560, 30}, {590, 270}, {700, 40},
                  {720, 200}, {760, 120}, {780, 330}, {60, 350}, {130, 310}, {500, 350}, {650, 360},
                  {740, 260}, {20, 80}, {600, 200}}
  For star | stars[i]
    Integer size := 1 + i / 12
    night.FillRect(MakeRect(star[0], star[1], star[0] + size, star[1] + size), Colour(255, 255, 230))
  Next
  DrawDisc(night, 640, 110, 40, Colour(240, 236, 210))
  DrawDisc(night, 626, 98, 10, Colour(212, 208, 186))
  DrawDisc(night, 652, 124, 8, Colour(212, 208, 186))
  DrawTitles(night)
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

; The sparks, rising over the title while they are made.
Function MakeSparks()
  File picture
  MakeSpark(picture)
  If spark.LoadImage(picture) != 0
    Throw("the demo's spark does not load")
  EndIf
  sparks.SetParticleImage(spark)
  ParticleParam param
  param.rGenWidth := 100.0
  param.rGenVelocity := 40.0
  param.rGenAngle := 270.0
  param.rGenAngleRange := 60.0
  param.rZoom := 1.0
  param.nDuration := 1500
  param.nFadein := 200
  param.nFadeout := 500
  param.nFadeTransparency := 256
  sparks.SetParticleParameter(param)
  sparks.MovePosition(150, 90)
  Show(sparks, 5)
EndFunc

Function BuildScene()
  DrawEvening()
  DrawNight()
  MakeSparks()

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

; Sparks are made for the time given.
Function Sparkle(Integer milliseconds)
  sparks.SetParticleGenerator(SPARK_RATE)
  sparklesUntil := GetCurrentTime() + milliseconds
EndFunc

; No more sparks once their time is over; those in the air live on until they fade.
Function EndSparklesWhenDue()
  If sparklesUntil != 0 land GetCurrentTime() - sparklesUntil >= 0
    sparks.SetParticleGenerator(0)
    sparklesUntil := 0
  EndIf
EndFunc

; A press: the chime, sparks, one more on the counter, and every tile hops once.
Function Press()
  chime.Play()
  Sparkle(SPARKLE_TIME)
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
    ; The wait ends early when the sparks are to stop.
    Integer wait := left
    If sparklesUntil != 0 land sparklesUntil - GetCurrentTime() < wait
      wait := sparklesUntil - GetCurrentTime()
    EndIf
    If wait > 0 land screen.GetCommand(command, wait) == 0
      If command.strID == "ID_APP_EXIT"
        Return -1
      ElseIf command.strID == "play"
        Press()
      EndIf
    EndIf
    EndSparklesWhenDue()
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

; The evening blurs and fades away over the night (the shading effect steps its degree by itself
; every 16 ms), the caption tells of the night, and sparks rise; -1 when the window was closed
; meanwhile.
Function Nightfall()
  Show(night, 110)
  EffectParam fade
  fade.strType := "ShadingOff"
  fade.nFlags := FADE_OUT
  fade.nInterval := 16
  fade.nDegreeStep := 8
  evening.SetEffectParameter(fade)
  While evening.GetBlendDegree() <= 256
    If TakeCommands(40)
      Return -1
    EndIf
  EndWhile
  ; Hidden, and without its effect, which would go on stepping and redrawing it.
  evening.SetVisible(0)
  EffectParam none
  none.strType := "Nothing"
  evening.SetEffectParameter(none)
  caption.ClearMessage()
  caption.OutputMessage("\\r;夜空;よぞら:に\\r;星;ほし:が\\r;瞬;またた:く。")
  Sparkle(SPARKLE_TIME)
  Return WaitForScene()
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
  If TakeCommands(HOP_TIME) lor WaitForScene() lor Nightfall()
    Return 0
  EndIf
  TakeCommands(CLOSING_WAIT)
  Return 0
EndFunc
